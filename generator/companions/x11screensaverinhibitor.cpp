/*
 * Holds at most one suspension on the application's Xlib connection. create() hands out an object
 * only once the display and the extension's version are confirmed, so the other methods use the
 * display unchecked; update() and the destructor both go through suspend().
 */
#include "generator/companions/x11screensaverinhibitor.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace varnel::companions {

std::unique_ptr<X11ScreensaverInhibitor> X11ScreensaverInhibitor::create()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Suspending came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) ||
        !XScreenSaverQueryVersion(display, &major, &minor) || major < 1 ||
        (major == 1 && minor < 1))
        return nullptr;
    return std::unique_ptr<X11ScreensaverInhibitor>(new X11ScreensaverInhibitor(display));
}

X11ScreensaverInhibitor::~X11ScreensaverInhibitor()
{
    suspend(false);
}

void X11ScreensaverInhibitor::update(bool outputActive, bool optionChecked)
{
    suspend(outputActive && optionChecked);
}

void X11ScreensaverInhibitor::suspend(bool suspended)
{
    // The server counts a client's suspend requests, and two calls with True would need two with
    // False to undo. Sending only changes keeps the count at 0 or 1.
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    auto* display = static_cast<Display*>(m_display);
    XScreenSaverSuspend(display, suspended ? True : False);
    XFlush(display);
}

} // namespace varnel::companions
