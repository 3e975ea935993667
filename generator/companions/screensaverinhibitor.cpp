// Every platform but Windows: the freedesktop screensaver service on the session bus.

#include "generator/companions/dbusscreensaverinhibitor.h"

std::unique_ptr<ScreensaverInhibitor> createScreensaverInhibitor()
{
    return std::make_unique<DbusScreensaverInhibitor>(QDBusConnection::sessionBus());
}
