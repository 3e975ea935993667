#pragma once
// Keeps the desktop's screensaver from starting while a tone plays and the user
// has asked for it (Tools > "Disable Screensaver when active"). The main window
// reports every change of either condition; the platform adapter does the rest.
// A desktop without such a service is silently left alone.

#include <memory>

namespace varnel::companions {

class ScreensaverInhibitor {
public:
    virtual ~ScreensaverInhibitor() = default;

    // Called at the output's start and stop notifications and when the option is
    // toggled. The screensaver is held off exactly while both are true.
    virtual void update(bool outputActive, bool optionChecked) = 0;
};

// The platform's inhibitor: the freedesktop screensaver service on the session bus,
// or on Windows a filter that swallows the system's screensaver command. Needs a
// running QCoreApplication.
std::unique_ptr<ScreensaverInhibitor> createScreensaverInhibitor();

} // namespace varnel::companions
