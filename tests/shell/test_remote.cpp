// Remote commands through the real main window: each writes the window's controls and
// runs the handlers a user's input runs, so the window shows what a client set and the
// engine derives from it; the window's range check answers a client too. The dialog of
// Tools > Remote Control (SCPI)... and its two settings.

#include "generator/audio/taudioout.h"
#include "generator/remote/commands.h"
#include "generator/shell/remotecontroldialog.h"
#include "tests/shell/windowfixture.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using varnel::remote::Session;
using varnel::settings::RemoteControlSettings;
using varnel::shell::RemoteControlDialog;
using varnel::shell::TfrmGenerator;

namespace {

// No script ever runs here.
class NoScripts : public varnel::remote::ScriptControl {
public:
    // Fixed answers: whatever a command would ask about scripts, the tests depend on the window
    // and the session alone.
    bool scriptRunning() const override { return false; }
    bool scriptFileExists(const std::string&) const override { return false; }
    void runScript(const std::string&) override {}
    void stopScript() override {}
};

// One client's session on a fixture's window. `scripts` must stay declared before `session`:
// members are built in declaration order, and the session's constructor is handed `scripts`.
struct Remote {
    explicit Remote(WindowFixture& fixture) : session(*fixture.window, scripts) {}
    // Feeds one program line and runs it at once. The trimming takes off the newline that ends an
    // answer; a line without a query gives an empty string. A refused command does not show here
    // but in `errors()`.
    QString send(const char* line)
    {
        session.takeLine(line);
        return QString::fromStdString(session.run()).trimmed();
    }
    // Popping empties the queue, so a second call returns only what was raised since the first.
    QStringList errors()
    {
        QStringList all;
        while (session.errors().count() > 0)
            all << QString::fromStdString(session.errors().pop());
        return all;
    }
    NoScripts scripts;
    Session session;
};

QString text(const TfrmGenerator& window, const char* name)
{
    return control<QLineEdit>(window, name)->text();
}

bool checked(const TfrmGenerator& window, const char* name)
{
    return control<QCheckBox>(window, name)->isChecked();
}

} // namespace

class TestRemote : public QObject {
    Q_OBJECT

private slots:
    void commandsWriteTheControls_data()
    {
        // `field` is the object name of a QLineEdit, because `text()` looks it up as one; a check
        // box cannot be a row here.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("frequency") << QByteArray("FREQ 440") << "fEdit"
                                   << "440";
        QTest::newRow("kilohertz") << QByteArray("FREQ 1.5 kHz") << "fEdit"
                                   << "1500";
        QTest::newRow("level") << QByteArray("VOLT 50") << "Amplitude"
                               << "50";
        // The field counts up to 100 for full level, so a level in dB shows as 100 plus that
        // level: -20 dB gives 80. The colon after the semicolon starts again at the root of the
        // command tree.
        QTest::newRow("level in dB") << QByteArray("VOLT:UNIT DB;:VOLT -20") << "Amplitude"
                                     << "80";
        QTest::newRow("sweep start") << QByteArray("SWE:STAR 200") << "fInit"
                                     << "200";
        QTest::newRow("sweep stop") << QByteArray("SWE:STOP 2000") << "fFinal"
                                    << "2000";
        QTest::newRow("duration") << QByteArray("BURS:TIME 7") << "Duration"
                                  << "7";
        // Shares the Duration field with BURS:TIME; the window has one length for tones and
        // sweeps.
        QTest::newRow("sweep time") << QByteArray("SWE:TIME 2") << "Duration"
                                    << "2";
        QTest::newRow("duty cycle") << QByteArray("PULS:DCYC 25") << "DutyCycle"
                                    << "25";
        // The window's handlers: checking Pulsed Signal with 0 pulses gives 1.
        QTest::newRow("pulsed on") << QByteArray("PULS:STAT ON") << "Pulses"
                                   << "1";
        QTest::newRow("pulses") << QByteArray("PULS:FREQ 4") << "Pulses"
                                << "4";
    }

