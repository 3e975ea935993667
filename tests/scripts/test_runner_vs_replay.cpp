// The generator's script runner against the replay that the renderer and the timeline
// play scripts with: each script runs through the real window and runner into the
// virtual device, and through the replay, line by line. At every start of a tone or
// sweep (the output's first fill, refused or not) the window's engine state and fields
// must be what the replay holds, after the same messages; the run must end with the same
// messages and error, and, when it ends normally, the same state. A command or a field
// rule taught to one and not the other fails here.

#include "tests/mocks/soundcarderror.h"
#include "tests/scripts/runnerfixture.h"
#include "tests/shell/controls.h"

#include "generator/engine/firstfill.h"
#include "generator/engine/shaping.h"
#include "scriptformat/conversion.h"
#include "scriptplay/replay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

using varnel::engine::EngineState;
using varnel::replay::LineEnd;
using varnel::replay::LinePlay;
using varnel::replay::ScriptedWindow;
using varnel::replay::WindowSettings;
using varnel::script::GeneratorScriptCursor;
using varnel::script::ScriptCommand;
using varnel::script::TextLineReader;

namespace {

// The output settings of a case, as the window's stored settings and as the replay's.
struct Output {
    int fs = 1;         // index of the bandwidth list: 0 is 5512.5, 1 is 11025
    int buffers = 0;    // index of the buffer count list: 0 is 2
    int bufferSize = 0; // index of the buffer size list: 0 is 4096
    int soundQ = 1;     // 0 is 8 bits, 1 is 16
    int channels = 0;   // OutputChannels
    bool exact = false;
    bool offset = false;

    QByteArray settingsFile() const
    {
        return "[General]\nFs=" + QByteArray::number(fs) +
               "\nBuffers=" + QByteArray::number(buffers) +
               "\nBufferSize=" + QByteArray::number(bufferSize) +
               "\nSoundQ=" + QByteArray::number(soundQ) +
               "\nChannels=" + QByteArray::number(channels) +
               "\nExactLength=" + (exact ? "1" : "0") + "\nPositiveOffset=" + (offset ? "1" : "0") +
               "\nWaveForm=0\nFlashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\n";
    }

