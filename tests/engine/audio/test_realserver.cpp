// The output over PortAudio into a real sound server: a private PulseAudio with a null
// sink, started by with-pulse-server.sh. What reaches the sink is recorded from its
// monitor and checked: frequency (by our own zero-crossing count and by sox), level,
// no dropouts, and the whole tone heard up to its last buffer.
#include "taudioout.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// The monitor is recorded at this rate whatever the tone's own rate is, so the positions in an
// Analysis count samples at 44100 per second, even for a tone played at 22050.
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
    // Samples made so far. It runs on from one fill to the next, which keeps the wave's phase
    // unbroken at buffer borders.
    long long counter = 0;
    // Counts the fills that reported more data. The last fill is not among them, and the expected
    // length is worked out from this number.
    int fullFills = 0;

    double valueAt(long long n) const
    {
        const double s = std::sin(2 * std::numbers::pi * frequency * double(n) / rate);
        // The square is the sign of the sine, with 0 counted as positive, so it has no silent
        // samples.
        return wave == Wave::Sine ? s : (s < 0 ? -1.0 : 1.0);
    }

    // size is in bytes, so 4096 bytes hold 2048 samples at 16 bits and 4096 at 8 bits. Two seconds
    // at 44100 are 88200 samples: 43 fills make 88064 and report more, the 44th passes the end and
    // returns false.
    bool fill(std::uint8_t* buffer, std::int32_t size)
    {
        const auto total = static_cast<long long>(std::llround(seconds * rate));
        const int width = bits == 16 ? 2 : 1;
        double value = 0;
        for (std::int32_t at = 0; at < size; at += width) {
            if (counter < total || loop)
                value = valueAt(counter) * level;
            if (width == 2) {
                // 16-bit samples are signed, low byte first.
                const auto sample = static_cast<std::int16_t>(std::lround(value * 32767));
                buffer[at] = static_cast<std::uint8_t>(sample & 0xff);
                buffer[at + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
            } else {
                // 8-bit samples are unsigned around 128: at level 0.5 the wave runs between 64 and
                // 192.
                buffer[at] = static_cast<std::uint8_t>(std::lround(value * 127) + 128);
            }
            ++counter;
        }
        // A fill that ends exactly on the last sample also returns false.
        const bool more = loop || counter < total;
        fullFills += more ? 1 : 0;
        return more;
    }
};

// start and end are positions in the recording, while longestQuietEnd counts from start. If
// nothing loud was found, every field stays 0, which the caller sees as end not being greater than
// start.
struct Analysis {
    std::size_t start = 0;
    std::size_t end = 0; // one past the last loud sample
    double frequency = 0;
    double rms = 0;
    std::size_t longestQuietRun = 0;
    std::size_t longestQuietEnd = 0;
};

// amplitude is the expected peak in 16-bit units. Samples above a tenth of it mark where the tone
// begins and ends, which cuts off the silence around it; inside the tone, samples below a
// hundredth count as quiet.
Analysis analyse(const std::vector<std::int16_t>& signal, double amplitude)
{
    Analysis result;
    const double loud = amplitude * 0.1;
    // Starts at an impossible position, so that it still equals the size if no sample is loud.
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
        // An upward zero crossing happens once per period, so harmonics that add no further
        // crossings do not disturb the count.
        if (i > first && signal[i - 1] < 0 && signal[i] >= 0) {
            if (ups++ == 0)
                firstUp = i;
            lastUp = i;
        }
    }
    result.rms = std::sqrt(energy / double(result.end - result.start));
    // n crossings enclose n - 1 periods: 11 crossings over 441 samples give 10 * 44100 / 441 =
    // 1000 Hz. With fewer than two the distance would be 0, so the frequency stays 0.
    if (ups > 1)
        result.frequency = (ups - 1) * double(kRecordRate) / double(lastUp - firstUp);
    return result;
}

// sox's own estimate of the frequency of samples [start, end) of a raw recording.
// Its estimate assumes a sine, so the tone's fundamental is filtered out first.
double soxFrequency(const QString& raw, std::size_t start, std::size_t end, double frequency)
{
    // For 440 Hz this passes 293 to 660 Hz; a square wave's next harmonic, at 1320 Hz, falls
    // outside.
    const QString band =
        QString("%1-%2").arg(std::lround(frequency / 1.5)).arg(std::lround(frequency * 1.5));
    QProcess sox;
    sox.start("sox", {"-t", "raw", "-r", QString::number(kRecordRate), "-e", "signed", "-b", "16",
                      "-c", "1", raw, "-n", "trim", QString::number(start) + "s",
                      QString::number(end - start) + "s", "sinc", band, "stat"});
    if (!sox.waitForFinished(20000))
        return -1;
    // sox prints the report of its stat effect on standard error. Without a match the result is
    // -1, which fails the caller's comparison.
    const QString report = QString::fromUtf8(sox.readAllStandardError());
    const auto match = QRegularExpression(R"(Rough\s+frequency:\s+(\d+))").match(report);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// Runs the event loop until `done` or `timeoutMs` has passed.
template <typename Done>
bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    // Asked once more, so a condition that came true during the last wait still counts.
    return done();
}

} // namespace