    void commandsWriteTheControls()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        // A new window for each row, so no text or level unit is carried over from the row before.
        WindowFixture fixture;
        Remote remote(fixture);
        // Three places can report trouble, and all must stay quiet: the answer, the session's
        // error queue and the window's own message boxes.
        QCOMPARE(remote.send(line.constData()), QString());
        QCOMPARE(remote.errors(), QStringList());
        QCOMPARE(text(*fixture.window, field.toLatin1().constData()), shown);
        QCOMPARE(fixture.messages->errors, QStringList());
    }

    void theEngineFollowsAsAfterLeavingTheField()
    {
        WindowFixture fixture;
        Remote remote(fixture);
        // Held by reference, so the checks after each later `send` read the engine's current
        // values.
        const auto& state = fixture.window->engine();
        remote.send("FREQ 441;:VOLT:UNIT DB;:VOLT -20");
        // The ratio is cycles per sample: 441 Hz at 22050 samples per second would be 0.02.
        QCOMPARE(state.InitialFreqRatio, static_cast<float>(441.0 / state.SampleRate));
        // -20 dB as an amplitude factor is 10^(-20/20) = 0.1.
        QCOMPARE(state.LevelFactor, 0.1f);
        // Pulses written remotely check Pulsed Signal, as leaving the field does.
        remote.send("PULS:FREQ 4");
        QVERIFY(checked(*fixture.window, "PulsedOn"));
        QCOMPARE(state.PulsesPerSecond, 4);
        remote.send("FUNC SQU;:SWE:STAT ON;:SWE:SPAC LIN;:LOOP OFF");
        QCOMPARE(control<QComboBox>(*fixture.window, "WaveForm")->currentIndex(), 1);
        QCOMPARE(control<QTabWidget>(*fixture.window, "SignalType")->currentWidget()->objectName(),
                 QStringLiteral("Sweep"));
        QVERIFY(!checked(*fixture.window, "Logarithmic"));
        QVERIFY(!checked(*fixture.window, "chkLoop"));
        // The answers come in the order asked, joined by semicolons. `SPAC?` has no leading colon
        // and so is still read under SWE. VOLT answers -20, not 80, because the unit set by the
        // first line still holds.
        QCOMPARE(remote.send("FUNC?;:SWE:STAT?;SPAC?;:LOOP?;:PULS:STAT?;:VOLT?"),
                 QStringLiteral("SQU;1;LIN;0;1;-20"));
        QCOMPARE(fixture.messages->errors, QStringList());
    }

    void theRangeCheckAnswersWithItsMessage()
    {
        WindowFixture fixture;
        Remote remote(fixture);
        // A copy, unlike a reference to the engine: it must keep the value from before the refused
        // command.
        const float before = fixture.window->engine().InitialFreqRatio;
        // 11025 Hz is the edge of the default band: refused, and the field shows it.
        remote.send("FREQ 11025");
        QCOMPARE(text(*fixture.window, "fEdit"), QStringLiteral("11025"));
        QCOMPARE(fixture.window->engine().InitialFreqRatio, before);
        const QStringList errors = remote.errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("-222,\"Data out of range;") && errors[0].contains("11025"),
                 qPrintable(errors[0]));
        // A start with it is refused by the window, with its box (which the program
        // gives to the client), and nothing plays.
        remote.send("OUTP ON");
        QCOMPARE(remote.send("OUTP?"), QStringLiteral("0"));
        // The count covers both commands: the refused FREQ went to the error queue without a box,
        // and only the start raised one.
        QCOMPARE(fixture.messages->errors.size(), 1);
    }

    void operationCompleteAtTheEndOfATone()
    {
        WindowFixture fixture;
        Remote remote(fixture);
        // LOOP OFF lets the one-second tone end by itself; a looped tone would leave *OPC? without
        // an end to wait for.
        remote.send("LOOP OFF;:BURS:TIME 1;:FREQ 440;:OUTP ON;*OPC?");
        QVERIFY(fixture.window->AudioOut1().Active());
        QVERIFY(remote.session.waiting());
        const auto& output = fixture.window->AudioOut1();
        QString answer;
        // The macro evaluates its expression again and again, and once more after it first holds.
        // Appending keeps an answer already fetched, where an assignment would replace it with the
        // empty result of the next `run()`.
        QTRY_VERIFY_WITH_TIMEOUT(
            (answer += QString::fromStdString(remote.session.run()), !answer.isEmpty()), 10000);
        // Taken straight from `run()`, so the newline that `send` trims is still there.
        QCOMPARE(answer, QStringLiteral("1\n"));
        // It answered once the tone's last sample had been heard, not before.
        QVERIFY(!output.Active() ||
                output.HeardFrames() >=
                    static_cast<std::uint64_t>(fixture.window->engine().SamplesPerTone));
    }

    void resetGivesTheFirstStart()
    {
        WindowFixture fixture;
        Remote remote(fixture);
        // LOOP ON keeps the tone sounding, so the silence checked after *RST is the reset's doing
        // and not the tone's own end.
        remote.send("FREQ 440;:VOLT 60;:PULS:FREQ 3;:FUNC TRI;:SWE:STAT ON;:LOOP ON;:OUTP ON");
        control<QCheckBox>(*fixture.window, "chkPositiveOffset")->setChecked(true);
        remote.send("OUTP:CHAN BOTH");
        QVERIFY(fixture.window->AudioOut1().Active());
        remote.send("*RST");
        QVERIFY(!fixture.window->AudioOut1().Active());
        // Only the first entry names its type; the loop deduces the pair from it and the other
        // braces convert.
        for (const auto& [name, initial] : {std::pair{"fEdit", "1000"},
                                            {"fInit", "100"},
                                            {"fFinal", "10000"},
                                            {"Duration", "3"},
                                            {"Amplitude", "100"},
                                            {"Pulses", "0"},
                                            {"DutyCycle", "50"}})
            QCOMPARE(text(*fixture.window, name), QString::fromLatin1(initial));
        QVERIFY(checked(*fixture.window, "chkLoop"));
        QVERIFY(!checked(*fixture.window, "PulsedOn"));
        QVERIFY(!checked(*fixture.window, "chkPositiveOffset"));
        QCOMPARE(remote.send("FUNC?;:SWE:STAT?;:OUTP:CHAN?"), QStringLiteral("SIN;0;MONO"));
        // The field's 100 is 0 dB, a factor of 1.
        QCOMPARE(fixture.window->engine().LevelFactor, 1.0f);
    }

    void dialogSwitchesAndKeepsOnlyWhatChanged()
    {
        {
            // A window closed with the settings untouched: one search for "Remote" covers both
            // keys, since each begins with it.
            WindowFixture fixture;
            fixture.window->close();
            QVERIFY(!fixture.settingsFile().contains("Remote"));
        }
        WindowFixture fixture;
        QCOMPARE(fixture.window->remoteControl(), RemoteControlSettings{});
        QSignalSpy changed(fixture.window.get(), &TfrmGenerator::remoteControlChanged);
        // Must be queued before the trigger below, which does not return until the dialog closes;
        // the timer fires in the dialog's own event loop.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<RemoteControlDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The port can be edited only while remote control is switched on.
            QVERIFY(!control<QSpinBox>(*dialog, "RemotePort")->isEnabled());
            control<QCheckBox>(*dialog, "RemoteControlOn")->setChecked(true);
            control<QSpinBox>(*dialog, "RemotePort")->setValue(5099);
            dialog->accept();
        });
        control<QAction>(*fixture.window, "RemoteControl1")->trigger();
        // Switch and port changed together, yet accepting the dialog signals once.
        QCOMPARE(changed.size(), 1);
        const RemoteControlSettings chosen = fixture.window->remoteControl();
        QVERIFY(chosen.RemoteControl);
        QCOMPARE(chosen.RemotePort, 5099);
        // Closing the window writes the settings file, so it is read only after this.
        fixture.window->close();
        QVERIFY(fixture.settingsFile().contains("RemoteControl=1"));
        QVERIFY(fixture.settingsFile().contains("RemotePort=5099"));

        // Read back at the next start.
        WindowFixture again(fixture.settingsFile().toLatin1().mid(10));
        QCOMPARE(again.window->remoteControl(), chosen);
    }
};

// Supplies `main` with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestRemote)
#include "test_remote.moc"
