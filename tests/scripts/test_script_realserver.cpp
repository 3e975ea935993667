// End to end: the generator in command-line mode plays a two-tone script into a real
// sound server (a private PulseAudio with a null sink, started by with-pulse-server.sh)
// and ends by itself. The sink's monitor is recorded, and the recording must hold the
// two tones in the script's order, each with its frequency and its duration to within
// one output buffer.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <sndfile.h>

namespace {

constexpr int kRecordRate = 44100;
constexpr int kWindow = kRecordRate / 100; // 10 ms

// The generator's settings when none are stored: 22050 samples per second and buffers
// of 16384 bytes, 8192 samples of 16 bits.
constexpr double kBufferSeconds = 8192.0 / 22050.0;

struct Segment {
    std::size_t start = 0;
    std::size_t end = 0;
    double seconds() const { return double(end - start) / kRecordRate; }
};

// Runs of 10 ms windows whose level, without their mean, is above a tenth of full
// scale. A held sample after a tone is a constant and does not count.
std::vector<Segment> soundingSegments(const std::vector<std::int16_t>& signal)
{
    std::vector<Segment> segments;
    bool inside = false;
    for (std::size_t at = 0; at + kWindow <= signal.size(); at += kWindow) {
        double mean = 0;
        for (std::size_t i = at; i < at + kWindow; ++i)
            mean += signal[i];
        mean /= kWindow;
        double energy = 0;
        for (std::size_t i = at; i < at + kWindow; ++i)
            energy += (signal[i] - mean) * (signal[i] - mean);
        const bool sounding = std::sqrt(energy / kWindow) > 3276.7;
        if (sounding && !inside)
            segments.push_back({at, at + kWindow});
        else if (sounding)
            segments.back().end = at + kWindow;
        inside = sounding;
    }
    return segments;
}

// Upward zero crossings, each counted only after the signal has been well below zero:
// a resampled square wave (PipeWire resamples twice on the way to the recorder) rings
// around its edges and would otherwise cross several times.
double frequencyOf(const std::vector<std::int16_t>& signal, const Segment& segment)
{
    constexpr int kArmLevel = -3276;
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    bool armed = false;
    for (std::size_t i = segment.start + 1; i < segment.end; ++i) {
        armed = armed || signal[i] < kArmLevel;
        if (armed && signal[i - 1] < 0 && signal[i] >= 0) {
            armed = false;
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(kRecordRate) / double(last - first) : 0.0;
}

// Writes `bytes` into a new file at `path`.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The generator's stored settings: all nine keys (or none is read), as they are by
// default but for `changed`.
QByteArray storedSettings(const std::vector<std::pair<const char*, int>>& changed)
{
    std::vector<std::pair<const char*, int>> keys = {{"Fs", 1},
                                                     {"Buffers", 2},
                                                     {"BufferSize", 2},
                                                     {"SoundQ", 1},
                                                     {"WaveForm", 0},
                                                     {"Flashscreenwhenfinished", 0},
                                                     {"DisableScreensaver", 0},
                                                     {"FreqSlider1", 0},
                                                     {"PositiveOffset", 0}};
    for (const auto& [key, value] : changed) {
        const auto known = std::find_if(keys.begin(), keys.end(), [&](const auto& entry) {
            return std::strcmp(entry.first, key) == 0;
        });
        if (known != keys.end())
            known->second = value;
        else
            keys.emplace_back(key, value);
    }
    QByteArray text = "[General]\n";
    for (const auto& [key, value] : keys)
        text += QByteArray(key) + '=' + QByteArray::number(value) + '\n';
    return text;
}

// Where sound is, in seconds.
struct Span {
    double start = 0;
    double end = 0;
    double seconds() const { return end - start; }
};

// The runs of sound in a recording, a run being samples above `threshold` with no pause
// of 5 ms or more, in seconds, each with its peak.
struct SoundRun {
    Span span;
    int peak = 0;
};

std::vector<SoundRun> soundRuns(const std::vector<std::int16_t>& signal, int rate, int threshold)
{
    std::vector<SoundRun> runs;
    const std::size_t bridge = std::size_t(rate) / 200;
    std::size_t last = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const int magnitude = std::abs(int(signal[i]));
        if (magnitude <= threshold)
            continue;
        if (runs.empty() || i - last >= bridge)
            runs.push_back({{double(i) / rate, 0}, 0});
        runs.back().span.end = double(i + 1) / rate;
        runs.back().peak = std::max(runs.back().peak, magnitude);
        last = i;
    }
    return runs;
}

// A line of the timeline that sounds: where the as-played rendering has it, and its
// level.
struct TimelineLine {
    int line = 0;
    double start = 0;
    double heard = 0;
    double levelDb = 0;
};

struct Timeline {
    std::vector<TimelineLine> sounding;
    double total = 0;
    int starts = 0;
};

// Varnel_Render's timeline of `script` as CSV, its tone and sweep lines.
Timeline readTimeline(const QString& script, const QStringList& options)
{
    QProcess render;
    render.start(QStringLiteral(VARNEL_RENDER),
                 QStringList{QStringLiteral("--timeline"), QStringLiteral("--csv")} + options +
                     QStringList{script});
    Timeline timeline;
    if (!render.waitForFinished(30000))
        return timeline;
    const QList<QByteArray> lines = render.readAllStandardOutput().split('\n');
    for (const QByteArray& text : lines.mid(1)) {
        const QList<QByteArray> cells = text.split(',');
        if (cells.size() < 13)
            continue;
        const double start = cells[2].toDouble();
        const double heard = cells[11].toDouble();
        timeline.total = std::max(timeline.total, start + heard);
        if (cells[1] == "tone" || cells[1] == "sweep") {
            timeline.sounding.push_back({cells[0].toInt(), start, heard, cells[7].toDouble()});
            ++timeline.starts;
        }
    }
    return timeline;
}

// The samples of a sound file as 16-bit values, and its rate.
std::vector<std::int16_t> readSound(const QString& path, int& rate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<std::int16_t> samples(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    return samples;
}

// An amplitude of 16-bit samples at `db` below full scale.
int amplitudeAt(double db)
{
    return int(32767 * std::pow(10.0, db / 20));
}

// The environment of the tools that talk to the sound server, which the program under
// test may not see.
QProcessEnvironment serverToolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("VARNEL_RECORD_SERVER")))
        environment.insert(QStringLiteral("PULSE_SERVER"),
                           environment.value(QStringLiteral("VARNEL_RECORD_SERVER")));
    return environment;
}