    WindowSettings replay() const
    {
        WindowSettings settings;
        settings.bandwidth = std::string(varnel::engine::kBandwidthTexts[fs]);
        settings.positiveOffset = offset;
        settings.bufferFrames = varnel::engine::outputBufferFrames(
            varnel::engine::kBufferSizes[bufferSize], varnel::engine::kResolutions[soundQ],
            varnel::engine::channelCount(varnel::engine::OutputChannels(channels)));
        settings.numBuffers = varnel::engine::kBufferCounts[buffers];
        settings.exactLength = exact;
        return settings;
    }
};

// The window's fields and check marks, as the replay holds them.
struct Fields {
    QString fEdit, fInit, fFinal, duration, pulses, dutyCycle, amplitude;
    bool pulsedOn = false, logarithmic = false, sweepPage = false;
};

Fields windowFields(const varnel::shell::TfrmGenerator& window)
{
    const auto text = [&window](const char* name) {
        return control<QLineEdit>(window, name)->text();
    };
    const auto* signalType = control<QTabWidget>(window, "SignalType");
    return {text("fEdit"),
            text("fInit"),
            text("fFinal"),
            text("Duration"),
            text("Pulses"),
            text("DutyCycle"),
            text("Amplitude"),
            control<QCheckBox>(window, "PulsedOn")->isChecked(),
            control<QCheckBox>(window, "Logarithmic")->isChecked(),
            signalType->currentWidget() == control<QWidget>(window, "Sweep")};
}

Fields replayFields(const ScriptedWindow& window)
{
    const varnel::engine::SignalTexts& texts = window.texts();
    const auto text = [](const std::string& field) { return QString::fromStdString(field); };
    return {text(texts.frequency),
            text(texts.initialFrequency),
            text(texts.finalFrequency),
            text(texts.duration),
            text(texts.pulses),
            text(texts.dutyCycle),
            text(window.amplitudeText()),
            texts.pulsed,
            texts.logarithmic,
            texts.sweep};
}

// Every value a line derives, exactly (floating point in hexadecimal); not the phase, the
// sample counter and the last sample, which the output's fills move.
QString describe(const EngineState& state, const Fields& fields)
{
    char values[512];
    std::snprintf(values, sizeof values,
                  "rate %d, pulses %d, duty %a, samples %d, ratio %a, increment %a, factor %a, "
                  "addend %a, level %a, offset %d",
                  state.SampleRate, state.PulsesPerSecond, double(state.DutyFraction),
                  state.SamplesPerTone, double(state.InitialFreqRatio), state.PhaseIncrement,
                  double(state.SweepFactor), double(state.SweepAddend), double(state.LevelFactor),
                  int(state.OffsetEnabled));
    return QString::fromLatin1(values) +
           QStringLiteral("; fields '%1' '%2' '%3' '%4' '%5' '%6' '%7', pulsed %8, log %9, %10")
               .arg(fields.fEdit, fields.fInit, fields.fFinal, fields.duration, fields.pulses,
                    fields.dutyCycle, fields.amplitude)
               .arg(int(fields.pulsedOn))
               .arg(int(fields.logarithmic))
               .arg(fields.sweepPage ? QStringLiteral("sweep page") : QStringLiteral("tone page"));
}

// What a run showed, in order: each start with the messages before it, then the messages
// of the whole run, the error that ended it and, after a normal end, the state it left
// (each script starts with a tone or sweep line: before it the state is the window's own).
struct Run {
    QStringList starts;
    QStringList errors;
    QStringList notices;
    int pauses = 0;
    QString thrown;
    QString end;
};

QString startLine(const Run& run, const QString& state)
{
    return QStringLiteral("after %1 errors, %2 notices, %3 pauses: %4")
        .arg(run.errors.size())
        .arg(run.notices.size())
        .arg(run.pauses)
        .arg(state);
}

// The script through the window, runner and output; Cancel after `cancelAfter` starts
// (0: never).
Run runnerRun(const QByteArray& script, const Output& output, int cancelAfter)
{
    RunnerFixture f(output.settingsFile());
    // The replay starts from the fields as choosing the bandwidth leaves them; a remembered
    // bandwidth is selected in code, which lowers nothing, so it is chosen here as the user
    // chooses it.
    auto* bandwidth = control<QComboBox>(*f.window, "FSList");
    emit bandwidth->activated(bandwidth->currentIndex());
    Run run;
    // The first fill after a start sees the state the start derived.
    varnel::audio::TAudioOut& out = f.window->AudioOut1();
    const auto windowFill = out.OnFillBuffer;
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        if (f.window->engine().SampleCounter == 0) {
            run.errors = f.messages->errors;
            run.notices = f.messages->notices;
            run.pauses = int(f.messages->pauses.size());
            run.starts << startLine(run, describe(f.window->engine(), windowFields(*f.window)));
        }
        return windowFill(buffer, size);
    };
    f.onStart = [&](int starts) {
        if (starts == cancelAfter)
            QTimer::singleShot(0, f.frmScript->Cancel, &QPushButton::click);
    };
    try {
        f.runner->Runscript(f.script(script));
        // Restoring Loop derives the state once more from the fields the run left.
        run.end = describe(f.window->engine(), windowFields(*f.window));
    } catch (const std::exception& error) {
        run.thrown = QString::fromStdString(error.what());
    }
    run.errors = f.messages->errors;
    run.notices = f.messages->notices;
    run.pauses = int(f.messages->pauses.size());
    return run;
}

