// Varnel_Render --as-played against the generator: the real window and script runner
// play a script into the virtual device, and the renderer's as-played rendering of the
// same script with the same output settings must hold exactly the bytes the device was
// handed, the held samples after a tone's end included, for either resolution, several
// buffer settings, with and without Exact Tone Length.

#include "render/scriptrender.h"
#include "tests/scripts/runnerfixture.h"

#include <QtTest>

#include <string>
#include <vector>

using varnel::render::renderScript;
using varnel::render::SampleSink;
using varnel::render::ScriptOutput;
using varnel::script::GeneratorScriptCursor;
using varnel::script::TextLineReader;

namespace {

class MemorySink : public SampleSink {
public:
    void write(const std::uint8_t* bytes, std::size_t size) override
    {
        data.insert(data.end(), bytes, bytes + size);
    }
    std::vector<std::uint8_t> data;
};

// No delays: the device is closed while the generator waits, so it records nothing.
// The window's own final frequency, 10000 Hz, is outside the narrowest band, so each
// script sets it with a sweep first.
const QByteArray kScripts[] = {
    "sweep 100 3000 3 4 30 90 1\r\ntone 440.25 1 0 50 100\r\ntone 1000 2 0 50 80\r\n"
    "tone 2000 1\r\nend\r\n",
    "sweep 5000 50 2 0 50 100 0\r\ntone 300 3 7 25 70\r\nend\r\n",
};

} // namespace

class TestAsPlayed : public QObject {
    Q_OBJECT

private slots:
    void rendererWritesWhatTheDeviceWasHanded_data()
    {
        QTest::addColumn<int>("fs");         // index of the bandwidth list
        QTest::addColumn<int>("buffers");    // index of the buffer count list: 0 is 2
        QTest::addColumn<int>("bufferSize"); // index of the buffer size list: 0 is 4096
        QTest::addColumn<int>("soundQ");     // 0 is 8 bits, 1 is 16
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QByteArray>("extra"); // more stored settings
        QTest::addRow("11025 Hz, 16 bits, 4 x 16384 bytes (defaults)")
            << 1 << 2 << 2 << 1 << false << QByteArray();
        QTest::addRow("11025 Hz, 16 bits, 4 x 16384 bytes, exact")
            << 1 << 2 << 2 << 1 << true << QByteArray();
        QTest::addRow("5512.5 Hz, 8 bits, 2 x 4096 bytes")
            << 0 << 0 << 0 << 0 << false << QByteArray();
        QTest::addRow("5512.5 Hz, 8 bits, 4 x 16384 bytes, exact")
            << 0 << 2 << 2 << 0 << true << QByteArray();
        QTest::addRow("22050 Hz, 16 bits, 3 x 64536 bytes")
            << 2 << 1 << 4 << 1 << false << QByteArray();
        QTest::addRow("11025 Hz, 8 bits, 3 x 8192 bytes")
            << 1 << 1 << 1 << 0 << false << QByteArray();
        QTest::addRow("22050 Hz, 16 bits, 3 x 8192 bytes, exact, ramp, right only")
            << 2 << 1 << 1 << 1 << true << QByteArray("RampTime=10\nChannels=3\n");
    }

    void rendererWritesWhatTheDeviceWasHanded()
    {
        QFETCH(int, fs);
        QFETCH(int, buffers);
        QFETCH(int, bufferSize);
        QFETCH(int, soundQ);
        QFETCH(bool, exact);
        QFETCH(QByteArray, extra);
        for (const QByteArray& script : kScripts) {
            RunnerFixture f("[General]\nFs=" + QByteArray::number(fs) +
                            "\nBuffers=" + QByteArray::number(buffers) +
                            "\nBufferSize=" + QByteArray::number(bufferSize) +
                            "\nSoundQ=" + QByteArray::number(soundQ) +
                            "\nWaveForm=0\nFlashscreenwhenfinished=0\nDisableScreensaver=0\n"
                            "FreqSlider1=0\nPositiveOffset=0\nExactLength=" +
                            QByteArray(exact ? "1" : "0") + "\n" + extra);
            const QString path = f.script(script);
            f.runner->Runscript(path);
            QVERIFY2(f.messages->errors.isEmpty(), qPrintable(f.messages->errors.join('\n')));
            QVERIFY2(f.messages->notices.isEmpty(), qPrintable(f.messages->notices.join('\n')));

            ScriptOutput output;
            output.bandwidth = varnel::engine::kBandwidthTexts[fs];
            output.quantization = varnel::engine::kResolutions[soundQ];
            output.buffers = {varnel::engine::kBufferSizes[bufferSize],
                              varnel::engine::kBufferCounts[buffers], exact};
            if (!extra.isEmpty()) {
                output.rampMs = 10;
                output.channels = varnel::engine::OutputChannels::Right;
            }
            output.asPlayed = true;
            GeneratorScriptCursor cursor{TextLineReader(script.toStdString())};
            MemorySink sink;
            QStringList reports;
            renderScript(cursor, output, sink, [&reports](int line, const std::string& message) {
                reports
                    << QStringLiteral("line %1: %2").arg(line).arg(QString::fromStdString(message));
            });
            QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
            const std::vector<std::uint8_t>& played = f.device->playedData();
            QCOMPARE(played.size(), sink.data.size());
            QVERIFY(played == sink.data);
        }
    }
};

QTEST_MAIN(TestAsPlayed)
#include "test_asplayed.moc"