// Waits until the PulseAudio side of the sound server plays a stream; false after
// `timeoutMs` (after one look for 0).
bool waitForPlayback(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QProcess pactl;
        pactl.setProcessEnvironment(serverToolEnvironment());
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                              QStringLiteral("sink-inputs")});
        if (pactl.waitForFinished(5000) && !pactl.readAllStandardOutput().trimmed().isEmpty())
            return true;
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

} // namespace

class TestScriptRealServer : public QObject {
    Q_OBJECT

private slots:
    // Also with "Flash screen when finished" on: without a display nobody sees a flash,
    // so none holds the next tone back (a flash lasts 1.2 s), and stderr stays empty.
    void twoTonesInOrder_data()
    {
        QTest::addColumn<bool>("flashOption");
        QTest::addRow("flash option off") << false;
        QTest::addRow("flash option on") << true;
    }

    void twoTonesInOrder()
    {
        QFETCH(bool, flashOption);
        // A tone cut in two by a silent gap is a dropout. One our output counted fails at
        // once; one it did not (the server, or a loaded machine that starved it) gets one
        // more try, and the failure says which it was.
        for (int attempt = 1;; ++attempt) {
            const Run run = playTwoTones(flashOption);
            if (QTest::currentTestFailed())
                return;
            // Each tone's end reports its count, or nothing here would be ours.
            QCOMPARE(run.toneEnds, 2);
            const std::vector<Segment>& heard = run.heard;
            if (heard.size() > 2) {
                QVERIFY2(run.underruns == 0,
                         qPrintable(QString("our output underran %1 times: %2 sounds heard")
                                        .arg(run.underruns)
                                        .arg(heard.size())));
                if (attempt == 1) {
                    std::printf("a tone was cut by a gap our output did not count; once more\n");
                    continue;
                }
                QFAIL(qPrintable(QString("a tone was cut by a gap on both tries, %1 sounds "
                                         "heard; our output counted no underrun")
                                     .arg(heard.size())));
            }
            QCOMPARE(heard.size(), std::size_t(2));
            const double gap = double(heard[1].start - heard[0].end) / kRecordRate;
            QVERIFY2(gap < 1.0, qPrintable(QString::number(gap)));
            const double expected[2][2] = {{440, 2}, {1000, 1}};
            for (int i = 0; i < 2; ++i) {
                const double frequency = frequencyOf(run.recording, heard[std::size_t(i)]);
                QVERIFY2(std::abs(frequency - expected[i][0]) < expected[i][0] * 0.01,
                         qPrintable(QString::number(frequency)));
                // Within one buffer, and a window of the analysis, of the script's duration.
                const double seconds = heard[std::size_t(i)].seconds();
                QVERIFY2(std::abs(seconds - expected[i][1]) <= kBufferSeconds + 0.01,
                         qPrintable(QString::number(seconds)));
            }
            return;
        }
    }

