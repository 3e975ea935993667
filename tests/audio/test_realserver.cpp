// The output over PortAudio into a real sound server: a private PulseAudio with a null
// sink, started by with-pulse-server.sh. What reaches the sink is recorded from its
// monitor and checked: frequency (by our own zero-crossing count and by sox), level,
// no dropouts, and the whole tone heard up to its last buffer.
#include "generator/audio/taudioout.h"
#include "generator/engine/shaping.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <unistd.h>
#include <vector>

using namespace varnel::audio;
using varnel::engine::OutputChannels;
using varnel::engine::ToneShaper;

namespace {

constexpr int kRecordRate = 44100;

enum class Wave { Sine, Square };

// A plain tone that ends after `seconds`, like the generator's fill with Loop off:
// the fill that reaches the end holds the last sample and reports no more data.
struct Tone {
    Wave wave = Wave::Sine;
    double frequency = 1000;
    int rate = 44100;
    int bits = 16;
    double level = 0.5;
    double seconds = 2;
    bool loop = false;
    long long counter = 0;
    int fullFills = 0;

    double valueAt(long long n) const
    {
        const double s = std::sin(2 * std::numbers::pi * frequency * double(n) / rate);
        return wave == Wave::Sine ? s : (s < 0 ? -1.0 : 1.0);
    }

    bool fill(std::uint8_t* buffer, std::int32_t size)
    {
        const auto total = static_cast<long long>(std::llround(seconds * rate));
        const int width = bits == 16 ? 2 : 1;
        double value = 0;
        for (std::int32_t at = 0; at < size; at += width) {
            if (counter < total || loop)
                value = valueAt(counter) * level;
            if (width == 2) {
                const auto sample = static_cast<std::int16_t>(std::lround(value * 32767));
                buffer[at] = static_cast<std::uint8_t>(sample & 0xff);
                buffer[at + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
            } else {
                buffer[at] = static_cast<std::uint8_t>(std::lround(value * 127) + 128);
            }
            ++counter;
        }
        const bool more = loop || counter < total;
        fullFills += more ? 1 : 0;
        return more;
    }
};

struct Analysis {
    std::size_t start = 0;
    std::size_t end = 0; // one past the last loud sample
    double frequency = 0;
    double rms = 0;
    std::size_t longestQuietRun = 0;
    std::size_t longestQuietEnd = 0;
    // The RMS of the loudest 10 ms anywhere in the recording, and where it ends.
    double loudestRms = 0;
    std::size_t loudestEnd = 0;
};

Analysis analyse(const std::vector<std::int16_t>& signal, double amplitude)
{
    Analysis result;
    const double loud = amplitude * 0.1;
    std::size_t first = signal.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        if (std::abs(signal[i]) > loud) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= signal.size())
        return result;
    result.start = first;
    result.end = last + 1;

    double energy = 0;
    std::size_t quiet = 0;
    std::size_t firstUp = 0;
    std::size_t lastUp = 0;
    int ups = 0;
    for (std::size_t i = first; i < result.end; ++i) {
        energy += double(signal[i]) * signal[i];
        quiet = std::abs(signal[i]) < amplitude * 0.01 ? quiet + 1 : 0;
        if (quiet > result.longestQuietRun) {
            result.longestQuietRun = quiet;
            result.longestQuietEnd = i - first;
        }
        if (i > first && signal[i - 1] < 0 && signal[i] >= 0) {
            if (ups++ == 0)
                firstUp = i;
            lastUp = i;
        }
    }
    result.rms = std::sqrt(energy / double(result.end - result.start));

    const std::size_t window = kRecordRate / 100;
    double windowEnergy = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        windowEnergy += double(signal[i]) * signal[i];
        if (i >= window)
            windowEnergy -= double(signal[i - window]) * signal[i - window];
        const double windowRms = std::sqrt(std::max(0.0, windowEnergy) / double(window));
        if (i + 1 >= window && windowRms > result.loudestRms) {
            result.loudestRms = windowRms;
            result.loudestEnd = i + 1;
        }
    }
    if (ups > 1)
        result.frequency = (ups - 1) * double(kRecordRate) / double(lastUp - firstUp);
    return result;
}

