// Every platform but Windows: the freedesktop screensaver service on the session bus.

#include "generator/companions/dbusscreensaverinhibitor.h"

namespace varnel::companions {

std::unique_ptr<ScreensaverInhibitor> createScreensaverInhibitor()
{
    return std::make_unique<DbusScreensaverInhibitor>(QDBusConnection::sessionBus());
}

} // namespace varnel::companions
