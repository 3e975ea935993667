// The script runner through the real main window and progress dialog on a virtual
// audio device: what each command writes into the controls and plays, the kept field
// store, invalid lines, delays, Next, Cancel and Esc, failed starts, errors that end a
// run, and the two File menu commands.

#include "tests/mocks/soundcarderror.h"
#include "tests/scripts/runnerfixture.h"
#include "tests/shell/controls.h"

#include "scriptformat/conversion.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

using namespace varnel::scriptrun;
using varnel::shell::TfrmGenerator;
using varnel::testing::kSoundcardErrorLead;

namespace {

QString invalidLine(int number)
{
    return QStringLiteral("An invalid script command was found in line %1").arg(number);
}

// Largest absolute sample value in the half-open range from..to. The range is cut at the end of
// the signal, and an empty range gives 0. Samples are widened to int first, so -32768 counts as
// 32768 and does not overflow.
int peak(const std::vector<std::int16_t>& signal, std::size_t from, std::size_t to)
{
    int result = 0;
    for (std::size_t i = from; i < to && i < signal.size(); ++i)
        result = std::max(result, std::abs(int(signal[i])));
    return result;
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared, and calls a slot named like a
// test plus _data first to fill its table of rows. The tests build their own RunnerFixture, so the
// field store, the controls and the device start fresh for each row. Callbacks set on the fixture
// run while Runscript is still blocking, which is why they may capture the test's locals by
// reference.
class TestScriptRunner : public QObject {
    Q_OBJECT

private slots:
    // Checks the dialog before any run has touched it. A run overwrites both title and label, so
    // runFromTheMenu uses these same two values to prove that nothing ran.
    void dialogAtCreation()
    {
        RunnerFixture f;
        QCOMPARE(f.frmScript->windowTitle(), QStringLiteral("PLM Script"));
        QCOMPARE(f.frmScript->Label1->text(), QString());
        QVERIFY(!f.frmScript->isVisible());
        QCOMPARE(f.frmScript->size(), QSize(202, 81));
        QCOMPARE(f.frmScript->Cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(f.frmScript->Next->text(), QStringLiteral("Next"));
    }

    // Both states are needed: with one row alone, a runner that simply forced Loop to that state
    // at the end would pass.
    void toneScript_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("Loop on before") << true;
        QTest::newRow("Loop off before") << false;
    }

    // The two-line tone script: the controls get the line's values, the tone plays for
    // its duration, and afterwards Loop is as before and the window is enabled again.
    void toneScript()
    {
        QFETCH(bool, loop);
        RunnerFixture f;
        TfrmGenerator& w = *f.window;
        control<QCheckBox>(w, "chkLoop")->setChecked(loop);
        // Starts on the Sweep tab, so that the later check for Constant proves the tone line
        // switched the tab.
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Sweep"));
        const QString path = f.script("tone 440 2 0 50 100\r\nend\r\n");

        // The four variables start with values that the checks below refuse, so the test also
        // fails if the callback is never called.
        bool enabledWhilePlaying = true;
        bool dialogShown = false;
        bool loopWhilePlaying = true;
        QString label;
        // Called when the output starts, in the middle of the run. This is the moment to see the
        // disabled window, the open dialog and Loop switched off, because the run undoes all three
        // before it returns.
        f.onStart = [&](int) {
            enabledWhilePlaying = w.isEnabled();
            dialogShown = f.frmScript->isVisible();
            loopWhilePlaying = control<QCheckBox>(w, "chkLoop")->isChecked();
            label = f.frmScript->Label1->text();
        };
        // Blocks until the script has ended, so the checks that follow see the state left behind.
        QCOMPARE(f.runner->Runscript(path), ScriptRunEnd::Normal);

        QCOMPARE(f.starts, 1);
        QVERIFY(!enabledWhilePlaying);
        QVERIFY(dialogShown);
        QVERIFY(!loopWhilePlaying);
        QCOMPARE(label, QStringLiteral("Line 1: tone"));
        QCOMPARE(control<QTabWidget>(w, "SignalType")->currentWidget(),
                 control<QWidget>(w, "Constant"));
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("440"));
        QCOMPARE(control<QLineEdit>(w, "Duration")->text(), QStringLiteral("2"));
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("0"));
        QCOMPARE(control<QLineEdit>(w, "DutyCycle")->text(), QStringLiteral("50"));
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("100"));
        // Loop was off while the tone played, and must now be back at the value from the row.
        QCOMPARE(control<QCheckBox>(w, "chkLoop")->isChecked(), loop);
        QVERIFY(w.isEnabled());
        QVERIFY(!f.frmScript->isVisible());
        // The title and the label are not reset when the dialog hides; they keep the path and the
        // last line reached.
        QCOMPARE(f.frmScript->windowTitle(), path);
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 2: end"));
        QVERIFY(!w.ScriptStepBusy());
        QCOMPARE(f.messages->notices, QStringList());
        QCOMPARE(f.messages->errors, QStringList());