    // Each tone and sweep line of a script sounds as long as the timeline says, to within
    // 5 ms: where its sound begins and ends is taken from Varnel_Render --as-played with
    // the same output settings (which plays a tone's held sample, or its pulses, as the
    // output does), cut at the line's start and heard length in the timeline. Lines are
    // told apart in the recording by their levels. Where the tone lengths are exact, they
    // are also the script's durations. The whole run takes no longer than the timeline's
    // total plus its allowance of 0.1 s per start of the output.
    void linesHeardAsTheTimelineSays_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: the worked example
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("options"); // the same settings, for the renderer
        QTest::addColumn<QList<double>>("exact");

        const QStringList defaults = {"--bandwidth", "11025", "--bits",        "16",
                                      "--buffers",   "4",     "--buffer-size", "16384"};
        QTest::newRow("worked example, defaults")
            << QByteArray() << QByteArray() << defaults << QList<double>{};
        // Tones of whole seconds that end on a peak, a quarter cycle after a whole one, so
        // that a held last sample is heard.
        QTest::newRow("three tones, defaults")
            << QByteArray("tone 440.25 1 0 0 100\r\ntone 1000.125 2 0 0 90\r\n"
                          "tone 2000.25 1 0 0 80\r\nend\r\n")
            << QByteArray() << defaults << QList<double>{};
        // A tone shorter than the first buffer, which the output refuses without the option.
        QTest::newRow("exact length, 8 bits, bandwidth 5512.5")
            << QByteArray("tone 440.25 1 0 0 100\r\nend\r\n")
            << storedSettings({{"Fs", 0}, {"SoundQ", 0}, {"ExactLength", 1}})
            << QStringList{"--bandwidth",   "5512.5", "--bits",        "8", "--buffers", "4",
                           "--buffer-size", "16384",  "--exact-length"}
            << QList<double>{1.0};
        QTest::newRow("exact length, defaults")
            << QByteArray("tone 440.25 1 0 0 100\r\ntone 440.05 5 0 0 90\r\nend\r\n")
            << storedSettings({{"ExactLength", 1}})
            << defaults + QStringList{QStringLiteral("--exact-length")} << QList<double>{1.0, 5.0};
    }

    void linesHeardAsTheTimelineSays()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, options);
        QFETCH(QList<double>, exact);

        QTemporaryDir scratch;
        QString path = QStringLiteral(VARNEL_TEST_DATA "/worked_example.vns");
        if (!script.isEmpty()) {
            path = scratch.filePath(QStringLiteral("script.vns"));
            QVERIFY(writeFile(path, script));
        }
        const Timeline timeline = readTimeline(path, options);
        QVERIFY2(!timeline.sounding.empty(), "the timeline has no tone");
        double quietest = 0;
        for (const TimelineLine& line : timeline.sounding)
            quietest = std::min(quietest, line.levelDb);
        const int threshold = amplitudeAt(quietest) * 3 / 10;

        // Where each line's sound is in the rendering as played.
        const QString rendered = scratch.filePath(QStringLiteral("as-played.wav"));
        QCOMPARE(QProcess::execute(
                     QStringLiteral(VARNEL_RENDER),
                     QStringList{QStringLiteral("-o"), rendered, QStringLiteral("--as-played")} +
                         options + QStringList{path}),
                 0);
        int renderedRate = 0;
        const std::vector<std::int16_t> played = readSound(rendered, renderedRate);
        QVERIFY(!played.empty());
        std::vector<Span> expected;
        for (const TimelineLine& line : timeline.sounding) {
            const auto from = std::size_t(std::lround(line.start * renderedRate));
            const auto to = std::min(
                played.size(), std::size_t(std::lround((line.start + line.heard) * renderedRate)));
            const std::vector<std::int16_t> part(played.begin() + std::ptrdiff_t(from),
                                                 played.begin() + std::ptrdiff_t(to));
            const std::vector<SoundRun> runs = soundRuns(part, renderedRate, threshold);
            QVERIFY2(!runs.empty(), qPrintable(QString("line %1 is silent").arg(line.line)));
            expected.push_back({runs.front().span.start, runs.back().span.end});
        }
        for (qsizetype i = 0; i < exact.size(); ++i)
            QVERIFY2(std::abs(expected[std::size_t(i)].seconds() - exact[i]) < 0.005,
                     qPrintable(QString("line %1 is rendered %2 s long")
                                    .arg(timeline.sounding[std::size_t(i)].line)
                                    .arg(expected[std::size_t(i)].seconds(), 0, 'f', 4)));

        // A run longer than the allowance, on a machine busy enough to delay the output's
        // restarts, gets one more try; so does a line heard longer or shorter than played
        // while our output counted no underrun: the server stalled (a loaded PulseAudio
        // has held a sweep back for half a second).
        for (int attempt = 1;; ++attempt) {
            const Run run = playScript(path, settings, true);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(run.underruns == 0,
                     qPrintable(QString("our output underran %1 times").arg(run.underruns)));
            // Each run of sound belongs to the line of its level, in the script's order.
            std::vector<std::optional<Span>> heard(timeline.sounding.size());
            std::size_t line = 0;
            for (const SoundRun& sound : soundRuns(run.recording, kRecordRate, threshold)) {
                const double db = 20 * std::log10(sound.peak / 32767.0);
                std::size_t owner = line;
                while (owner < timeline.sounding.size() &&
                       std::abs(db - timeline.sounding[owner].levelDb) > 3)
                    ++owner;
                QVERIFY2(owner < timeline.sounding.size(),
                         qPrintable(QString("a sound at %1 dB from %2 s belongs to no line")
                                        .arg(db, 0, 'f', 1)
                                        .arg(sound.span.start, 0, 'f', 3)));
                line = owner;
                if (!heard[line])
                    heard[line] = sound.span;
                heard[line]->end = sound.span.end;
            }
            QString wrongLength;
            for (std::size_t i = 0; i < heard.size(); ++i) {
                const int number = timeline.sounding[i].line;
                QVERIFY2(heard[i], qPrintable(QString("line %1 was not heard").arg(number)));
                std::printf(
                    "line %d: heard %.4f s from %.3f s, as played %.4f s (timeline %.3f s)\n",
                    number, heard[i]->seconds(), heard[i]->start, expected[i].seconds(),
                    timeline.sounding[i].heard);
                if (wrongLength.isEmpty() &&
                    std::abs(heard[i]->seconds() - expected[i].seconds()) >= 0.005)
                    wrongLength = QString("line %1 was heard %2 s, played %3 s")
                                      .arg(number)
                                      .arg(heard[i]->seconds(), 0, 'f', 4)
                                      .arg(expected[i].seconds(), 0, 'f', 4);
            }
            if (!wrongLength.isEmpty() && attempt == 1) {
                std::printf("%s; once more\n", qPrintable(wrongLength));
                continue;
            }
            QVERIFY2(wrongLength.isEmpty(), qPrintable(wrongLength));
            const double total = heard.back()->end - heard.front()->start;
            const double playedTotal = timeline.sounding.back().start + expected.back().end -
                                       (timeline.sounding.front().start + expected.front().start);
            const double allowance = 0.1 * timeline.starts;
            std::printf("the run took %.3f s from the first sound to the last, %.3f s played "
                        "+ %.1f s allowed\n",
                        total, playedTotal, allowance);
            if (total > playedTotal + allowance && attempt == 1) {
                std::printf("longer than the allowance; once more\n");
                continue;
            }
            QVERIFY2(total <= playedTotal + allowance,
                     qPrintable(QString("the run took %1 s").arg(total, 0, 'f', 3)));
            return;
        }
    }

    // Where ALSA's default device is PipeWire's own plugin (route B) and a
    // PulseAudio-compatible server answers, the generator's default output goes through
    // that server: the PulseAudio side of the session lists its stream, which it does
    // not for a stream of PipeWire's ALSA plugin.
    void defaultOutputPrefersThePulseServer()
    {
        if (qEnvironmentVariableIsEmpty("VARNEL_RECORD_SERVER"))
            QSKIP("only where ALSA's default device is not the pulse plugin (route B)");
        QVERIFY2(!waitForPlayback(0), "a stream plays before the generator starts");
        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("tone.vns"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("tone 1000 3 0 50 100 \r\nend\r\n");
        }
        QProcess generator;
        QProcessEnvironment environment = serverToolEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        generator.setProcessEnvironment(environment);
        generator.setStandardInputFile(QProcess::nullDevice());
        generator.start(qEnvironmentVariable("VARNELSIG"), {script});
        QVERIFY(generator.waitForStarted(10000));
        const bool throughPulse = waitForPlayback(10000);
        const bool ended = generator.waitForFinished(20000);
        if (!ended)
            generator.kill();
        QVERIFY(throughPulse);
        QVERIFY(ended);
        QCOMPARE(generator.exitCode(), 0);
    }

    // The sound server dies or freezes while a tone plays (VARNEL_FAULT: "KILL" or
    // "STOP", and the variable that holds the process to send it to): the generator
    // reports the lost device on stderr within 2 s, ends with status 1 without playing
    // the script's next line, and prints only a few lines.
    void toneEndsWhenTheServerFails()
    {
        const QStringList fault = qEnvironmentVariable("VARNEL_FAULT").split(QLatin1Char(' '));
        if (fault.size() != 2)
            QSKIP("no fault chosen (VARNEL_FAULT)");
        const int signal = fault[0] == QStringLiteral("STOP") ? SIGSTOP : SIGKILL;
        const auto victim = static_cast<pid_t>(qEnvironmentVariableIntValue(qPrintable(fault[1])));
        QVERIFY2(victim > 0, qPrintable(fault[1]));

        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("long-tone.vns"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("tone 1000 30 0 50 100 \r\ntone 440 1 0 50 100 \r\nend\r\n");
        }
        // 44100 samples a second, two buffers of 4096 bytes: the queue lasts 93 ms.
        QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("config/Kellwick")));
        QVERIFY(writeFile(scratch.filePath(QStringLiteral("config/Kellwick/Varnel Generator.ini")),
                          storedSettings({{"Fs", 2}, {"Buffers", 0}, {"BufferSize", 0}})));
        const QString errorsFile = scratch.filePath(QStringLiteral("stderr.txt"));

        QProcess generator;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath("config"));
        generator.setProcessEnvironment(environment);
        generator.setStandardInputFile(QProcess::nullDevice());
        generator.setStandardErrorFile(errorsFile);
        generator.start(qEnvironmentVariable("VARNELSIG"), {script});
        QVERIFY(generator.waitForStarted(10000));
        // The fault must hit the playing tone, not the start-up before it.
        const bool playing = waitForPlayback(10000);
        QTest::qWait(500);
        QVERIFY2(playing && generator.state() == QProcess::Running,
                 "the tone did not start, or ended before the fault");

        ::kill(victim, signal);
        QElapsedTimer clock;
        clock.start();
        // When the report reaches stderr, and when the process has ended.
        qint64 reported = -1;
        bool ended = false;
        while (!ended && clock.elapsed() < 10000) {
            ended = generator.waitForFinished(10);
            if (reported < 0 && QFileInfo(errorsFile).size() > 0) {
                QFile file(errorsFile);
                if (file.open(QIODevice::ReadOnly) && file.read(64 * 1024).contains("Soundcard"))
                    reported = clock.elapsed();
            }
        }
        const qint64 took = clock.elapsed();
        if (!ended) {
            generator.kill();
            generator.waitForFinished(5000);
        }
        if (signal == SIGSTOP)
            ::kill(victim, SIGCONT);
        QFile errorsRead(errorsFile);
        QVERIFY(errorsRead.open(QIODevice::ReadOnly));
        const qint64 errorBytes = errorsRead.size();
        const QByteArray errors = errorsRead.read(64 * 1024);
        std::printf("%s %s: the generator reported the lost device %lld ms and ended %lld ms "
                    "after the fault, status %d, %lld bytes and %lld lines on stderr:\n%s",
                    qPrintable(fault[0]), qPrintable(fault[1]), reported, took,
                    generator.exitCode(), errorBytes, static_cast<long long>(errors.count('\n')),
                    errors.left(2000).constData());
        QVERIFY2(ended, "the generator did not end");
        QVERIFY2(reported >= 0 && reported < 2000, qPrintable(QString::number(reported)));
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
        QCOMPARE(generator.exitCode(), 1);
        QVERIFY2(errors.contains("Soundcard Error! The system message returned by") &&
                     errors.contains("Device unavailable"),
                 errors.left(2000).constData());
        QVERIFY2(errorBytes < 4096 && errors.count('\n') <= 10, errors.left(2000).constData());
    }