// The same script through the replay, with the runner's messages for what it reports.
Run replayRun(const QByteArray& script, const Output& output, int cancelAfter)
{
    ScriptedWindow window(output.replay());
    GeneratorScriptCursor cursor{TextLineReader(script.toStdString())};
    Run run;
    int started = 0;
    for (;;) {
        const varnel::script::ScriptStep step = cursor.nextLine();
        const LinePlay line = window.play(step);
        if (step.command == ScriptCommand::Pause)
            ++run.pauses;
        if (line.shownError)
            run.errors << QString::fromStdString(*line.shownError);
        if (line.tone) {
            run.starts << startLine(run, describe(window.state(), replayFields(window)));
            if (!line.tone->refused && ++started == cancelAfter)
                break;
        }
        const QString message = QString::fromStdString(line.endMessage);
        if (line.end == LineEnd::EndLine && step.command == ScriptCommand::Repeat &&
            cancelAfter > 0)
            continue;
        if (line.end == LineEnd::InvalidCommand)
            run.notices << message;
        else if (line.end == LineEnd::OutputRefused)
            run.notices << varnel::testing::kSoundcardErrorLead +
                               QStringLiteral("There must be at least one filled buffer");
        else if (line.end == LineEnd::FrequencyOutOfBand)
            run.errors << message;
        else if (line.end == LineEnd::DelayNotWhole)
            run.thrown = message;
        if (line.end != LineEnd::None)
            break;
    }
    if (run.thrown.isEmpty())
        run.end = describe(window.state(), replayFields(window));
    return run;
}

} // namespace

