// Every platform but Windows: the freedesktop screensaver service on the session bus
// where it answers (GNOME through its proxy, KDE, XFCE); on Wayland without it the
// idle-inhibit protocol (sway and other wlroots desktops); on X11 without it the X
// screen saver extension.

#include "generator/companions/dbusscreensaverinhibitor.h"
#include "generator/companions/waylandidleinhibitor.h"
#include "generator/companions/x11screensaverinhibitor.h"

#include <QDBusConnectionInterface>

#include <utility>

namespace varnel::companions {

std::unique_ptr<ScreensaverInhibitor> createScreensaverInhibitor(QWidget& mainWindow,
                                                                 std::function<void()> noneLeft)
{
    std::unique_ptr<ScreensaverInhibitor> fallback = WaylandIdleInhibitor::create(mainWindow);
    if (!fallback)
        fallback = X11ScreensaverInhibitor::create();

    const QDBusConnection bus = QDBusConnection::sessionBus();
    const bool serviceAnswers =
        bus.isConnected() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")).value();
    // Without the service and without a fallback the user is told at once; the bus is
    // still tried, as a desktop may start its service later.
    if (!serviceAnswers && !fallback && noneLeft)
        std::exchange(noneLeft, nullptr)();
    std::vector<std::unique_ptr<ScreensaverInhibitor>> adapters;
    if (serviceAnswers || !fallback)
        adapters.push_back(std::make_unique<DbusScreensaverInhibitor>(bus));
    if (fallback)
        adapters.push_back(std::move(fallback));
    return std::make_unique<ScreensaverInhibitorChain>(std::move(adapters), std::move(noneLeft));
}

} // namespace varnel::companions
