#include "generator/companions/dbusscreensaverinhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <array>

namespace varnel::companions {

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";
// Desktops publish the service at one of these paths; the first is the standard one.
const std::array<const char*, 2> kPaths = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr int kCallTimeoutMs = 2000;

const char* const kApplicationName = "Varnel Generator";
const char* const kReason = "A test tone is playing";

} // namespace

DbusScreensaverInhibitor::DbusScreensaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{}

DbusScreensaverInhibitor::~DbusScreensaverInhibitor()
{
    // An inhibition must not outlive the program; the service would also drop it
    // when our connection closes, but say so explicitly where we can.
    m_wanted = false;
    sendUnInhibit();
}

void DbusScreensaverInhibitor::update(bool outputActive, bool optionChecked)
{
    const bool wanted = outputActive && optionChecked;
    if (wanted != m_wanted)
        m_failed = false;
    m_wanted = wanted;
    sync();
}

void DbusScreensaverInhibitor::sync()
{
    // While an Inhibit is on its way, its reply decides what comes next.
    if (m_inhibitPending)
        return;
    if (m_wanted && !m_cookie && !m_failed)
        sendInhibit(0);
    else if (!m_wanted && m_cookie)
        sendUnInhibit();
}

void DbusScreensaverInhibitor::sendInhibit(int pathIndex)
{
    if (!m_bus.isConnected()) {
        m_failed = true;
        reportUnavailable();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPaths[static_cast<std::size_t>(pathIndex)], kInterface, "Inhibit");
    call << QString(kApplicationName) << QString(kReason);
    m_inhibitPending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, pathIndex](QDBusPendingCallWatcher* w) { inhibitReplied(w, pathIndex); });
}

void DbusScreensaverInhibitor::inhibitReplied(QDBusPendingCallWatcher* watcher, int pathIndex)
{
    watcher->deleteLater();
    m_inhibitPending = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        const QDBusError::ErrorType type = reply.error().type();
        const bool wrongPath =
            type == QDBusError::UnknownObject || type == QDBusError::UnknownMethod;
        if (wrongPath && pathIndex + 1 < static_cast<int>(kPaths.size()) && m_wanted) {
            sendInhibit(pathIndex + 1);
            return;
        }
        m_failed = true;
        // Nobody owns the name, or it answers at none of the paths: the desktop has
        // no such service. A slow or refusing one may do better next time.
        const bool noPathLeft = pathIndex + 1 >= static_cast<int>(kPaths.size());
        if ((wrongPath && noPathLeft) || type == QDBusError::ServiceUnknown ||
            type == QDBusError::NotSupported)
            reportUnavailable();
        return;
    }
    m_cookie = reply.value();
    m_cookiePath = kPaths[static_cast<std::size_t>(pathIndex)];
    // The tone may have stopped, or the option been unchecked, while we waited.
    sync();
}

void DbusScreensaverInhibitor::sendUnInhibit()
{
    if (!m_cookie)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, m_cookiePath, kInterface, "UnInhibit");
    call << *m_cookie;
    m_cookie.reset();
    // Nothing to do with the answer: a lost cookie is dropped by the service when we go.
    m_bus.asyncCall(call, kCallTimeoutMs);
}

} // namespace varnel::companions
