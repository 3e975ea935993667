// Remote control as the program composes it: scripts a client runs go through the
// window's runner and dialog, the listener follows the window's setting, and the status
// bar names the address while a client is connected.

#include "generator/app/remotecontrol.h"
#include "generator/remote/listener.h"
#include "tests/scripts/runnerfixture.h"
#include "tests/shell/controls.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using varnel::app::connectRemoteControl;
using varnel::app::RemoteScripts;
using varnel::remote::Listener;
using varnel::remote::Session;

namespace {

// Listening on port 0 makes the system pick an unused port. The probe closes when it goes out of
// scope, so the caller's listener can then bind the number.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the session until it has answered, in the event loop.
QString answerOf(Session& session, int ms = 10000)
{
    QString answer;
    QElapsedTimer waited;
    waited.start();
    // An empty answer means nothing is ready yet, so the session is run again after 5 ms of event
    // loop, in which the script and the virtual device advance. After `ms` the empty text is
    // returned, and the caller's comparison fails.
    while (answer.isEmpty() && waited.elapsed() < ms) {
        answer = QString::fromStdString(session.run());
        if (answer.isEmpty())
            QTest::qWait(5);
    }
    return answer.trimmed();
}

} // namespace

// Each test declares the fixture first, then RemoteScripts, then the sessions or listeners, so
// they are destroyed in reverse order, before the window they were given.
class TestRemoteControl : public QObject {
    Q_OBJECT

private slots:
    void aClientsScriptRunsAsFromTheFileMenu()
    {
        RunnerFixture fixture;
        RemoteScripts scripts(*fixture.window, *fixture.runner, *fixture.frmScript,
                              *fixture.tallied);
        Session session(*fixture.window, scripts);
        const QString path = fixture.script("tone 440 1 0 50 100\r\nend\r\n");
        session.takeLine(("SCR:RUN \"" + path + "\"").toStdString());
        // SCR:RUN gives no answer, and run() returns while the script is still playing.
        QCOMPARE(QString::fromStdString(session.run()), QString());
        QVERIFY(scripts.scriptRunning());
        // Only queries while it runs.
        session.takeLine("FREQ 500");
        // Refused because a script runs; the error stays queued until SYST:ERR? reads it below.
        session.run();
        session.takeLine("*OPC?");
        // *OPC? is held back until the script has ended, so its 1 marks the end of the run.
        QCOMPARE(answerOf(session), QStringLiteral("1"));
        QVERIFY(!scripts.scriptRunning());
        QCOMPARE(fixture.starts, 1);
        // Half a second is 11025 samples, about 220 periods of 440 Hz. Placing crossings on whole
        // samples shifts the result by only about 0.04 Hz, so a tolerance of 1 Hz still tells 440
        // from the refused 500.
        QVERIFY(std::abs(frequencyOf(fixture.samples(), 0, kRate / 2) - 440) < 1);
        QCOMPARE(fixture.messages->errors, QStringList());
        QCOMPARE(fixture.frmScript->windowTitle(), path);
        // The second query must find the queue empty: the refused FREQ left exactly one error.
        session.takeLine("SYST:ERR?;ERR?");
        QCOMPARE(answerOf(session), QStringLiteral("-200,\"Execution error;a script runs\";0,\"No "
                                                   "error\""));
        QVERIFY(fixture.window->isEnabled());
    }

    void aPlayingToneIsStoppedBeforeTheScript()
    {
        RunnerFixture fixture;
        RemoteScripts scripts(*fixture.window, *fixture.runner, *fixture.frmScript,
                              *fixture.tallied);
        Session session(*fixture.window, scripts);
        // LOOP ON keeps the tone sounding, so it is still playing when the script arrives.
        session.takeLine("FREQ 1000;:LOOP ON;:OUTP ON");
        session.run();
        // The start must be seen before the script is sent, or the count of 2 below would not
        // prove that both tones started.
        QTRY_COMPARE(fixture.starts, 1);
        const QString path = fixture.script("tone 440 1 0 50 100\r\nend\r\n");
        session.takeLine(("SCR:RUN \"" + path + "\";*OPC?").toStdString());
        QCOMPARE(answerOf(session), QStringLiteral("1"));
        // The script's own tone started, as from File > Run Tone Script.
        QCOMPARE(fixture.starts, 2);
        QCOMPARE(fixture.messages->errors, QStringList());
        QCOMPARE(fixture.messages->notices, QStringList());
        QVERIFY(fixture.window->isEnabled());
    }

