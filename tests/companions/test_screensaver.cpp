// Screensaver suppression against a fake org.freedesktop.ScreenSaver service on a
// private session bus that this test starts and stops itself.

#include "generator/companions/dbusscreensaverinhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

#include <utility>
#include <vector>

using namespace varnel::companions;

// Stands in for the desktop's service. It lives in the test's own thread, so a call reaches it
// only while the event loop runs, which is why the tests poll its log.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Holds the calls in order of arrival, each with its cookie, so one comparison checks the
    // order, the count and that the right cookie was released.
    QStringList calls;
    // Tests set this before the first tone so that the expected log texts are fixed.
    uint nextCookie = 41;

public slots:
    uint Inhibit(const QString& applicationName, const QString& reason)
    {
        // Logs the cookie it is about to hand out: 41 is logged and returned, and the next caller
        // gets 42.
        calls << QString("Inhibit %1").arg(nextCookie);
        lastApplication = applicationName;
        lastReason = reason;
        return nextCookie++;
    }
    // Takes any cookie without checking it; a wrong one shows up in the comparison of the log.
    void UnInhibit(uint cookie) { calls << QString("UnInhibit %1").arg(cookie); }
    // Not part of the service: a marker that every earlier call has arrived.
    void Ping() { calls << "Ping"; }

public:
    QString lastApplication;
    QString lastReason;
};

using Updates = std::vector<std::pair<bool, bool>>; // (outputActive, optionChecked)

// All tests share one bus daemon and one fake. init empties the log, and cleanup puts back the
// name and path that some tests change, so the tests do not depend on their order.
class ScreensaverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void callsFollowTheConditions_data();
    void callsFollowTheConditions();
    void inhibitsWhilePlayingAndReleasesAtTheStop();
    void togglingWhilePlayingTakesEffectAtOnce();
    void fallsBackToTheOlderObjectPath();
    void noServiceDoesNothingAndRecovers();
    void noBusDoesNothing();
    void releasesWhenDestroyed();
    void platformInhibitorUsesTheSessionBus();
    void platformInhibitorTellsAtOnceWhenNothingCanWork();
    void chainMovesOnWhenAnAdapterIsUnavailable_data();
    void chainMovesOnWhenAnAdapterIsUnavailable();

private:
    // Every call the inhibitor has sent so far has reached the fake when this returns.
    void waitUntilDelivered();
    // Moves the fake to this path, so that it answers at one path at a time.
    void registerFakeAt(const QString& path);

    // Holds the bus configuration and the bus socket. It is declared before the daemon so that it
    // is destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    FakeScreenSaver m_fake;
    // Where the fake is registered now; empty until the first registration.
    QString m_fakePath;
};

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";

// Looks up the connection that initTestCase opened under this name, so it is usable only between
// initTestCase and cleanupTestCase.
QDBusConnection clientBus()
{
    return QDBusConnection(QStringLiteral("client"));
}

// A second connection for the fake, so that calls between it and the inhibitor travel through the
// daemon.
QDBusConnection serviceBus()
{
    return QDBusConnection(QStringLiteral("service"));
}

} // namespace

void ScreensaverTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A bare session bus: no activatable services, listening in our own folder.
    QFile config(m_dir.filePath("bus.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        QString(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(m_dir.path())
            .toUtf8());
    // Closing writes out the buffered text, which has to be on disk before the daemon reads it.
    config.close();

    // Without forking, the process QProcess watches is the daemon itself, so it can be stopped
    // later. The daemon picks its own socket name in the folder, so the address has to be read
    // from its output.
    m_daemon.start("dbus-daemon",
                   {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    if (!m_daemon.waitForStarted(5000))
        QSKIP(qPrintable("dbus-daemon cannot start: " + m_daemon.errorString()));
    // Waits for a whole line, because a single read may bring only part of the address.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000)) {
            const QString error = QString::fromLocal8Bit(m_daemon.readAllStandardError());
            // The daemon is running by now, so it is stopped before the tests are skipped.
            m_daemon.kill();
            m_daemon.waitForFinished();
            QSKIP(qPrintable("dbus-daemon gave no address: " + error));
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Has to be set before the first use of QDBusConnection::sessionBus(), which keeps the
    // connection it opens then. The platform inhibitor tests rely on it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

    QVERIFY(QDBusConnection::connectToBus(m_address, "client").isConnected());
    QVERIFY(QDBusConnection::connectToBus(m_address, "service").isConnected());
    QVERIFY(serviceBus().registerService(kService));
    registerFakeAt("/org/freedesktop/ScreenSaver");
}

void ScreensaverTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("client");
    QDBusConnection::disconnectFromBus("service");
    // The daemon may not be running here, since this also runs after initTestCase has skipped.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
}

void ScreensaverTest::init()
{
    // The fake outlives each test, and so would its log.
    m_fake.calls.clear();
}

void ScreensaverTest::cleanup()
{
    // Leave the fake at the standard path and owning its name for the next test.
    registerFakeAt("/org/freedesktop/ScreenSaver");
    // Needed after the tests that give the name up.
    serviceBus().registerService(kService);
    // The wait makes sure the client sees an owner before the next test sends its first call.
    QTRY_VERIFY(clientBus().interface()->isServiceRegistered(kService).value());
}

void ScreensaverTest::registerFakeAt(const QString& path)
{
    // Registering a second time at an occupied path would fail, so an unchanged path is left
    // alone.
    if (path == m_fakePath)
        return;
    if (!m_fakePath.isEmpty())
        serviceBus().unregisterObject(m_fakePath);
    QVERIFY(serviceBus().registerObject(path, &m_fake, QDBusConnection::ExportAllSlots));
    // Set only after the registration has succeeded, since a failed check above returns early.
    m_fakePath = path;
}

// Sends a marker after the inhibitor's calls and waits until it is the last entry, then removes it
// so the log can be compared as it is. This holds only for an inhibitor on the client connection,
// because order is kept per connection.
void ScreensaverTest::waitUntilDelivered()
{
    // Messages on one connection arrive in the order they were sent.
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(kService, m_fakePath, "org.freedesktop.ScreenSaver", "Ping");
    clientBus().asyncCall(ping);
    QTRY_VERIFY(!m_fake.calls.isEmpty() && m_fake.calls.last() == "Ping");
    m_fake.calls.removeLast();
}

void ScreensaverTest::callsFollowTheConditions_data()
{
    QTest::addColumn<Updates>("updates");
    QTest::addColumn<QStringList>("expected");

    // Suppression is wanted only while both values are true. Each row lists the reports and the
    // calls that the changes between wanted and not wanted should cause.
    QTest::addRow("tone ends with the option on")
        << Updates{{true, true}, {false, true}} << QStringList{"Inhibit 41", "UnInhibit 41"};
    QTest::addRow("option off") << Updates{{true, false}, {false, false}} << QStringList{};
    QTest::addRow("option on, no tone") << Updates{{false, true}, {false, false}} << QStringList{};
    QTest::addRow("unchecked while playing")
        << Updates{{true, true}, {true, false}} << QStringList{"Inhibit 41", "UnInhibit 41"};
    QTest::addRow("checked while playing")
        << Updates{{true, false}, {true, true}} << QStringList{"Inhibit 41"};
    QTest::addRow("repeated reports")
        << Updates{{true, true}, {true, true}, {true, true}} << QStringList{"Inhibit 41"};
    // The second tone starts while the first Inhibit is still unanswered. It must not send another
    // one, and the single cookie is released once.
    QTest::addRow("two short tones before the reply")
        << Updates{{true, true}, {false, true}, {true, true}, {false, true}}
        << QStringList{"Inhibit 41", "UnInhibit 41"};
}

void ScreensaverTest::callsFollowTheConditions()
{
    // The updates come back to back, before any reply: a stop that overtakes the
    // Inhibit reply must still release the cookie that reply brings.
    QFETCH(Updates, updates);
    QFETCH(QStringList, expected);
    m_fake.nextCookie = 41;
    {
        DbusScreensaverInhibitor inhibitor(clientBus());
        for (const auto& [active, checked] : updates)
            inhibitor.update(active, checked);
        // Polls because the release can be sent only after the Inhibit reply has brought its
        // cookie.
        QTRY_COMPARE(m_fake.calls, expected);
        // A row that expects no calls passes the check above at once. After this wait, a call that
        // came late would show in the second comparison.
        waitUntilDelivered();
        QCOMPARE(m_fake.calls, expected);
        // Some rows end with suppression still held, so it is let go after the comparison.
        inhibitor.update(false, false);
    }
    // Lets that last release arrive now; otherwise it could land in the log of the next row.
    waitUntilDelivered();
}

void ScreensaverTest::inhibitsWhilePlayingAndReleasesAtTheStop()
{
    m_fake.nextCookie = 7;
    DbusScreensaverInhibitor inhibitor(clientBus());
    inhibitor.update(true, true);
    // Asking is not enough: the inhibitor counts as inhibiting once the reply has arrived, so this
    // has to poll.
    QTRY_VERIFY(inhibitor.isInhibiting());
    QCOMPARE(m_fake.calls, QStringList{"Inhibit 7"});
    QCOMPARE(m_fake.lastApplication, QString("Varnel Generator"));
    QVERIFY(!m_fake.lastReason.isEmpty());

    inhibitor.update(false, true);
    // Releasing takes effect at once on the inhibitor's side, so no polling is needed, although
    // the message itself arrives later.
    QVERIFY(!inhibitor.isInhibiting());
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit 7", "UnInhibit 7"}));
}

void ScreensaverTest::togglingWhilePlayingTakesEffectAtOnce()
{
    m_fake.nextCookie = 1;
    DbusScreensaverInhibitor inhibitor(clientBus());
    inhibitor.update(true, true);
    QTRY_VERIFY(inhibitor.isInhibiting());
    inhibitor.update(true, false);
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit 1", "UnInhibit 1"}));
    inhibitor.update(true, true);
    QTRY_VERIFY(inhibitor.isInhibiting());
    inhibitor.update(false, true);
    // The second suppression brings a new cookie, and that one must be released, not the old 1.
    QTRY_COMPARE(m_fake.calls,
                 (QStringList{"Inhibit 1", "UnInhibit 1", "Inhibit 2", "UnInhibit 2"}));
}

void ScreensaverTest::fallsBackToTheOlderObjectPath()
{
    // The fake now answers only at the older path. Both the request and the release have to go
    // there to appear in the log.
    registerFakeAt("/ScreenSaver");
    m_fake.nextCookie = 9;
    DbusScreensaverInhibitor inhibitor(clientBus());
    inhibitor.update(true, true);
    QTRY_VERIFY(inhibitor.isInhibiting());
    inhibitor.update(false, true);
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit 9", "UnInhibit 9"}));
}

void ScreensaverTest::noServiceDoesNothingAndRecovers()
{
    QVERIFY(serviceBus().unregisterService(kService));
    // Waits until the client sees that the name has no owner, so the first tone really finds no
    // service.
    QTRY_VERIFY(!clientBus().interface()->isServiceRegistered(kService).value());

    DbusScreensaverInhibitor inhibitor(clientBus());
    int unavailable = 0;
    inhibitor.setUnavailableHandler([&unavailable] { ++unavailable; });
    inhibitor.update(true, true);
    // The bus answers at once that nobody owns the name; nothing is held, and the
    // desktop is reported to have no such service.
    QTRY_COMPARE(unavailable, 1);
    QVERIFY(!inhibitor.isInhibiting());
    QVERIFY(m_fake.calls.isEmpty());

    // A desktop that starts its service later is used from the next tone on.
    QVERIFY(serviceBus().registerService(kService));
    QTRY_VERIFY(clientBus().interface()->isServiceRegistered(kService).value());
    m_fake.nextCookie = 3;
    // Ends the failed tone first, so that the next report counts as a new one and asks again.
    inhibitor.update(false, true);
    inhibitor.update(true, true);
    QTRY_VERIFY(inhibitor.isInhibiting());
    QCOMPARE(m_fake.calls, QStringList{"Inhibit 3"});
    inhibitor.update(false, true);
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit 3", "UnInhibit 3"}));
}

void ScreensaverTest::noBusDoesNothing()
{
    // The path lies in the test's own folder, where no such socket exists.
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus("unix:path=" + m_dir.filePath("no-such-bus"), "nowhere");
    QVERIFY(!nowhere.isConnected());
    {
        DbusScreensaverInhibitor inhibitor(nowhere);
        int unavailable = 0;
        inhibitor.setUnavailableHandler([&unavailable] { ++unavailable; });
        inhibitor.update(true, true);
        // Without a connection there is no reply to wait for; the handler has already run when
        // update returns.
        QCOMPARE(unavailable, 1);
        QVERIFY(!inhibitor.isInhibiting());
        inhibitor.update(false, true);
        inhibitor.update(true, true);
        QVERIFY(!inhibitor.isInhibiting());
    }
    QDBusConnection::disconnectFromBus("nowhere");
    // Shows that no call found its way to the fake over the working connection either.
    waitUntilDelivered();
    QVERIFY(m_fake.calls.isEmpty());
}

void ScreensaverTest::releasesWhenDestroyed()
{
    m_fake.nextCookie = 5;
    {
        DbusScreensaverInhibitor inhibitor(clientBus());
        inhibitor.update(true, true);
        QTRY_VERIFY(inhibitor.isInhibiting());
    }
    // Nobody reported a stop, so the release must come from the destructor; otherwise the desktop
    // would stay inhibited.
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit 5", "UnInhibit 5"}));
}

void ScreensaverTest::platformInhibitorUsesTheSessionBus()
{
    // DBUS_SESSION_BUS_ADDRESS points at the private bus (set in initTestCase).
    m_fake.nextCookie = 11;
    QWidget mainWindow;
    int noneLeft = 0;
    // No connection is passed in, so the fake can be reached only through the address in the
    // environment.
    const std::unique_ptr<ScreensaverInhibitor> inhibitor =
        createScreensaverInhibitor(mainWindow, [&noneLeft] { ++noneLeft; });
    inhibitor->update(true, true);
    // Polls the log instead of using waitUntilDelivered, whose marker travels on a different
    // connection.
    QTRY_COMPARE(m_fake.calls, QStringList{"Inhibit 11"});
    inhibitor->update(false, true);
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit 11", "UnInhibit 11"}));
    QCOMPARE(noneLeft, 0);
}

void ScreensaverTest::platformInhibitorTellsAtOnceWhenNothingCanWork()
{
    // The offscreen platform is neither Wayland nor X11, and nobody owns the service.
    QVERIFY(serviceBus().unregisterService(kService));
    // Asks over the session bus connection, not the client one, because that is the view the
    // factory's inhibitor gets.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
    QWidget mainWindow;
    int noneLeft = 0;
    const std::unique_ptr<ScreensaverInhibitor> inhibitor =
        createScreensaverInhibitor(mainWindow, [&noneLeft] { ++noneLeft; });
    // The handler has already run before the factory returns and before any update, so whatever it
    // captures must be ready by then.
    QCOMPARE(noneLeft, 1);
    // Once is enough: the tones that follow say nothing more.
    for (int tone = 0; tone < 2; ++tone) {
        inhibitor->update(true, true);
        // Runs the event loop for a moment so that a late second report would be counted.
        QTest::qWait(50);
        inhibitor->update(false, true);
    }
    QCOMPARE(noneLeft, 1);
    QVERIFY(m_fake.calls.isEmpty());
}

namespace {

// An adapter that records its updates, and reports itself unavailable at its first
// wanted suppression when told to.
class FakeAdapter : public ScreensaverInhibitor {
public:
    // The adapters of one chain share the log by reference, so it shows their updates in order
    // across all of them and has to outlive them.
    FakeAdapter(QStringList& log, QString name, bool works)
        : m_log(log), m_name(std::move(name)), m_works(works)
    {}
    void update(bool outputActive, bool optionChecked) override
    {
        // The two values print as digits, so adapter a with active output and the option checked
        // logs "a 11".
        m_log << QString("%1 %2%3").arg(m_name).arg(outputActive).arg(optionChecked);
        // An adapter that does not work reports at each wanted suppression, not just the first.
        // The report comes after the log entry, so its own line stands before its successor's.
        if (!m_works && outputActive && optionChecked)
            reportUnavailable();
    }

private:
    QStringList& m_log;
    QString m_name;
    bool m_works;
};

} // namespace

void ScreensaverTest::chainMovesOnWhenAnAdapterIsUnavailable_data()
{
    QTest::addColumn<QList<bool>>("works");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("noneLeft");

    QTest::addRow("the first works")
        << QList<bool>{true, true} << QStringList{"a 11", "a 01", "a 11"} << 0;
    // The first adapter logs "a 11" and gives up. The second is given the same conditions at once
    // as "b 11", without a new report from outside, and then gets the later updates alone.
    QTest::addRow("the second takes over with the conditions")
        << QList<bool>{false, true} << QStringList{"a 11", "b 11", "b 01", "b 11"} << 0;
    // The second adapter reports itself unavailable at both tones, but the chain passes this on
    // only once.
    QTest::addRow("none works: told once, the last is kept")
        << QList<bool>{false, false} << QStringList{"a 11", "b 11", "b 01", "b 11"} << 1;
    // An empty list counts as nothing left, so the handler is told although no adapter ever
    // reports.
    QTest::addRow("no adapter at all") << QList<bool>{} << QStringList{} << 1;
}

void ScreensaverTest::chainMovesOnWhenAnAdapterIsUnavailable()
{
    QFETCH(QList<bool>, works);
    QFETCH(QStringList, expected);
    QFETCH(int, noneLeft);
    QStringList log;
    std::vector<std::unique_ptr<ScreensaverInhibitor>> adapters;
    // Names run from 'a' in list order, matching the letters in the expected logs.
    for (int i = 0; i < works.size(); ++i)
        adapters.push_back(std::make_unique<FakeAdapter>(log, QString(QChar('a' + i)), works[i]));
    int told = 0;
    // The chain takes over the adapters. It is declared after the log and the counter, so both
    // still exist when it is destroyed.
    ScreensaverInhibitorChain chain(std::move(adapters), [&told] { ++told; });
    chain.update(true, true);
    chain.update(false, true);
    chain.update(true, true);
    QCOMPARE(log, expected);
    QCOMPARE(told, noneLeft);
}

QTEST_MAIN(ScreensaverTest)
#include "test_screensaver.moc"