private:
    struct Run {
        std::vector<std::int16_t> recording;
        std::vector<Segment> heard;
        int underruns = 0;
        int toneEnds = 0;
    };

    // Plays SCRIPT (a file) in command-line mode with SETTINGS as the stored settings (none
    // stored when empty), recorded from the sink's monitor. The output's own diagnostics
    // (its underrun count at each tone's end) are switched on and kept apart from the
    // run's messages, which must be none unless `messagesAllowed`.
    static Run playScript(const QString& script, const QByteArray& settings,
                          bool messagesAllowed = false)
    {
        Run run;
        const auto fail = [](const char* why) { QTest::qFail(why, __FILE__, __LINE__); };
        QTemporaryDir scratch;
        const QString raw = scratch.filePath(QStringLiteral("recording.raw"));
        QProcess parec;
        parec.setProcessEnvironment(serverToolEnvironment());
        parec.setStandardOutputFile(raw);
        parec.start(QStringLiteral("parec"),
                    {"--device=" + qEnvironmentVariable("VARNEL_PULSE_MONITOR"),
                     QStringLiteral("--format=s16le"), "--rate=" + QString::number(kRecordRate),
                     QStringLiteral("--channels=1"), QStringLiteral("--channel-map=front-left"),
                     QStringLiteral("--latency-msec=20")});
        if (!parec.waitForStarted(5000)) {
            fail("parec does not start");
            return run;
        }
        QTest::qWait(300);

        QProcess generator;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("varnel.audio.debug=true"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{category}: %{message}"));
        if (!settings.isEmpty()) {
            const QString config = scratch.filePath(QStringLiteral("config"));
            QDir().mkpath(config + QStringLiteral("/Kellwick"));
            QFile file(config + QStringLiteral("/Kellwick/Varnel Generator.ini"));
            if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size()) {
                fail("cannot write the settings");
                return run;
            }
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        }
        generator.setProcessEnvironment(environment);
        generator.setStandardInputFile(QProcess::nullDevice());
        generator.start(qEnvironmentVariable("VARNELSIG"), {script});
        if (!generator.waitForStarted(10000)) {
            fail("the generator does not start");
            return run;
        }
        const bool ended = generator.waitForFinished(60000);
        if (!ended)
            generator.kill();
        static const QRegularExpression tally(R"(^varnel\.audio: .*; (\d+) underruns$)");
        QByteArray errors;
        for (const QByteArray& line : generator.readAllStandardError().split('\n')) {
            const auto match = tally.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                run.underruns += match.captured(1).toInt();
                ++run.toneEnds;
            } else if (!line.isEmpty() && !line.startsWith("varnel.audio: "))
                errors += line + '\n';
        }
        if (!ended) {
            fail("the generator did not end by itself");
            return run;
        }
        // A run without a message prints nothing.
        if (generator.exitStatus() != QProcess::NormalExit || generator.exitCode() != 0 ||
            (!errors.isEmpty() && !messagesAllowed)) {
            fail(errors.isEmpty() ? "the generator failed" : errors.constData());
            return run;
        }

        QTest::qWait(300);
        parec.terminate();
        parec.waitForFinished(5000);
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly)) {
            fail("no recording");
            return run;
        }
        const QByteArray bytes = file.readAll();
        run.recording.resize(static_cast<std::size_t>(bytes.size()) / 2);
        std::memcpy(run.recording.data(), bytes.constData(), run.recording.size() * 2);

        std::printf("our output counted %d underruns at %d tone ends\n", run.underruns,
                    run.toneEnds);
        return run;
    }

    // The two-tone script, with "Flash screen when finished" on or off.
    static Run playTwoTones(bool flashOption)
    {
        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("two-tones.vns"));
        if (!writeFile(script, "rem Varnel Generator Script for Version 1.42 and 2\r\n"
                               "tone 440 2 0 50 100 \r\ntone 1000 1 0 50 100 \r\nend\r\n")) {
            QTest::qFail("cannot write the script", __FILE__, __LINE__);
            return {};
        }
        // The stored settings as they are by default, but for the flash.
        Run run = playScript(script, flashOption ? storedSettings({{"Flashscreenwhenfinished", 1}})
                                                 : QByteArray());
        run.heard = soundingSegments(run.recording);
        for (const Segment& segment : run.heard)
            std::printf("heard %.3f s from %.3f s at %.2f Hz\n", segment.seconds(),
                        double(segment.start) / kRecordRate, frequencyOf(run.recording, segment));
        if (run.heard.size() == 2)
            std::printf("gap between the tones %.3f s\n",
                        double(run.heard[1].start - run.heard[0].end) / kRecordRate);
        return run;
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
        qEnvironmentVariableIsEmpty("VARNEL_PULSE_MONITOR")) {
        std::puts("SKIPPED: needs the private sound server that with-pulse-server.sh starts");
        return 77;
    }
    QCoreApplication app(argc, argv);
    TestScriptRealServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_script_realserver.moc"