// sox's own estimate of the frequency of samples [start, end) of a raw recording.
// Its estimate assumes a sine, so the tone's fundamental is filtered out first.
double soxFrequency(const QString& raw, std::size_t start, std::size_t end, double frequency)
{
    const QString band =
        QString("%1-%2").arg(std::lround(frequency / 1.5)).arg(std::lround(frequency * 1.5));
    QProcess sox;
    sox.start("sox", {"-t", "raw", "-r", QString::number(kRecordRate), "-e", "signed", "-b", "16",
                      "-c", "1", raw, "-n", "trim", QString::number(start) + "s",
                      QString::number(end - start) + "s", "sinc", band, "stat"});
    if (!sox.waitForFinished(20000))
        return -1;
    const QString report = QString::fromUtf8(sox.readAllStandardError());
    const auto match = QRegularExpression(R"(Rough\s+frequency:\s+(\d+))").match(report);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The recorder reaches the sound server that the output under test may not see.
QProcessEnvironment recorderEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains("VARNEL_RECORD_SERVER"))
        environment.insert("PULSE_SERVER", environment.value("VARNEL_RECORD_SERVER"));
    return environment;
}

// The CPU time (user and system, in seconds) this process has used so far.
double processCpuSeconds()
{
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Fields 14 and 15, counted after the command name, which may hold spaces.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Sends stderr (the file descriptor, as the libraries write it) to a file while it
// lives; lines() then counts what was written.
class StderrCapture {
public:
    explicit StderrCapture(const QString& path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int file = ::open(qPrintable(path), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    // The first 64 KiB at most: a flood must not fill the test's memory.
    QByteArray text() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
    }
    qint64 size() const { return QFileInfo(m_path).size(); }

private:
    QString m_path;
    int m_saved = -1;
};

// The process that a fault is sent to, from the variable the server script sets.
pid_t serverProcess(const char* variable)
{
    return static_cast<pid_t>(qEnvironmentVariableIntValue(variable));
}

// The sound server's own reports of a stream it ran dry of, written after this was made:
// lines of the log in VARNEL_SERVER_LOG that match VARNEL_SERVER_UNDERRUN, as the
// server scripts set them (none where the server keeps no such report).
class ServerUnderruns {
public:
    ServerUnderruns()
        : m_path(qEnvironmentVariable("VARNEL_SERVER_LOG")),
          m_pattern(qEnvironmentVariable("VARNEL_SERVER_UNDERRUN")),
          m_start(QFileInfo(m_path).size())
    {}

    bool kept() const { return !m_path.isEmpty() && !m_pattern.pattern().isEmpty(); }

    // The reports of dropouts inside a tone of `seconds`. Every stream reports a few as
    // it starts, before its first data (one after another, a few ms apart at most), and
    // PipeWire's once more as it ends (`seconds` after the first one and later).
    int dropouts(double seconds) const
    {
        QFile file(m_path);
        if (!kept() || !file.open(QIODevice::ReadOnly) || !file.seek(m_start))
            return 0;
        // PulseAudio's "(  12.345|   0.001) D: ..." and PipeWire's "[D][00677.984513] ...".
        static const QRegularExpression time(R"(^(?:\(\s*|\[[A-Z]\]\[)([0-9]+\.[0-9]+))");
        std::vector<double> times;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const auto match = time.match(text);
            if (match.hasMatch() && m_pattern.match(text).hasMatch())
                times.push_back(match.captured(1).toDouble());
        }
        if (times.empty())
            return 0;
        std::size_t start = 0;
        while (start + 1 < times.size() && times[start + 1] - times[start] < 0.01)
            ++start;
        return static_cast<int>(
            std::count_if(times.begin() + std::ptrdiff_t(start) + 1, times.end(),
                          [&](double t) { return t < times.front() + seconds; }));
    }

private:
    QString m_path;
    QRegularExpression m_pattern;
    qint64 m_start;
};

// Runs the event loop until `done` or `timeoutMs` has passed.
template <typename Done>
bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

} // namespace