// Qt Test runs the slots in the order of their declaration, so the one that kills the server has
// to stay at the end.
class TestRealServer : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;

    // Records the sink's monitor while `play` runs; returns the recording.
    template <typename Play>
    std::vector<std::int16_t> record(const QString& raw, Play play)
    {
        QProcess parec;
        parec.setStandardOutputFile(raw);
        parec.start("parec", {"--device=" + qEnvironmentVariable("VARNEL_PULSE_MONITOR"),
                              "--format=s16le", "--rate=" + QString::number(kRecordRate),
                              "--channels=1", "--latency-msec=20"});
        // play does not run in this case, so the caller's started flag stays false and the test
        // fails there.
        if (!parec.waitForStarted(5000))
            return {};
        // A started process is not yet recording, so the tone waits a little; the silence this
        // adds in front is cut off by analyse.
        QTest::qWait(300);
        play();
        // Gives the tone's last samples time to pass through the monitor before the recorder is
        // stopped.
        QTest::qWait(300);
        parec.terminate();
        parec.waitForFinished(5000);
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // The division drops an odd byte left over when the recorder was stopped in the middle of
        // a sample.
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
        for (const QString& name : names)
            QVERIFY(name.size() <= 31);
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
        // The fill that ends the data is not heard, so only full ones count: 43 * 4096 / 2 / 44100
        // gives 1.997 s for the sine, 10 * 4096 / 22050 gives 1.858 s for the 8-bit square.
        const double expectedSeconds =
            double(tone.fullFills) * out.BufferSize() / (bits / 8) / double(rate);
        // One buffer of the sine lasts 2048 / 44100 s, about 46 ms, so a single lost buffer goes
        // far beyond the 5 ms allowed below.
        const double seconds = double(heard.end - heard.start) / kRecordRate;
        std::printf("%s: heard %.4f s (expected %.4f s), %.2f Hz, rms %.0f, longest quiet %zu "
                    "ending at %zu, underruns %d\n",
                    QTest::currentDataTag(), seconds, expectedSeconds, heard.frequency, heard.rms,
                    heard.longestQuietRun, heard.longestQuietEnd, out.Underruns());
        // The whole tone, its end included.
        QVERIFY2(std::abs(seconds - expectedSeconds) < 0.005, qPrintable(QString::number(seconds)));
        QVERIFY(std::abs(heard.frequency - frequency) < frequency * 0.01);
        const double soxHz = soxFrequency(raw, heard.start, heard.end, frequency);
        QVERIFY2(std::abs(soxHz - frequency) < frequency * 0.01,
                 qPrintable(QString::number(soxHz)));
        // A sine's effective value is its peak divided by the square root of 2, here about 11585;
        // a square wave's is the peak itself.
        const double expectedRms = tone.wave == Wave::Sine ? amplitude / std::sqrt(2.0) : amplitude;
        QVERIFY2(std::abs(heard.rms - expectedRms) < expectedRms * 0.05,
                 qPrintable(QString::number(heard.rms)));
        // No dropout: no run of silence longer than 1 ms inside the tone.
        QVERIFY(heard.longestQuietRun < kRecordRate / 1000);
    }

    // Last, because it ends the server: a device that goes away while playing ends the
    // stream with OnStop, and a later start reports why it cannot play.
    void serverDiesWhilePlaying()
    {
        const pid_t server = qEnvironmentVariableIntValue("VARNEL_PULSE_PID");
        // An unset variable reads as 0, and kill with 0 would signal this test's whole process
        // group.
        QVERIFY(server > 0);
        Tone tone;
        // A looping tone never reports its end, so OnStop can come only from the loss of the
        // server.
        tone.loop = true;
        TAudioOut out(makePortAudioBackend());
        out.setBufferSize(4096);
        out.setNumBuffers(2);
        out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            return tone.fill(buffer, size);
        };
        bool stopped = false;
        out.OnStop = [&] { stopped = true; };
        QVERIFY2(out.Start(), qPrintable(out.ErrorMessage()));
        QTest::qWait(500);
        QVERIFY(out.Active());
        ::kill(server, SIGKILL);
        QVERIFY(waitFor([&] { return stopped; }, 10000));
        QVERIFY(!out.Active());
        std::printf("after the server died: \"%s\"\n", qPrintable(out.ErrorMessage()));
        QVERIFY(!out.ErrorMessage().isEmpty());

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
        // Test runners such as Automake's take exit status 77 as skipped rather than failed.
        return 77;
    }
    if (QStandardPaths::findExecutable("sox").isEmpty()) {
        std::puts("SKIPPED: sox is not installed (scripts/install-deps)");
        return 77;
    }
    QCoreApplication app(argc, argv);
    TestRealServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_realserver.moc"
