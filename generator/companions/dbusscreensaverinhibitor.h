#pragma once
// Screensaver suppression through org.freedesktop.ScreenSaver on a D-Bus session
// bus: Inhibit while suppression is wanted, UnInhibit with the returned cookie when
// it is not. Calls are asynchronous so that a slow or hung service never stalls the
// user-interface thread, which also fills the audio buffers. No bus, no service or
// an error reply: nothing happens, and the next change of the conditions tries again;
// no bus or no service is also reported as unavailable.

#include "generator/companions/screensaverinhibitor.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace varnel::companions {

class DbusScreensaverInhibitor : public QObject, public ScreensaverInhibitor {
    Q_OBJECT

public:
    explicit DbusScreensaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
    ~DbusScreensaverInhibitor() override;

    void update(bool outputActive, bool optionChecked) override;

    // True while the service holds an inhibition for us.
    bool isInhibiting() const { return m_cookie.has_value(); }

private:
    void sync();
    void sendInhibit(int pathIndex);
    void sendUnInhibit();
    void inhibitReplied(QDBusPendingCallWatcher* watcher, int pathIndex);

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_inhibitPending = false;
    // After a failed Inhibit, wait for the conditions to change before trying again.
    bool m_failed = false;
    std::optional<uint> m_cookie;
    QString m_cookiePath;
};

} // namespace varnel::companions
