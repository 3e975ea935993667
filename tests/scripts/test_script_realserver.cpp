// End to end: the generator in command-line mode plays a two-tone script into a real
// sound server (a private PulseAudio with a null sink, started by with-pulse-server.sh)
// and ends by itself. The sink's monitor is recorded, and the recording must hold the
// two tones in the script's order, each with its frequency and its duration to within
// one output buffer.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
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

double frequencyOf(const std::vector<std::int16_t>& signal, const Segment& segment)
{
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = segment.start + 1; i < segment.end; ++i) {
        if (signal[i - 1] < 0 && signal[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(kRecordRate) / double(last - first) : 0.0;
}

} // namespace

class TestScriptRealServer : public QObject {
    Q_OBJECT

private slots:
    void twoTonesInOrder()
    {
        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("two-tones.vns"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("rem Varnel Generator Script for Version 1.42 and 2\r\n"
                       "tone 440 2 0 50 100 \r\ntone 1000 1 0 50 100 \r\nend\r\n");
        }
        const QString raw = scratch.filePath(QStringLiteral("recording.raw"));
        QProcess parec;
        parec.setStandardOutputFile(raw);
        parec.start(QStringLiteral("parec"),
                    {"--device=" + qEnvironmentVariable("VARNEL_PULSE_MONITOR"),
                     QStringLiteral("--format=s16le"), "--rate=" + QString::number(kRecordRate),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        QVERIFY(parec.waitForStarted(5000));
        QTest::qWait(300);

        QProcess generator;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        generator.setProcessEnvironment(environment);
        generator.setStandardInputFile(QProcess::nullDevice());
        generator.start(qEnvironmentVariable("VARNELSIG"), {script});
        QVERIFY(generator.waitForStarted(10000));
        const bool ended = generator.waitForFinished(60000);
        const QByteArray errors = generator.readAllStandardError();
        if (!ended)
            generator.kill();
        QVERIFY2(ended, "the generator did not end by itself");
        QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0,
                 errors.constData());

        QTest::qWait(300);
        parec.terminate();
        parec.waitForFinished(5000);
        QFile file(raw);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> recording(static_cast<std::size_t>(bytes.size()) / 2);
        std::memcpy(recording.data(), bytes.constData(), recording.size() * 2);

        const std::vector<Segment> heard = soundingSegments(recording);
        for (const Segment& segment : heard)
            std::printf("heard %.3f s from %.3f s at %.2f Hz\n", segment.seconds(),
                        double(segment.start) / kRecordRate, frequencyOf(recording, segment));
        QCOMPARE(heard.size(), std::size_t(2));
        const double expected[2][2] = {{440, 2}, {1000, 1}};
        for (int i = 0; i < 2; ++i) {
            const double frequency = frequencyOf(recording, heard[std::size_t(i)]);
            QVERIFY2(std::abs(frequency - expected[i][0]) < expected[i][0] * 0.01,
                     qPrintable(QString::number(frequency)));
            // Within one buffer, and a window of the analysis, of the script's duration.
            const double seconds = heard[std::size_t(i)].seconds();
            QVERIFY2(std::abs(seconds - expected[i][1]) <= kBufferSeconds + 0.01,
                     qPrintable(QString::number(seconds)));
        }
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