class TestRunnerVsReplay : public QObject {
    Q_OBJECT

private slots:
    void sameStatePerLine_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("fs");
        QTest::addColumn<int>("soundQ");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("offset");
        QTest::addColumn<int>("cancelAfter");
        const auto row = [](const char* name, const QByteArray& script, int fs = 1, int soundQ = 1,
                            int bufferSize = 0, int channels = 0, bool exact = false,
                            bool offset = false, int cancelAfter = 0) {
            QTest::newRow(name) << script << fs << soundQ << bufferSize << channels << exact
                                << offset << cancelAfter;
        };
        row("every command", "tone 440 1 0 50 100\nsweep 100 3000 1 4 30 90 1\npause \nrem 1 2 3\n"
                             "delay 0\ndelay -2\ntone 300 1\nend\ntone 500 1\n");
        row("frequency texts", "tone abc 1 0 50 80\ntone 1,5e3 1\ntone  1\n"
                               "sweep x 2.5e2 1 0 50 80 1\nsweep 1.000,5 300 1\nend\n");
        row("level texts", "tone 440 1 0 50 150\ntone 440 1 0 50 -5\ntone 440 1 0 50 50.5\n"
                           "tone 440 1 0 50 1e1\ntone 440 1 0 50 abc\ntone 440 1 0 50 70\n"
                           "tone 440 1 0 50  x\nend\n");
        // A text the field already holds changes nothing, and shows its error no second time.
        row("a level text written twice", "tone 440 1 0 50 50.5\ntone 440 1 0 50 50.5\nend\n");
        row("pulses and duty", "tone 440 1 5 20 80\ntone 440 1 0 20 80\ntone 440 1 -3 20 80\n"
                               "tone 440 1 abc 12.5% 80\ntone 440 1 $10 1e1 80\n"
                               "sweep 100 1000 1 50000 75 80 1\nend\n");
        row("durations", "tone 440 1.5 0 50 80\ntone 440 $2 0 50 80\nsweep 100 200 1 0 50 80\n"
                         "end\n");
        row("sweep flags", "sweep 100 1000 1 0 50 80 1\nsweep 100 1000 1 0 50 80 01\n"
                           "sweep 1000 100 1 0 50 80 1\nsweep 100 1000 1 0 50 80  \nend\n");
        row("short lines keep the fields", "sweep 200 2 1 3 40 70 1\ntone 880\nsweep 300\n"
                                           "tone 500 1 0 50  x\nend\n");
        row("lowered to the narrowest band",
            "tone 440 1 0 50 80\nsweep 100 5000 1 0 50 80 1\n"
            "end\n",
            0);
        row("final frequency of the narrowest band",
            "tone 440 1 0 50 80\nsweep 100 8000 1 0 50 80 1\nend\n", 0);
        row("frequency outside the band", "tone 440 1 0 50 80\ntone 12000 1 0 50 80\nend\n");
        row("outside the band on the first line", "sweep 100 12000 1 0 50 80 1\nend\n");
        row("frequency 0", "tone 440 1 0 50 80\ntone 0 1\nend\n");
        row("duration 0", "tone 440 1 0 50 80\ntone 440 0\nend\n");
        row("negative duration", "sweep 100 900 -1 0 50 80 1\nend\n");
        row("invalid command", "tone 440 1 0 50 80\nTone 440 1\nend\n");
        row("missing end", "tone 440 1 0 50 80\n");
        row("delay no whole number", "tone 440 1 0 50 80\ndelay 1x\nend\n");
        row("repeat",
            "sweep 100 1000 1 0 50 100 1\nrem 0 0 0 0 0 0 1\ntone 600 1 3 40 90\n"
            "repeat\n",
            1, 1, 0, 0, false, false, 5);
        row("8 bits, exact length, offset, both channels",
            "tone 440 1 5 20 80\nsweep 100 1000 1 0 50 60 1\nend\n", 2, 0, 2, 1, true, true);
        row("no longer than one buffer", "tone 440 1 0 50 80\nend\n", 1, 1, 4, 3);
        row("exact length plays a tone shorter than one buffer",
            "tone 440 1 0 50 80\nsweep 100 1000 1 0 50 80 1\nend\n", 1, 1, 4, 3, true);
    }

    void sameStatePerLine()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, fs);
        QFETCH(int, soundQ);
        QFETCH(int, bufferSize);
        QFETCH(int, channels);
        QFETCH(bool, exact);
        QFETCH(bool, offset);
        QFETCH(int, cancelAfter);
        const Output output{fs, 0, bufferSize, soundQ, channels, exact, offset};

        const Run runner = runnerRun(script, output, cancelAfter);
        const Run replay = replayRun(script, output, cancelAfter);
        QVERIFY(!runner.starts.isEmpty() || !runner.errors.isEmpty());
        QCOMPARE(replay.starts, runner.starts);
        QCOMPARE(replay.errors, runner.errors);
        QCOMPARE(replay.notices, runner.notices);
        QCOMPARE(replay.pauses, runner.pauses);
        QCOMPARE(replay.thrown, runner.thrown);
        QCOMPARE(replay.end, runner.end);
    }

    // A delay waits as many rounds of 100 ms as the replay says, or ends the run after
    // the first with the same error.
    void delayRounds_data()
    {
        QTest::addColumn<QByteArray>("seconds");
        QTest::newRow("0") << QByteArray("0");
        QTest::newRow("-5") << QByteArray("-5");
        QTest::newRow("1") << QByteArray("1");
        QTest::newRow("1x") << QByteArray("1x");
        QTest::newRow("empty") << QByteArray();
    }

    void delayRounds()
    {
        QFETCH(QByteArray, seconds);
        const QByteArray script = "delay " + seconds + "\nend\n";
        ScriptedWindow window{WindowSettings{}};
        GeneratorScriptCursor cursor{TextLineReader(script.toStdString())};
        const LinePlay line = window.play(cursor.nextLine());
        QVERIFY(line.delay);

        RunnerFixture f;
        QString thrown;
        QElapsedTimer clock;
        clock.start();
        try {
            f.runner->Runscript(f.script(script));
        } catch (const varnel::script::ConversionError& error) {
            thrown = QString::fromStdString(error.what());
        }
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(thrown, QString::fromStdString(line.endMessage));
        QCOMPARE(line.end == LineEnd::DelayNotWhole, !thrown.isEmpty());
        // Rounds end late on a loaded machine, never early; not as late as ten rounds.
        const qint64 expected = line.delay->rounds * 100;
        QVERIFY2(
            elapsed >= expected && elapsed < expected + 800,
            qPrintable(QStringLiteral("%1 ms for %2 rounds").arg(elapsed).arg(line.delay->rounds)));
    }
};

QTEST_MAIN(TestRunnerVsReplay)
#include "test_runner_vs_replay.moc"