class TestRealServer : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;

    // Records the sink's monitor while `play` runs; returns the recording (frames of
    // `channels` samples).
    template <typename Play>
    std::vector<std::int16_t> record(const QString& raw, Play play, int channels = 1)
    {
        QProcess parec;
        parec.setProcessEnvironment(recorderEnvironment());
        parec.setStandardOutputFile(raw);
        // One channel of the monitor: a mono recording of a stereo monitor would mix
        // both, which PipeWire does at a higher level than PulseAudio.
        parec.start(
            "parec",
            {"--device=" + qEnvironmentVariable("VARNEL_PULSE_MONITOR"), "--format=s16le",
             "--rate=" + QString::number(kRecordRate), "--channels=" + QString::number(channels),
             channels == 1 ? "--channel-map=front-left" : "--channel-map=front-left,front-right",
             "--latency-msec=20"});
        if (!parec.waitForStarted(5000))
            return {};
        QTest::qWait(300);
        play();
        QTest::qWait(300);
        parec.terminate();
        parec.waitForFinished(5000);
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private slots:
    void devicesAreListed()
    {
        TAudioOut out(makePortAudioBackend());
        const QStringList names = out.OutputDeviceNames();
        std::printf("PortAudio output devices:\n");
        for (int i = 0; i < names.size(); ++i)
            std::printf("  %d: %s\n", i, qPrintable(names[i]));
        QVERIFY(!names.isEmpty());
#ifdef Q_OS_WIN
        for (const QString& name : names)
            QVERIFY(name.size() <= 31);
#else
        // Names come in full, as PortAudio gives them.
        QStringList full;
        for (const std::string& name : makePortAudioBackend()->outputDeviceNames())
            full << QString::fromStdString(name);
        QCOMPARE(names, full);
#endif
    }

    // Left Only: the tone on the left channel, silence on the right, as the monitor of
    // a stereo sink records them.
    void leftOnlyIsHeardOnTheLeftAlone()
    {
        Tone tone;
        tone.seconds = 1;
        ToneShaper shaper({0, OutputChannels::Left, 16, false});
        TAudioOut out(makePortAudioBackend());
        out.setStereo(true);
        out.setFrameRate(44100);
        out.setQuantization(16);
        out.setNumBuffers(3);
        out.setBufferSize(2 * 4096);
        out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            return shaper.fill(buffer, size, -1, [&](std::uint8_t* mono, std::int32_t bytes) {
                return tone.fill(mono, bytes);
            });
        };
        bool stopped = false;
        out.OnStop = [&] { stopped = true; };
        bool started = false;
        const auto recording = record(
            scratch.filePath("left.raw"),
            [&] {
                started = out.Start();
                if (started)
                    waitFor([&] { return stopped; }, 10000);
            },
            2);
        QVERIFY2(started, qPrintable(out.ErrorMessage()));
        double left = 0;
        double right = 0;
        for (std::size_t i = 0; i + 1 < recording.size(); i += 2) {
            left += double(recording[i]) * recording[i];
            right += double(recording[i + 1]) * recording[i + 1];
        }
        const double frames = double(recording.size() / 2);
        left = std::sqrt(left / frames);
        right = std::sqrt(right / frames);
        std::printf("Left Only: rms left %.1f, right %.1f over %.3f s\n", left, right,
                    frames / kRecordRate);
        QVERIFY2(left > 1000, qPrintable(QString::number(left)));
        QVERIFY2(right < 1, qPrintable(QString::number(right)));
    }

    void toneReachesTheServer_data()
    {
        QTest::addColumn<int>("wave");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::newRow("1000 Hz sine, 44100, 16 bits") << int(Wave::Sine) << 1000.0 << 44100 << 16;
        QTest::newRow("440 Hz square, 22050, 8 bits") << int(Wave::Square) << 440.0 << 22050 << 8;
    }

    void toneReachesTheServer()
    {
        QFETCH(int, wave);
        QFETCH(double, frequency);
        QFETCH(int, rate);
        QFETCH(int, bits);

        // A silent gap inside the tone is a dropout. One of ours (our output's underrun
        // counter) fails at once. Any other is the server's: one it reported of its own (a
        // stream it ran dry of on a loaded machine), or one it keeps no report of (PipeWire's
        // graph stalls without a word); that gets one more try, and the failure says which.
        // A tone of the wrong length is judged the same way.
        for (int attempt = 1;; ++attempt) {
            const ServerUnderruns serverUnderruns;
            Tone tone;
            tone.wave = Wave(wave);
            tone.frequency = frequency;
            tone.rate = rate;
            tone.bits = bits;

            TAudioOut out(makePortAudioBackend());
            out.setStereo(false);
            out.setFrameRate(rate);
            out.setQuantization(bits);
            out.setNumBuffers(3);
            out.setBufferSize(4096);
            out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
                return tone.fill(buffer, size);
            };
            bool stopped = false;
            out.OnStop = [&] { stopped = true; };

            bool started = false;
            const QString raw = scratch.filePath(QTest::currentDataTag()) + ".raw";
            const auto recording = record(raw, [&] {
                started = out.Start();
                if (started)
                    waitFor([&] { return stopped; }, 10000);
            });
            QVERIFY2(started, qPrintable(out.ErrorMessage()));
            QVERIFY(stopped);
            QVERIFY(!out.Active());
            QCOMPARE(out.ErrorMessage(), QString());

            const double amplitude = tone.level * 32767;
            const Analysis heard = analyse(recording, amplitude);
            QVERIFY2(heard.end > heard.start, "nothing was recorded");
            const double expectedSeconds =
                double(tone.fullFills) * out.BufferSize() / (bits / 8) / double(rate);
            const double seconds = double(heard.end - heard.start) / kRecordRate;
            std::printf("%s: heard %.4f s (expected %.4f s), %.2f Hz, rms %.0f, longest quiet %zu "
                        "ending at %zu, underruns %d\n",
                        QTest::currentDataTag(), seconds, expectedSeconds, heard.frequency,
                        heard.rms, heard.longestQuietRun, heard.longestQuietEnd, out.Underruns());

            // Nothing louder than the tone, even for an instant: no 10 ms of the
            // recording, before, in or after the tone, is louder than the tone itself.
            // (A server that fills a stream gone dry with zero bytes plays a full-scale
            // step where the stream is unsigned 8-bit.) No retry: whoever did it, the
            // listener heard it.
            const double expectedRms =
                tone.wave == Wave::Sine ? amplitude / std::sqrt(2.0) : amplitude;
            QVERIFY2(heard.loudestRms < expectedRms * 1.1,
                     qPrintable(QString("10 ms at RMS %1, ending %2 s into the recording, for a "
                                        "tone of RMS %3")
                                    .arg(heard.loudestRms, 0, 'f', 0)
                                    .arg(double(heard.loudestEnd) / kRecordRate, 0, 'f', 3)
                                    .arg(expectedRms, 0, 'f', 0)));

            // No dropout: no run of silence longer than 1 ms inside the tone.
            if (heard.longestQuietRun >= kRecordRate / 1000) {
                const QString gap =
                    QString("a gap of %1 ms, %2 s into the tone, heard %3 s for %4 s")
                        .arg(1000.0 * double(heard.longestQuietRun) / kRecordRate, 0, 'f', 1)
                        .arg(double(heard.longestQuietEnd) / kRecordRate, 0, 'f', 3)
                        .arg(seconds, 0, 'f', 4)
                        .arg(expectedSeconds, 0, 'f', 4);
                QVERIFY2(out.Underruns() == 0,
                         qPrintable(QString("our output underran (%1 times): %2")
                                        .arg(out.Underruns())
                                        .arg(gap)));
                const int serverDropouts = serverUnderruns.dropouts(expectedSeconds);
                const QString whose =
                    QString("not ours (our output counted no underrun): the server's, %1")
                        .arg(serverDropouts > 0 ? QString("which reported %1 dropouts of its own")
                                                      .arg(serverDropouts)
                             : serverUnderruns.kept()
                                 ? QString("which reported none")
                                 : QString("which keeps no report of them here"));
                if (attempt == 1) {
                    std::printf("%s, %s; once more\n", qPrintable(gap), qPrintable(whose));
                    continue;
                }
                QFAIL(qPrintable(QString("%1, on the second try too; %2").arg(gap, whose)));
            }
            // The whole tone, its end included. We handed the server an exact number of
            // samples, so a length it plays otherwise without an underrun of ours is its
            // own doing (PipeWire has been seen to stretch a stream by 1 % on a loaded
            // machine); that too gets one more try.
            const double over = seconds - expectedSeconds;
            if (std::abs(over) >= 0.005) {
                const QString length = QString("heard %1 s for %2 s, no gap")
                                           .arg(seconds, 0, 'f', 4)
                                           .arg(expectedSeconds, 0, 'f', 4);
                QVERIFY2(out.Underruns() == 0,
                         qPrintable(QString("our output underran (%1 times): %2")
                                        .arg(out.Underruns())
                                        .arg(length)));
                if (attempt == 1) {
                    std::printf("%s, our output counted no underrun; once more\n",
                                qPrintable(length));
                    continue;
                }
                QFAIL(qPrintable(QString("%1, on the second try too").arg(length)));
            }
            QVERIFY(std::abs(heard.frequency - frequency) < frequency * 0.01);
            const double soxHz = soxFrequency(raw, heard.start, heard.end, frequency);
            QVERIFY2(std::abs(soxHz - frequency) < frequency * 0.01,
                     qPrintable(QString::number(soxHz)));
            QVERIFY2(std::abs(heard.rms - expectedRms) < expectedRms * 0.05,
                     qPrintable(QString::number(heard.rms)));
            return;
        }
    }

    // The user's own ALSA default is what the default output opens, also while ALSA's
    // pulse device is listed: with a configuration whose default is the null device,
    // nothing reaches the server. (A whole configuration of its own: Debian's pulse
    // hook makes a running PulseAudio server ALSA's default over ~/.asoundrc.)
    void defaultOutputHonoursTheUsersAlsaDefault()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QFile file(config.filePath("asound.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("pcm.!default { type null }\npcm.pulse { type pulse }\n");
        file.close();
        qputenv("ALSA_CONFIG_PATH", file.fileName().toLocal8Bit());
        // ALSA keeps the configuration it read first; PortAudio's next session reads it
        // again, as a program started now would.
        snd_config_update_free_global();
        Tone tone;
        tone.seconds = 0.5;
        bool started = false;
        bool stopped = false;
        QStringList names;
        QString error;
        const auto recording = record(scratch.filePath("null-default.raw"), [&] {
            TAudioOut out(makePortAudioBackend());
            names = out.OutputDeviceNames();
            out.setNumBuffers(2);
            out.setBufferSize(4096);
            out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
                return tone.fill(buffer, size);
            };
            out.OnStop = [&] { stopped = true; };
            started = out.Start();
            error = out.ErrorMessage();
            if (started)
                waitFor([&] { return stopped; }, 10000);
        });
        qunsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global();
        QVERIFY2(started, qPrintable(error));
        QVERIFY(stopped);
        // Where the server is PulseAudio, the pulse device was there to be taken.
        if (qEnvironmentVariable("VARNEL_SOUND_SERVER") == "pulseaudio") {
            QVERIFY2(names.contains("pulse"), qPrintable(names.join(", ")));
            QVERIFY2(names.contains("default"), qPrintable(names.join(", ")));
        }
        QVERIFY(!recording.empty());
        const auto loudest = std::max_element(
            recording.begin(), recording.end(),
            [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
        QCOMPARE(*loudest, std::int16_t{0});
    }

    // A server that freezes (stops answering) while a tone plays: the output notices
    // that the device takes no more data and stops with its reason, and a stop asked
    // for while the server is frozen returns at once. The server then goes on.
    void frozenServer()
    {
        const pid_t server = serverProcess("VARNEL_FREEZE_PID");
        QVERIFY(server > 0);
        Tone tone;
        tone.loop = true;
        TAudioOut out(makePortAudioBackend());
        out.setBufferSize(4096);
        out.setNumBuffers(2);
        out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            return tone.fill(buffer, size);
        };
        QString stopError;
        int stops = 0;
        out.OnStop = [&] {
            ++stops;
            stopError = out.StopError();
        };

        QVERIFY2(out.Start(), qPrintable(out.ErrorMessage()));
        QTest::qWait(500);
        QVERIFY(out.Active());
        ::kill(server, SIGSTOP);
        QElapsedTimer clock;
        clock.start();
        const bool stopped = waitFor([&] { return stops > 0; }, 5000);
        const qint64 noticed = clock.elapsed();
        std::printf("frozen server noticed after %lld ms: \"%s\"\n", noticed,
                    qPrintable(stopError));
        ::kill(server, SIGCONT);
        QVERIFY(stopped);
        QCOMPARE(stopError, QString("Device unavailable (the output device stopped responding)"));
        // The queue lasts 93 ms; a second more, and the stop itself.
        QVERIFY2(noticed < 2000, qPrintable(QString::number(noticed)));

        // Give the server time to answer the closes it was sent while frozen.
        QTest::qWait(1000);
        QVERIFY2(out.Start(), qPrintable(out.ErrorMessage()));
        QTest::qWait(500);
        ::kill(server, SIGSTOP);
        QTest::qWait(200);
        clock.restart();
        out.StopAtOnce();
        const qint64 stopTook = clock.elapsed();
        ::kill(server, SIGCONT);
        std::printf("a stop while the server was frozen took %lld ms\n", stopTook);
        QVERIFY(!out.Active());
        QVERIFY2(stopTook < 1000, qPrintable(QString::number(stopTook)));
        QVERIFY(waitFor([&] { return stops == 2; }, 2000));
        QTest::qWait(1000);
    }

    // Last, because it ends the server: a device that goes away while playing ends the
    // stream with OnStop and its reason, within 2 s, printing a few lines at most and
    // leaving no thread of ours at work; a later start reports why it cannot play.
    void serverDiesWhilePlaying()
    {
        const pid_t server = serverProcess("VARNEL_KILL_PID");
        QVERIFY(server > 0);
        Tone tone;
        tone.loop = true;
        TAudioOut out(makePortAudioBackend());
        out.setBufferSize(4096);
        out.setNumBuffers(2);
        out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            return tone.fill(buffer, size);
        };
        QString stopError;
        out.OnStop = [&] { stopError = out.StopError(); };
        QVERIFY2(out.Start(), qPrintable(out.ErrorMessage()));
        QTest::qWait(500);
        QVERIFY(out.Active());

        StderrCapture errors(scratch.filePath("stderr.txt"));
        ::kill(server, SIGKILL);
        QElapsedTimer clock;
        clock.start();
        const bool stopped = waitFor([&] { return !stopError.isEmpty(); }, 5000);
        const qint64 noticed = clock.elapsed();
        // What the process does once the stream has gone: nothing, or near enough.
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(1000);
        const double cpuAfter = processCpuSeconds();
        errors.restore();
        const QByteArray printed = errors.text();
        std::printf("after the server died: \"%s\" after %lld ms; then %.0f %% of a core; "
                    "%lld bytes, %lld lines on stderr:\n%s",
                    qPrintable(stopError), noticed, (cpuAfter - cpuBefore) * 100, errors.size(),
                    static_cast<long long>(printed.count('\n')), printed.left(2000).constData());
        QVERIFY(stopped);
        QVERIFY(!out.Active());
        QVERIFY(out.ErrorMessage().startsWith("Device unavailable"));
        QVERIFY2(noticed < 2000, qPrintable(QString::number(noticed)));
        QVERIFY2(cpuAfter - cpuBefore < 0.2, qPrintable(QString::number(cpuAfter - cpuBefore)));
        QVERIFY2(errors.size() < 4096 && printed.count('\n') <= 10, printed.left(2000).constData());

        const bool restarted = out.Start();
        std::printf("start without a server: \"%s\"\n", qPrintable(out.ErrorMessage()));
        QVERIFY(!restarted);
        QVERIFY(!out.ErrorMessage().isEmpty());
        QVERIFY(!out.ErrorMessage().contains("while playing")); // this start's own reason
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
        qEnvironmentVariableIsEmpty("VARNEL_PULSE_MONITOR")) {
        std::puts("SKIPPED: needs the private sound server that with-pulse-server.sh starts");
        return 77;
    }
    if (QStandardPaths::findExecutable("sox").isEmpty()) {
        // Under CI the packages are all installed; a missing one is a fault there.
        const bool ci = qgetenv("CI") == "true";
        std::puts(ci ? "FAIL: sox is not installed (scripts/install-deps --test)"
                     : "SKIPPED: sox is not installed (scripts/install-deps --test)");
        return ci ? 1 : 77;
    }
    QCoreApplication app(argc, argv);
    TestRealServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_realserver.moc"
