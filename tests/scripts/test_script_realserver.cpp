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

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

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
        {
            QFile settings(
                scratch.filePath(QStringLiteral("config/Kellwick/Varnel Generator.ini")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[General]\nFs=2\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\n"
                           "Flashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\n"
                           "PositiveOffset=0\n");
        }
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

    // Plays the two-tone script in command-line mode, recorded from the sink's monitor.
    // The output's own diagnostics (its underrun count at each tone's end) are switched
    // on and kept apart from the run's messages, which must be none.
    static Run playTwoTones(bool flashOption)
    {
        Run run;
        const auto fail = [](const char* why) { QTest::qFail(why, __FILE__, __LINE__); };
        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("two-tones.vns"));
        {
            QFile file(script);
            if (!file.open(QIODevice::WriteOnly)) {
                fail("cannot write the script");
                return run;
            }
            file.write("rem Varnel Generator Script for Version 1.42 and 2\r\n"
                       "tone 440 2 0 50 100 \r\ntone 1000 1 0 50 100 \r\nend\r\n");
        }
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
        if (flashOption) {
            // The stored settings as they are by default, but for the flash.
            const QString config = scratch.filePath(QStringLiteral("config"));
            QDir().mkpath(config + QStringLiteral("/Kellwick"));
            QFile settings(config + QStringLiteral("/Kellwick/Varnel Generator.ini"));
            if (!settings.open(QIODevice::WriteOnly)) {
                fail("cannot write the settings");
                return run;
            }
            settings.write("[General]\nFs=1\nBuffers=2\nBufferSize=2\nSoundQ=1\nWaveForm=0\n"
                           "Flashscreenwhenfinished=1\nDisableScreensaver=0\nFreqSlider1=0\n"
                           "PositiveOffset=0\n");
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
            !errors.isEmpty()) {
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

        run.heard = soundingSegments(run.recording);
        for (const Segment& segment : run.heard)
            std::printf("heard %.3f s from %.3f s at %.2f Hz\n", segment.seconds(),
                        double(segment.start) / kRecordRate, frequencyOf(run.recording, segment));
        if (run.heard.size() == 2)
            std::printf("gap between the tones %.3f s\n",
                        double(run.heard[1].start - run.heard[0].end) / kRecordRate);
        std::printf("our output counted %d underruns at %d tone ends\n", run.underruns,
                    run.toneEnds);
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