    void scriptStopIsTheDialogsCancel()
    {
        RunnerFixture fixture;
        RemoteScripts scripts(*fixture.window, *fixture.runner, *fixture.frmScript,
                              *fixture.tallied);
        Session session(*fixture.window, scripts);
        // Another client stops it, from inside the run's own event loop.
        Session other(*fixture.window, scripts);
        bool shownAtStop = false;
        QTimer::singleShot(300, [&] {
            // Only recorded here: a failing QVERIFY would return from the lambda, not from the
            // test.
            shownAtStop = fixture.frmScript->isVisible();
            other.takeLine("SCR:STOP");
            other.run();
        });
        // A delay of 60 s is 600 rounds of 100 ms, so an end within 5 s can only come from the
        // stop.
        const QString path = fixture.script("delay 60\r\nend\r\n");
        QElapsedTimer stopped;
        stopped.start();
        session.takeLine(("SCR:RUN '" + path + "';*OPC?").toStdString());
        QCOMPARE(answerOf(session), QStringLiteral("1"));
        QVERIFY(shownAtStop);
        QVERIFY2(stopped.elapsed() < 5000, qPrintable(QString::number(stopped.elapsed())));
        QVERIFY(!fixture.frmScript->isVisible());
        QVERIFY(fixture.window->isEnabled());
    }

    void theListenerFollowsTheSetting()
    {
        RunnerFixture fixture;
        RemoteScripts scripts(*fixture.window, *fixture.runner, *fixture.frmScript,
                              *fixture.tallied);
        Listener listener(*fixture.window, scripts);
        // With no forced port the stored setting decides, and the listener stays closed until the
        // signal below.
        QVERIFY(connectRemoteControl(*fixture.window, listener, *fixture.tallied, std::nullopt));
        QVERIFY(!listener.isListening());
        auto* status = control<QLabel>(*fixture.window, "RemoteStatus");

        const int port = freePort();
        emit fixture.window->remoteControlChanged({true, port});
        QVERIFY(listener.isListening());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        QVERIFY(client.waitForConnected(5000));
        // The fixture never shows the main window, so isVisible() would be false in either state;
        // isHidden() tells whether the label itself is hidden.
        QTRY_VERIFY(!status->isHidden());
        QCOMPARE(status->text(), QStringLiteral("Remote: 127.0.0.1:%1").arg(port));
        client.disconnectFromHost();
        QTRY_VERIFY(status->isHidden());

        emit fixture.window->remoteControlChanged({false, port});
        QVERIFY(!listener.isListening());
        QCOMPARE(fixture.messages->errors, QStringList());
    }

    void aForcedPortListensWhateverTheSetting()
    {
        RunnerFixture fixture;
        RemoteScripts scripts(*fixture.window, *fixture.runner, *fixture.frmScript,
                              *fixture.tallied);
        Listener listener(*fixture.window, scripts);
        const int port = freePort();
        QVERIFY(connectRemoteControl(*fixture.window, listener, *fixture.tallied, port));
        QCOMPARE(listener.port(), port);
        // A port that cannot be had is reported.
        Listener second(*fixture.window, scripts);
        // The first listener still holds the port, so this one fails and shows one error box
        // naming it.
        QVERIFY(!connectRemoteControl(*fixture.window, second, *fixture.tallied, port));
        QCOMPARE(fixture.messages->errors.size(), 1);
        QVERIFY(fixture.messages->errors[0].contains(QString::number(port)));
    }
};

// Creates the QApplication that the fixture's widgets need.
QTEST_MAIN(TestRemoteControl)
#include "test_remotecontrol.moc"
