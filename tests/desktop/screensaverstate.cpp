// Prints whether the X server's screensaver is on: "on", "off" or "disabled", as the X
// screen saver extension reports it for the default screen. With "timeout SECONDS" it
// sets the server's screensaver timeout instead (0: never). Exits 1 without a display
// or without the extension.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "timeout") == 0) {
        XSetScreenSaver(display, std::atoi(argv[2]), 0, DefaultBlanking, DefaultExposures);
        XCloseDisplay(display);
        return 0;
    }
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) || !info ||
        !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        std::fputs("no screen saver extension\n", stderr);
        return 1;
    }
    const char* state = info->state == ScreenSaverOn    ? "on"
                        : info->state == ScreenSaverOff ? "off"
                                                        : "disabled";
    std::puts(state);
    XFree(info);
    XCloseDisplay(display);
    return 0;
}
