#pragma once
// Keeps the desktop's screensaver from starting while a tone plays and the user
// has asked for it (Tools > "Disable Screensaver when active"). The main window
// reports every change of either condition; the platform adapter does the rest.

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace varnel::companions {

class ScreensaverInhibitor {
public:
    virtual ~ScreensaverInhibitor() = default;

    // Called at the output's start and stop notifications and when the option is
    // toggled. The screensaver is held off exactly while both are true.
    virtual void update(bool outputActive, bool optionChecked) = 0;

    // Called when the adapter finds that this desktop does not offer its way of holding
    // off the screensaver (no such service, for example).
    void setUnavailableHandler(std::function<void()> handler)
    {
        m_unavailable = std::move(handler);
    }

protected:
    void reportUnavailable()
    {
        if (m_unavailable)
            m_unavailable();
    }

private:
    std::function<void()> m_unavailable;
};

// Desktops differ in how a program holds off their screensaver: this tries the ways
// the platform may offer in turn. It starts with the first adapter, and moves on to the
// next (with the current conditions) when one reports that it is unavailable. When
// none is left, or there was none to start with, `noneLeft` is called, once.
class ScreensaverInhibitorChain : public ScreensaverInhibitor {
public:
    ScreensaverInhibitorChain(std::vector<std::unique_ptr<ScreensaverInhibitor>> adapters,
                              std::function<void()> noneLeft);

    void update(bool outputActive, bool optionChecked) override;

private:
    void moveOn();

    std::vector<std::unique_ptr<ScreensaverInhibitor>> m_adapters;
    std::size_t m_current = 0;
    std::function<void()> m_noneLeft;
    bool m_outputActive = false;
    bool m_optionChecked = false;
};

// The platform's inhibitor. On Windows a filter that swallows the system's screensaver
// command; elsewhere the freedesktop screensaver service on the session bus, then
// Wayland's idle-inhibit protocol on the main window's surface, then the X screen saver
// extension. `noneLeft` is called once when none of them works here. Needs a running
// QApplication.
std::unique_ptr<ScreensaverInhibitor> createScreensaverInhibitor(QWidget& mainWindow,
                                                                 std::function<void()> noneLeft);

} // namespace varnel::companions
