#include "appkit/modaldialog.h"

#include <QDialog>
#include <QGuiApplication>

#ifndef Q_OS_WIN
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>

#include <wayland-client.h>
#endif

namespace varnel::appkit {

int execModal(QDialog& dialog)
{
    const int result = dialog.exec();
    // The first answer brings the focus back, upon which Qt asks for the window's
    // activation; the second answers that request, upon which Qt sends it.
    catchUpWithCompositor();
    catchUpWithCompositor();
    return result;
}

void catchUpWithCompositor()
{
#ifndef Q_OS_WIN
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
    if (!display)
        return;
    // The round trip runs on a queue of our own, so that it dispatches nothing of Qt's;
    // it sends what Qt has queued and reads the answers, and then Qt's own queue is
    // dispatched here, on the thread where Qt dispatches it.
    wl_event_queue* queue = wl_display_create_queue(display);
    wl_display_roundtrip_queue(display, queue);
    wl_event_queue_destroy(queue);
    wl_display_dispatch_pending(display);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::ExcludeUserInputEvents);
#endif
}

} // namespace varnel::appkit
