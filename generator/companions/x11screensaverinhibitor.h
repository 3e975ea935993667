#pragma once
// Screensaver suppression on an X server without a freedesktop screensaver service
// (a bare window manager): the X screen saver extension's suspend, which holds off the
// server's own screensaver and display power saving while suppression is wanted.

#include "generator/companions/screensaverinhibitor.h"

#include <memory>

namespace varnel::companions {

class X11ScreensaverInhibitor : public ScreensaverInhibitor {
public:
    // Null unless the application runs on X11 and the server has the extension.
    static std::unique_ptr<X11ScreensaverInhibitor> create();
    ~X11ScreensaverInhibitor() override;

    void update(bool outputActive, bool optionChecked) override;

private:
    explicit X11ScreensaverInhibitor(void* display) : m_display(display) {}
    void suspend(bool suspended);

    // The application's Xlib display, which Qt closes after us.
    void* m_display;
    bool m_suspended = false;
};

} // namespace varnel::companions
