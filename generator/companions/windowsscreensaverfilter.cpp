// Windows: the system asks the foreground window to start the screensaver with a
// WM_SYSCOMMAND / SC_SCREENSAVE message; swallowing it keeps the screensaver off.
// The filter sees every message of the application before it is dispatched.

#include "generator/companions/screensaverinhibitor.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace varnel::companions {

namespace {

class WindowsScreensaverFilter : public QAbstractNativeEventFilter, public ScreensaverInhibitor {
public:
    WindowsScreensaverFilter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~WindowsScreensaverFilter() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    void update(bool outputActive, bool optionChecked) override
    {
        m_suppress = outputActive && optionChecked;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (!m_suppress || eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // The low four bits of the command are the system's own and must be masked.
        if (msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) != SC_SCREENSAVE)
            return false;
        *result = 0;
        return true;
    }

private:
    bool m_suppress = false;
};

} // namespace

std::unique_ptr<ScreensaverInhibitor> createScreensaverInhibitor(QWidget& /*mainWindow*/,
                                                                 std::function<void()> /*noneLeft*/)
{
    return std::make_unique<WindowsScreensaverFilter>();
}

} // namespace varnel::companions
