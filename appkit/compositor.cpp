#include "appkit/compositor.h"

#include <QGuiApplication>

#ifndef Q_OS_WIN
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>

#include <wayland-client.h>
#endif

namespace varnel::appkit {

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

void settleBeforeExit()
{
    // Each round trip leaves the Wayland threads the processor while this one waits; the
    // second also answers whatever the first one's events made Qt ask for.
    catchUpWithCompositor();
    catchUpWithCompositor();
}

} // namespace varnel::appkit
