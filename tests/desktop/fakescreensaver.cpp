// A freedesktop screensaver service on the session bus, as GNOME's proxy and KDE offer
// it, for the desktop tests: it owns org.freedesktop.ScreenSaver, answers Inhibit with a
// new cookie and UnInhibit, and prints each call on stdout as it comes ("Inhibit COOKIE
// APPLICATION: REASON", "UnInhibit COOKIE", or "UnInhibit COOKIE unknown" for a cookie it
// did not give or has taken back already). Prints "ready" once the name is owned; exits 1 when it
// cannot be had.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

void say(const QString& line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = ++m_lastCookie;
        m_cookies.insert(cookie);
        say(QStringLiteral("Inhibit %1 %2: %3").arg(cookie).arg(application, reason));
        return cookie;
    }

    void UnInhibit(uint cookie)
    {
        const bool known = m_cookies.remove(cookie);
        say(QStringLiteral("UnInhibit %1%2").arg(cookie).arg(known ? "" : " unknown"));
    }

private:
    QSet<uint> m_cookies;
    uint m_lastCookie = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("no session bus\n", stderr);
        return 1;
    }
    ScreenSaver service;
    // Desktops publish it at either path; the standard one first.
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        if (!bus.registerObject(path, &service, QDBusConnection::ExportAllSlots)) {
            std::fprintf(stderr, "cannot publish %s\n", path);
            return 1;
        }
    }
    if (!bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        std::fputs("the name org.freedesktop.ScreenSaver is taken\n", stderr);
        return 1;
    }
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "fakescreensaver.moc"