        const std::vector<std::int16_t> played = f.samples();
        // Two seconds at kRate samples a second, with one buffer of tolerance for the length.
        QVERIFY2(std::abs(int(played.size()) - 2 * kRate) <= kBufferFrames,
                 qPrintable(QString::number(played.size())));
        // The tolerance is 1 percent of the 440 Hz asked for.
        QVERIFY(std::abs(frequencyOf(played, 0, played.size()) - 440) < 4.4);
    }

    // A short tone line takes its duration, pulses, duty cycle and level from the line
    // before it.
    void fieldsKeptFromThePreviousLine()
    {
        RunnerFixture f;
        // The second line fills field 2 alone. Fields 3 to 6 still hold 3, 0, 50 and 80 from the
        // first line, so 440 Hz also plays for 3 seconds at level 80.
        QCOMPARE(f.runner->Runscript(f.script("tone 1000 3 0 50 80\ntone 440\nend\n")),
                 ScriptRunEnd::Normal);
        QCOMPARE(f.starts, 2);
        QCOMPARE(control<QLineEdit>(*f.window, "fEdit")->text(), QStringLiteral("440"));
        QCOMPARE(control<QLineEdit>(*f.window, "Duration")->text(), QStringLiteral("3"));
        QCOMPARE(control<QLineEdit>(*f.window, "Amplitude")->text(), QStringLiteral("80"));

        const std::vector<std::int16_t> played = f.samples();
        // Two tones of 3 seconds make 6 seconds. The tolerance is one buffer for each tone.
        QVERIFY2(std::abs(int(played.size()) - 6 * kRate) <= 2 * kBufferFrames,
                 qPrintable(QString::number(played.size())));
        // Both tones last equally long, so the change from 1000 to 440 Hz lies near the middle.
        // The checks leave out one buffer on either side of it, so that neither measurement mixes
        // the two tones.
        const std::size_t half = played.size() / 2;
        QVERIFY(std::abs(frequencyOf(played, 0, half - kBufferFrames) - 1000) < 10);
        QVERIFY(std::abs(frequencyOf(played, half + kBufferFrames, played.size()) - 440) < 4.4);
        // The same level 80 for both: well below full scale, and equal.
        const int first = peak(played, 0, half - kBufferFrames);
        // Measured over the second tone alone, to compare its level with that of the first within
        // 1 percent.
        const int second = peak(played, half + kBufferFrames, played.size());
        QVERIFY2(first < 32000 && std::abs(first - second) <= first / 100,
                 qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
    }

    // Two spaces after the command word give an empty field 2; every later value
    // lands one field further on.
    void twoSpacesShiftTheFields()
    {
        RunnerFixture f;
        TfrmGenerator& w = *f.window;
        QString fEditWhenStarted;
        f.onStart = [&](int) {
            fEditWhenStarted = control<QLineEdit>(w, "fEdit")->text();
            // The shifted fields make the duration 440 seconds, so Next has to cut the tone short.
            // The zero timer delays the click until the event loop runs again, after the start has
            // returned.
            QTimer::singleShot(0, f.frmScript->Next, &QPushButton::click);
        };
        // Split at single spaces, the line gives "tone", "", "440", "2", "0", "50", "100".
        // Frequency comes from field 2, duration from 3, pulses from 4, duty cycle from 5 and
        // amplitude from 6, so the 100 in field 7 reaches none of the tone's controls.
        QCOMPARE(f.runner->Runscript(f.script("tone  440 2 0 50 100\nend\n")),
                 ScriptRunEnd::Normal);
        QCOMPARE(f.starts, 1);
        // The empty frequency is replaced by the default when the tone starts.
        QCOMPARE(fEditWhenStarted, QStringLiteral("1000"));
        QCOMPARE(control<QLineEdit>(w, "Duration")->text(), QStringLiteral("440"));
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("2"));
        QCOMPARE(control<QLineEdit>(w, "DutyCycle")->text(), QStringLiteral("0"));
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("50"));
        // The shift has put 2 into Pulses, and with that count PulsedOn must be checked.
        QVERIFY(control<QCheckBox>(w, "PulsedOn")->isChecked());
    }

    // Each row gives the line number that the notice must name and how many tones start before it.
    void invalidCommand_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("starts");
        // Command words are case-sensitive: "Tone" is not "tone".
        QTest::newRow("capital letter") << QByteArray("Tone 440 2 0 50 100\nend\n") << 1 << 0;
        QTest::newRow("empty file") << QByteArray() << 1 << 0;
        QTest::newRow("no end line") << QByteArray("tone 440 1 0 50 100\r\n") << 2 << 1;
        QTest::newRow("blank line") << QByteArray("rem Varnel Generator Script for Version 1.42 "
                                                  "and 2\n\nend\n")
                                    << 2 << 0;
        QTest::newRow("more than nine fields")
            << QByteArray("rem a b c d e f g h i j k\nstop\n") << 2 << 0;
    }

    // An invalid line is reported as a notice and the run then cleans up: the dialog hides, the
    // window is enabled and Loop is on again. This differs from errorEndsTheRunAtOnce, where the
    // exception leaves the dialog up and the window disabled.
    void invalidCommand()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, line);
        QFETCH(int, starts);
        RunnerFixture f;
        QCOMPARE(f.runner->Runscript(f.script(script)), ScriptRunEnd::InvalidCommand);
        QCOMPARE(f.messages->notices, QStringList{invalidLine(line)});
        QCOMPARE(f.starts, starts);
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(f.window->isEnabled());
        QVERIFY(control<QCheckBox>(*f.window, "chkLoop")->isChecked());
    }

    // The lower bound is inclusive and the upper one exclusive. The upper bounds are wide, to
    // leave room for a slow machine, but still tell 0 seconds from 1.
    void delay_data()
    {
        QTest::addColumn<QByteArray>("seconds");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("belowMs");
        // One round of 100 ms for 0 seconds or less.
        QTest::newRow("0") << QByteArray("0") << 100 << 900;
        QTest::newRow("-5") << QByteArray("-5") << 100 << 900;
        QTest::newRow("1") << QByteArray("1") << 1000 << 3000;
        // The $ prefix marks a hexadecimal number, so this row must wait as long as the plain 1.
        QTest::newRow("hexadecimal 1") << QByteArray("$1") << 1000 << 3000;
    }

    void delay()
    {
        QFETCH(QByteArray, seconds);
        QFETCH(int, atLeastMs);
        QFETCH(int, belowMs);
        RunnerFixture f;
        bool busyDuringDelay = false;
        QTimer probe;
        // The probe can fire only if the delay keeps the event loop running. The || holds on to
        // the first true reading, so later ticks after the delay cannot clear it.
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { busyDuringDelay = busyDuringDelay || f.window->ScriptStepBusy(); });
        probe.start(10);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.runner->Runscript(f.script("delay " + seconds + "\nend\n")),
                 ScriptRunEnd::Normal);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= atLeastMs && elapsed < belowMs, qPrintable(QString::number(elapsed)));
        QVERIFY(busyDuringDelay);
        QVERIFY(!f.window->ScriptStepBusy());
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 2: end"));
        // A delay must not open the output.
        QCOMPARE(f.starts, 0);
    }

    // An error inside the run ends it at once: the dialog stays, the window stays
    // disabled and Loop keeps what the script gave it, until the user presses Cancel.
    void errorEndsTheRunAtOnce_data()
    {
        // When missing is true the script column is unused and the path names a file that is never
        // created.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("message");
        // This row plays a tone first, so Loop is off when the error strikes; in the other rows
        // nothing has touched Loop yet.
        QTest::newRow("delay abc") << QByteArray("tone 440 1 0 50 100\ndelay abc\nend\n") << false
                                   << QStringLiteral("'abc' is not a valid integer value");
        // With no number on the line and no earlier line to fill field 2, the field is empty and
        // the message quotes it as ''.
        QTest::newRow("delay empty") << QByteArray("delay\nend\n") << false
                                     << QStringLiteral("'' is not a valid integer value");
        QTest::newRow("missing file") << QByteArray() << true << QStringLiteral("Cannot open file");
    }

    void errorEndsTheRunAtOnce()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, missing);
        QFETCH(QString, message);
        RunnerFixture f;
        const QString path =
            missing ? f.dir.filePath(QStringLiteral("missing.vns")) : f.script(script);
        const bool toneFirst = script.startsWith("tone");
        // Stays empty if Runscript returns without throwing, and the message check then fails.
        QString thrown;
        try {
            f.runner->Runscript(path);
        } catch (const std::runtime_error& error) {
            thrown = QString::fromUtf8(error.what());
        }
        // Compares the beginning only, since the message for a missing file goes on with the path,
        // which is checked separately below.
        QVERIFY2(thrown.startsWith(message), qPrintable(thrown));
        QVERIFY(f.frmScript->isVisible());
        QVERIFY(!f.window->isEnabled());
        // Shows that Loop is not restored on this way out: after the tone it is still off, without
        // a tone it is still on.
        QCOMPARE(control<QCheckBox>(*f.window, "chkLoop")->isChecked(), !toneFirst);
        if (missing)
            QVERIFY(thrown.contains(QDir::toNativeSeparators(path)));

        // The run is already over, so here Cancel itself has to hide the dialog and enable the
        // window again.
        QTest::mouseClick(f.frmScript->Cancel, Qt::LeftButton);
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(f.window->isEnabled());
        QVERIFY(!f.window->ScriptStepBusy());
    }

    // Field 8 of a sweep line selects the logarithmic sweep, after the start, the end, duration,
    // pulses, duty cycle and amplitude in fields 2 to 7.
    void sweepFlag_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("logarithmic");
        QTest::newRow("1") << QByteArray("sweep 100 1000 1 0 50 100 1\nend\n") << true;
        QTest::newRow("0") << QByteArray("sweep 100 1000 1 0 50 100 0\nend\n") << false;
        // The field is compared as text, not as a number: "01" does not count as "1".
        QTest::newRow("01") << QByteArray("sweep 100 1000 1 0 50 100 01\nend\n") << false;
        // The comment's words go into the field store too. Its seven ones fill fields 2 to 8, the
        // sweep overwrites fields 2 to 7, and the 1 in field 8 remains.
        QTest::newRow("field 8 of an earlier line")
            << QByteArray("rem 1 1 1 1 1 1 1\nsweep 100 1000 1 0 50 100\nend\n") << true;
    }

    void sweepFlag()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, logarithmic);
        RunnerFixture f;
        TfrmGenerator& w = *f.window;
        // The box starts at the opposite of the expected state, as does whenStarted, so a run that
        // never writes the box fails the test.
        control<QCheckBox>(w, "Logarithmic")->setChecked(!logarithmic);
        bool whenStarted = !logarithmic;
        f.onStart = [&](int) { whenStarted = control<QCheckBox>(w, "Logarithmic")->isChecked(); };
        QCOMPARE(f.runner->Runscript(f.script(script)), ScriptRunEnd::Normal);
        QCOMPARE(f.starts, 1);
        QCOMPARE(whenStarted, logarithmic);
        QCOMPARE(control<QTabWidget>(w, "SignalType")->currentWidget(),
                 control<QWidget>(w, "Sweep"));
        QCOMPARE(control<QLineEdit>(w, "fInit")->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>(w, "fFinal")->text(), QStringLiteral("1000"));
        QCOMPARE(control<QLineEdit>(w, "Duration")->text(), QStringLiteral("1"));
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("100"));
    }

    // A repeat line starts again at line 1, numbered 1, with the field store as the
    // last pass left it; only Cancel ends the run.
    void repeatUntilCancel()
    {
        RunnerFixture f;
        TfrmGenerator& w = *f.window;
        // Checked beforehand, so the first pass has to clear it to give the expected false.
        control<QCheckBox>(w, "Logarithmic")->setChecked(true);
        QList<bool> logarithmic;
        QStringList labels;
        f.onStart = [&](int start) {
            logarithmic << control<QCheckBox>(w, "Logarithmic")->isChecked();
            labels << f.frmScript->Label1->text();
            // The third start cancels the run. The first two sweeps play their full second;
            // without the click the script would repeat for ever.
            if (start == 3)
                QTimer::singleShot(0, f.frmScript->Cancel, &QPushButton::click);
        };
        // The sweep fills fields 2 to 7 and leaves field 8 alone. The comment then sets field 8 to
        // 1, which the sweep of the next pass picks up.
        const QString path = f.script("sweep 100 1000 1 0 50 100\nrem 0 0 0 0 0 0 1\nrepeat\n");
        // A run that the user cancels also counts as Normal.
        QCOMPARE(f.runner->Runscript(path), ScriptRunEnd::Normal);
        QCOMPARE(f.starts, 3);
        // The first pass has no field 8 yet; later passes take the comment's.
        QCOMPARE(logarithmic, (QList<bool>{false, true, true}));
        QCOMPARE(labels, QStringList(3, QStringLiteral("Line 1: sweep")));
        // Cancel closes the output at once instead of letting the rest of the sweep play out.
        QCOMPARE(f.device->lastCloseAtOnce(), std::optional<bool>(true));
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(w.isEnabled());
        QVERIFY(control<QCheckBox>(w, "chkLoop")->isChecked());
    }

    // Next stops the sounding tone at once and goes on with the next line.
    void nextDuringATone()
    {
        RunnerFixture f;
        // Has no value until the second tone starts, so the comparison with true also fails if
        // that start never comes.
        std::optional<bool> firstStoppedAtOnce;
        f.onStart = [&](int start) {
            if (start == 1)
                QTimer::singleShot(0, f.frmScript->Next, &QPushButton::click);
            else
                firstStoppedAtOnce = f.device->lastCloseAtOnce();
        };
        QCOMPARE(
            f.runner->Runscript(f.script("tone 440 100 0 50 100\ntone 1000 1 0 50 100\nend\n")),
            ScriptRunEnd::Normal);
        QCOMPARE(f.starts, 2);
        QCOMPARE(firstStoppedAtOnce, std::optional<bool>(true));
        // The first tone alone would give 100 seconds of samples. Less than 10 seconds for both
        // tones proves that it was cut off.
        QVERIFY(f.samples().size() < std::size_t(10 * kRate));
        QCOMPARE(control<QLineEdit>(*f.window, "fEdit")->text(), QStringLiteral("1000"));
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 3: end"));
    }

    // Next ends a delay after the round in which it was pressed.
    void nextDuringADelay()
    {
        RunnerFixture f;
        // Armed before the run, since Runscript does not return until the script ends. The click
        // arrives through the event loop that the delay keeps running.
        QTimer::singleShot(250, f.frmScript->Next, &QPushButton::click);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.runner->Runscript(f.script("delay 100\nend\n")), ScriptRunEnd::Normal);
        const qint64 elapsed = clock.elapsed();
        // The upper limit of 2 seconds is far below the 100 seconds of the script, so passing it
        // means that Next ended the delay.
        QVERIFY2(elapsed >= 250 && elapsed < 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 2: end"));
        QVERIFY(!f.window->ScriptStepBusy());
    }

    // The button and the Esc key must end the run in the same way.
    void cancelDuringATone_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }

    void cancelDuringATone()
    {
        QFETCH(bool, escape);
        RunnerFixture f;
        f.onStart = [&](int) {
            // The dialog is the timer's context object, so the call is dropped if the dialog is
            // destroyed first. The zero delay lets the start finish before the run is cancelled.
            QTimer::singleShot(0, f.frmScript.get(), [&] {
                if (escape)
                    QTest::keyClick(f.frmScript.get(), Qt::Key_Escape);
                else
                    QTest::mouseClick(f.frmScript->Cancel, Qt::LeftButton);
            });
        };
        QCOMPARE(
            f.runner->Runscript(f.script("tone 440 100 0 50 100\ntone 1000 1 0 50 100\nend\n")),
            ScriptRunEnd::Normal);
        QCOMPARE(f.starts, 1);
        QVERIFY(!f.window->AudioOut1().Active());
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(f.window->isEnabled());
        QVERIFY(control<QCheckBox>(*f.window, "chkLoop")->isChecked());
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 1: tone"));
    }

    // The window reports a failed start, clears the flag and hides the dialog; the run
    // then ends normally.
    void failedStartEndsTheRun_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("openError");
        QTest::addColumn<QString>("reason");
        QTest::newRow("device error")
            << QByteArray("tone 440 1 0 50 100\nend\n") << QStringLiteral("Device unavailable")
            << QStringLiteral("Device unavailable");
        // Here the start fails because of the script itself: a sweep with duration 0 in field 4
        // leaves no buffer to play.
        QTest::newRow("duration 0") << QByteArray("sweep 100 1000 0 0 50 100 1\nend\n") << QString()
                                    << QStringLiteral("There must be at least one filled buffer");
    }

    void failedStartEndsTheRun()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, openError);
        QFETCH(QString, reason);
        RunnerFixture f;
        // Has to be set before the run, as the first line already opens the device.
        f.device->setOpenError(openError.toStdString());
        // The result tells a failed output apart from Normal and InvalidCommand, although the
        // dialog, the window and Loop are tidied up just as after a normal end.
        QCOMPARE(f.runner->Runscript(f.script(script)), ScriptRunEnd::OutputFailed);
        QCOMPARE(f.messages->notices, QStringList{kSoundcardErrorLead + reason});
        // The counter goes up for a start that succeeded, not for an attempt.
        QCOMPARE(f.starts, 0);
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(f.window->isEnabled());
        QVERIFY(control<QCheckBox>(*f.window, "chkLoop")->isChecked());
        QVERIFY(!f.window->ScriptStepBusy());
        QCOMPARE(f.frmScript->Label1->text(),
                 QStringLiteral("Line 1: ") + QString(script).section(' ', 0, 0));
    }

    // A line whose frequency the range check refuses is not played with the tone before
    // it: the run reports it in the error box and ends on that line, as after a failed
    // start, and a command-line run fails.
    void outOfRangeLineEndsTheRun_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        // The limits themselves are refused: the sweep row ends at exactly 11025 Hz and fails, as
        // does 30000 Hz here.
        QTest::newRow("tone") << QByteArray("tone 30000 1 0 50 100")
                              << "The frequency (30000 Hz) must be above 0 and below 11025 Hz, "
                                 "half the sample rate.";
        QTest::newRow("sweep") << QByteArray("sweep 100 11025 1 0 50 100 1")
                               << "The final frequency (11025 Hz) must be above 0 and below "
                                  "11025 Hz, half the sample rate.";
    }

    void outOfRangeLineEndsTheRun()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        RunnerFixture f;
        // The refused line stands between two good ones. The tone before it must still play, and
        // the one after it would raise the start count to 2 if the run went on.
        const QString path =
            f.script("tone 440 1 0 50 100\n" + line + "\ntone 1000 1 0 50 100\nend\n");
        QCOMPARE(runScriptFromCommandLine(*f.runner, *f.tallied, path), 1);
        // The message goes to the error box and not to the notices, which is where a failed start
        // is reported.
        QCOMPARE(f.messages->errors, QStringList{message});
        QVERIFY(f.messages->notices.isEmpty());
        QCOMPARE(f.starts, 1);
        QCOMPARE(f.device->openCount(), 1);
        QVERIFY(!f.window->AudioOut1().Active());
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(f.window->isEnabled());
        QVERIFY(!f.window->ScriptStepBusy());
        QCOMPARE(f.frmScript->Label1->text(),
                 QStringLiteral("Line 2: ") + QString(line).section(' ', 0, 0));
    }

    // A pass that neither sounds nor waits (a pause that returns at once included) is
    // followed by 100 ms in the event loop, instead of the next pass at once.
    void idlePassWaits()
    {
        RunnerFixture f;
        QElapsedTimer clock;
        QList<qint64> pauses;
        // Stands in for the user at the pause box. It returns at once, so the pause itself adds no
        // waiting time and the gaps measured come from the runner.
        f.messages->onPause = [&] {
            pauses << clock.elapsed();
            // The click is handled in the wait that follows the fourth pass, so there must be no
            // fifth pause.
            if (pauses.size() == 4)
                QTimer::singleShot(0, f.frmScript->Cancel, &QPushButton::click);
        };
        clock.start();
        QCOMPARE(f.runner->Runscript(f.script("rem\npause \nrepeat\n")), ScriptRunEnd::Normal);
        QCOMPARE(pauses.size(), 4);
        // Starts at 1 because each step compares a pass with the one before it. The limit is 90 ms
        // rather than 100, to allow for timers that fire a little early.
        for (qsizetype pass = 1; pass < pauses.size(); ++pass)
            QVERIFY2(pauses[pass] - pauses[pass - 1] >= 90,
                     qPrintable(QStringLiteral("pass %1 after %2 ms")
                                    .arg(pass)
                                    .arg(pauses[pass] - pauses[pass - 1])));
        QVERIFY(f.window->isEnabled());
    }

    // The command-line mode fails when the run showed an error or a notice, also one
    // it played on from; a pause is no fault.
    void commandLineStatus_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("starts");
        // The pause box is shown, but the status stays 0.
        QTest::newRow("clean") << QByteArray("tone 440 1 0 50 100\npause \nend\n") << 0 << 1;
        // The level 50.5 is reported, yet both tones play. The status must remember the fault
        // although the run goes on to its end.
        QTest::newRow("level not whole")
            << QByteArray("tone 440 1 0 50 50.5\ntone 440 1 0 50 100\nend\n") << 1 << 2;
        QTest::newRow("invalid command") << QByteArray("tone 440 1 0 50 100\nbeep\n") << 1 << 1;
        // The second line is 1048577 bytes long, one more than 1024 * 1024. The run must fail on
        // it, not read on to the end line.
        QTest::newRow("line too long")
            << (QByteArray("rem\n") + QByteArray(1024 * 1024 + 1, 'x') + "\nend\n") << 1 << 0;
    }

    void commandLineStatus()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(int, starts);
        RunnerFixture f;
        QCOMPARE(runScriptFromCommandLine(*f.runner, *f.tallied, f.script(script)), status);
        QCOMPARE(f.starts, starts);
        // The tally that watches the messages must agree with the exit status: a fault shown
        // exactly when the status is not 0.
        QCOMPARE(f.tallied->faultShown(), status != 0);
    }

    // A device lost while a tone plays ends the run as a failed start does: the window
    // reports it, and the script's next line is not played.
    void deviceLostWhilePlayingEndsTheRun()
    {
        RunnerFixture f;
        // The device opens normally and breaks after 4096 frames, early in the 5-second tone, so
        // the failure comes from playing and not from starting.
        f.device->failAfterFrames(4096, "Device unavailable (the server went away)");
        QCOMPARE(f.runner->Runscript(f.script("tone 440 5 0 50 100\ntone 1000 1 0 50 100\nend\n")),
                 ScriptRunEnd::OutputFailed);
        QCOMPARE(f.messages->notices,
                 QStringList{kSoundcardErrorLead +
                             QStringLiteral("Device unavailable (the server went away)")});
        // The count is 1 here, while a failed start gives 0; the second tone would make it 2.
        QCOMPARE(f.starts, 1);
        QVERIFY(!f.frmScript->isVisible());
        QVERIFY(f.window->isEnabled());
        QVERIFY(!f.window->ScriptStepBusy());
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 1: tone"));
    }

    void pauseWaitsForTheBox()
    {
        RunnerFixture f;
        bool dialogShownDuringPause = false;
        f.messages->onPause = [&] { dialogShownDuringPause = f.frmScript->isVisible(); };
        QCOMPARE(f.runner->Runscript(f.script("pause \nend\n")), ScriptRunEnd::Normal);
        QCOMPARE(f.messages->pauses,
                 QStringList{QStringLiteral("Pause in script. Please press OK to continue")});
        QVERIFY(dialogShownDuringPause);
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 2: end"));
    }

    // File > Run Tone Script stops a playing tone before it asks for the file, and
    // runs the chosen one; choosing none runs nothing.
    void runFromTheMenu()
    {
        RunnerFixture f;
        TfrmGenerator& w = *f.window;
        control<QPushButton>(w, "OnButton")->click(); // Loop is on: plays until stopped
        QVERIFY(w.AudioOut1().Active());
        f.chosenFile = f.script("rem\nend\n");
        control<QAction>(w, "RunScript1")->trigger();
        // The fixture notes whether the output was still active when the file was asked for;
        // stopping the tone after that would be too late.
        QVERIFY(!f.chooserSawActiveOutput);
        QCOMPARE(f.frmScript->windowTitle(), f.chosenFile);
        QCOMPARE(f.frmScript->Label1->text(), QStringLiteral("Line 2: end"));
        QVERIFY(w.isEnabled());

        // A fresh fixture with no file chosen stands for a user who leaves the file dialog without
        // a choice.
        RunnerFixture none;
        control<QAction>(*none.window, "RunScript1")->trigger();
        QCOMPARE(none.frmScript->windowTitle(), QStringLiteral("PLM Script"));
        QCOMPARE(none.frmScript->Label1->text(), QString());
    }

    // From the menu an error that ends the run goes to the standard error box, and the
    // generator goes on with the dialog up until Cancel.
    void errorFromTheMenu()
    {
        RunnerFixture f;
        // A leading digit is not enough: the whole field has to be a number.
        f.chosenFile = f.script("delay 1x\nend\n");
        control<QAction>(*f.window, "RunScript1")->trigger();
        // Runscript lets this error out as an exception, as errorEndsTheRunAtOnce shows. The menu
        // command has to catch it and pass its text to the error box.
        QCOMPARE(f.messages->errors,
                 QStringList{QStringLiteral("'1x' is not a valid integer value")});
        QVERIFY(f.frmScript->isVisible());
        QVERIFY(!f.window->isEnabled());
        f.frmScript->Cancel->click();
        QVERIFY(f.window->isEnabled());
    }

    void openScriptEditor_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("expected");
        QTest::addRow("beside the generator") << true << false << QStringLiteral("beside");
        QTest::addRow("beside wins over PATH") << true << true << QStringLiteral("beside");
        QTest::addRow("on PATH only") << false << true << QStringLiteral("path");
        // With no editor in either place, the start is still tried with the path beside the
        // generator.
        QTest::addRow("nowhere") << false << false << QStringLiteral("beside");
    }

    // The editor is started from the generator's own folder, else from PATH (installed
    // apart, or a generator run from a build tree).
    void openScriptEditor()
    {
        QFETCH(bool, beside);
        QFETCH(bool, onPath);
        QFETCH(QString, expected);
        const QString besidePath = QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QStringLiteral("Varnel_Quillpad"));
        // Checked first, because the test writes to this path and deletes it at the end; an editor
        // already there would be lost.
        QVERIFY(!QFileInfo::exists(besidePath));
        // Writes a small file with the owner's execute right, so that it can pass for a program. A
        // QVERIFY that fails in here leaves the lambda alone, but the failure is still recorded
        // for the test.
        const auto makeProgram = [](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        };
        // Set up before the file is written, so the file is also removed when a later check
        // returns early. Otherwise the next row would fail its first check.
        const auto removeBeside = qScopeGuard([&] { QFile::remove(besidePath); });
        if (beside)
            makeProgram(besidePath);
        QTemporaryDir pathFolder;
        QVERIFY(pathFolder.isValid());
        const QString pathProgram = pathFolder.filePath(QStringLiteral("Varnel_Quillpad"));
        if (onPath)
            makeProgram(pathProgram);
        const QByteArray keptPath = qgetenv("PATH");
        // Puts PATH back on every way out of the test, since the environment is shared with the
        // tests that follow.
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", keptPath); });
        // PATH holds the temporary folder alone, so an editor installed on the machine cannot
        // change the result.
        qputenv("PATH", QFile::encodeName(pathFolder.path()));

        RunnerFixture f;
        control<QAction>(*f.window, "OpenQuillpad1")->trigger();
        // The fixture's platform records the path it is asked to start, so these rows can check
        // the choice without launching anything.
        QCOMPARE(f.platform->started,
                 QStringList{expected == u"beside" ? besidePath : pathProgram});
        // The rows with a program stop here, so that the real platform below does not start one.
        if (beside || onPath)
            return;

        // The real start, with no editor anywhere: nothing is reported.
        ScriptRunner real(*f.window, *f.frmScript, *f.messages,
                          std::make_unique<QtScriptRunnerPlatform>());
        real.OpenQuillpad1Click();
        QCOMPARE(f.messages->errors, QStringList());
        QCOMPARE(f.messages->notices, QStringList());
    }

    // The window manager's close box still reaches the main window that a run holds
    // disabled. The request is refused, so the program never runs on without a window;
    // once the run is over, closing ends the application's event loop. Last, since it
    // runs that loop to its end.
    void closeDuringARunIsRefused()
    {
        RunnerFixture f;
        TfrmGenerator& w = *f.window;
        f.chosenFile = f.script("tone 440 100 0 50 100\nend\n");
        w.show();
        // Both flags start at the value that fails, in case the callback never runs.
        bool closedDuringRun = true;
        bool visibleDuringRun = false;
        f.onStart = [&](int) {
            // Tries to close the window in the middle of the tone, then presses Cancel; otherwise
            // the run would hold the test for 100 seconds.
            QTimer::singleShot(0, f.frmScript.get(), [&] {
                closedDuringRun = w.close();
                visibleDuringRun = w.isVisible() && f.frmScript->isVisible();
                f.frmScript->Cancel->click();
            });
        };
        bool closedAfterRun = false;
        // The whole run takes place inside exec(). The trigger returns when the script is over,
        // and the second close then has to succeed.
        QTimer::singleShot(0, &w, [&] {
            control<QAction>(w, "RunScript1")->trigger();
            closedAfterRun = w.close();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If closing the window does not end the loop within 10 seconds, the loop exits with 2, so
        // the comparison with 0 fails and the test does not hang.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        watchdog.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!closedDuringRun);
        QVERIFY(visibleDuringRun);
        QVERIFY(closedAfterRun);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.starts, 1);
    }
};

// QTEST_MAIN supplies main() with the application object that the widgets need. The class has
// Q_OBJECT in a .cpp file, so the generated moc file must be included after it.
QTEST_MAIN(TestScriptRunner)
#include "test_scriptrunner.moc"
