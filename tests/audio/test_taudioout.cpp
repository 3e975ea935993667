// The wave output's queue, fills and notifications, over the virtual device.
#include "generator/audio/taudioout.h"
#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/parameters.h"
#include "generator/engine/shaping.h"
#include "tests/mocks/virtualaudiodevice.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace varnel::audio;
using varnel::engine::applySignalTexts;
using varnel::engine::EngineState;
using varnel::engine::fillBuffer;
using varnel::engine::fillOutputBuffer;
using varnel::engine::FillSettings;
using varnel::engine::outputFillBytes;
using varnel::engine::PlayedTone;
using varnel::engine::playTone;
using varnel::engine::SignalTexts;
using varnel::engine::startTone;
using varnel::engine::ToneShaper;
using varnel::testing::playUntilStopped;
using varnel::testing::VirtualAudioDevice;

namespace {

// A stand-in tone: sample i is a recognisable counting value; once `samplesPerTone`
// samples are made (Loop off) it holds the last one and reports no more data, as the
// generator's fill does.
struct CountingTone {
    int samplesPerTone = 0;
    bool loop = false;
    int bits = 16;
    int counter = 0;
    std::int32_t current = 0;
    std::vector<std::int32_t> sizes; // Size of every fill

    static std::int32_t sampleAt(int i) { return static_cast<std::int16_t>(i * 7 + 1); }

    bool fill(std::uint8_t* buffer, std::int32_t& size)
    {
        sizes.push_back(size);
        const int width = bits == 16 ? 2 : 1;
        for (std::int32_t at = 0; at < size; at += width) {
            if (counter < samplesPerTone || loop)
                current = sampleAt(counter);
            if (width == 2) {
                buffer[at] = static_cast<std::uint8_t>(current & 0xff);
                buffer[at + 1] = static_cast<std::uint8_t>((current >> 8) & 0xff);
            } else {
                buffer[at] = static_cast<std::uint8_t>(current / 256 + 128);
            }
            ++counter;
            if (counter >= samplesPerTone && loop)
                counter = 0;
        }
        return !(counter >= samplesPerTone && !loop);
    }
};

// The generator's engine for a constant sine, derived from the window's texts as a
// start derives it.
struct EngineTone {
    EngineState state;
    FillSettings settings;

    EngineTone(const std::string& bandwidth, const std::string& duration, bool loop, int bits)
    {
        SignalTexts texts;
        texts.sweep = false;
        texts.bandwidth = bandwidth;
        texts.duration = duration;
        applySignalTexts(state, texts);
        startTone(state);
        settings.loop = loop;
        settings.quantization = bits;
    }

    bool fill(std::uint8_t* buffer, std::int32_t size)
    {
        return fillBuffer(state, buffer, size, settings);
    }
};

// A tone that reaches both ends of the format: frame i holds a counting value, or
// every fifth frame a full-scale step; a second channel holds the first inverted.
struct ExtremeTone {
    int bits = 16;
    int channels = 1;
    int frame = 0;

    // The sample at `at` of channel `channel`, in the format's own steps about 0.
    std::int32_t value(int at, int channel) const
    {
        std::int32_t v = at % 5 == 0 ? ((at / 5) % 2 ? 32767 : -32768) : CountingTone::sampleAt(at);
        if (channel == 1)
            v = std::min(-v, 32767);
        return bits == 16 ? v : v / 256;
    }

    bool fill(std::uint8_t* buffer, std::int32_t& size)
    {
        const int width = bits == 16 ? 2 : 1;
        for (std::int32_t at = 0; at + width * channels <= size; ++frame) {
            for (int channel = 0; channel < channels; ++channel, at += width) {
                const std::int32_t v = value(frame, channel);
                if (width == 2) {
                    buffer[at] = static_cast<std::uint8_t>(v & 0xff);
                    buffer[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
                } else {
                    buffer[at] = static_cast<std::uint8_t>(v + 128);
                }
            }
        }
        return true;
    }
};

// The samples of `bytes` in the format's steps about 0 (8 bits: unsigned about 128).
std::vector<std::int32_t> sampleValues(const std::vector<std::uint8_t>& bytes, int bits)
{
    std::vector<std::int32_t> values;
    if (bits == 16) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            values.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    } else {
        for (const std::uint8_t byte : bytes)
            values.push_back(byte - 128);
    }
    return values;
}

// The raised cosine written as the squared sine it equals: 0 at k = 0, 1 from k = n.
double raisedCosine(int k, int n)
{
    if (k >= n)
        return 1.0;
    const double s = std::sin(3.14159265358979323846 * k / (2.0 * n));
    return s * s;
}

// Counts the notifications and remembers whether one arrived inside a call.
struct Notifications {
    int starts = 0;
    int stops = 0;
    bool inCall = false;
    bool arrivedInCall = false;
    std::vector<char> order;
    QStringList stopErrors; // StopError() as each OnStop saw it

    void attach(TAudioOut& out)
    {
        out.OnStart = [this] {
            ++starts;
            order.push_back('S');
            arrivedInCall = arrivedInCall || inCall;
        };
        out.OnStop = [this, &out] {
            ++stops;
            stopErrors << out.StopError();
            order.push_back('E');
            arrivedInCall = arrivedInCall || inCall;
        };
    }
};

} // namespace

class TestTAudioOut : public QObject {
    Q_OBJECT

    std::unique_ptr<TAudioOut> out;
    VirtualAudioDevice* device = nullptr;
    CountingTone tone;
    Notifications notes;

    void configure(int rate, int bits, int bufferSize, int buffers)
    {
        out->setStereo(false);
        out->setFrameRate(rate);
        out->setQuantization(bits);
        out->setNumBuffers(buffers);
        out->setBufferSize(bufferSize);
        tone.bits = bits;
    }

private slots:
    void init()
    {
        auto owned = std::make_unique<VirtualAudioDevice>();
        device = owned.get();
        out = std::make_unique<TAudioOut>(std::move(owned));
        tone = CountingTone{};
        notes = Notifications{};
        notes.attach(*out);
        out->OnFillBuffer = [this](std::uint8_t* buffer, std::int32_t& size) {
            return tone.fill(buffer, size);
        };
    }

    void cleanup() { out.reset(); }

    // 3 s at 44100, 16 bits, 4 buffers of 8192 bytes, Loop off: 32 buffers are heard,
    // exactly the engine's first 131072 samples; the 33rd buffer (the fill that reached
    // the end of the tone) is not.
    void threeSecondToneIsHeardUpToTheLastFullBuffer()
    {
        configure(44100, 16, 8192, 4);
        EngineTone engine("22050", "3", false, 16);
        out->OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            tone.sizes.push_back(size);
            return engine.fill(buffer, size);
        };
        notes.inCall = true;
        QVERIFY(out->Start());
        notes.inCall = false;
        QVERIFY(out->Active());
        QCOMPARE(device->openedFormat().frameRate, 44100);
        QCOMPARE(device->openedFormat().bitsPerSample, 16);
        QCOMPARE(device->openedFormat().channels, 1);

        playUntilStopped(*out, *device, 1000);

        QVERIFY(!out->Active());
        QVERIFY(!device->isOpen());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(false));
        QCOMPARE(out->Underruns(), 0);
        // Every played buffer is filled again: 32 with data, the 33rd that ends the tone,
        // and three more (with no data) as the last three queued buffers play.
        QCOMPARE(tone.sizes.size(), std::size_t{36});
        EngineTone reference("22050", "3", false, 16);
        std::vector<std::uint8_t> expected(131072 * 2);
        QVERIFY(reference.fill(expected.data(), static_cast<std::int32_t>(expected.size())));
        QCOMPARE(device->playedData().size(), expected.size());
        QVERIFY(device->playedData() == expected);
        QCOMPARE(notes.order, (std::vector<char>{'S', 'E'}));
        QVERIFY(!notes.arrivedInCall);
    }

    void firstFillWithoutDataFailsTheStart_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("starts");
        QTest::newRow("Loop off: the first buffer already ends the tone") << false << false;
        QTest::newRow("Loop on: the tone starts again") << true << true;
    }

    // 1 s at 11025 ("5512.5"), 8 bits, 16384-byte buffers: the whole tone fits in the
    // first buffer.
    void firstFillWithoutDataFailsTheStart()
    {
        QFETCH(bool, loop);
        QFETCH(bool, starts);
        configure(11025, 8, 16384, 4);
        EngineTone engine("5512.5", "1", loop, 8);
        out->OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            tone.sizes.push_back(size);
            return engine.fill(buffer, size);
        };

        QCOMPARE(out->Start(), starts);
        if (starts) {
            QCOMPARE(out->ErrorMessage(), QString());
            for (int turn = 0; turn < 5; ++turn) {
                device->play(16384);
                QCoreApplication::processEvents();
            }
            QVERIFY(out->Active());
            QCOMPARE(device->playedData().size(), std::size_t{16384 * 5});
            // The 8-bit layout of the engine reached the device unchanged.
            EngineTone reference("5512.5", "1", loop, 8);
            std::vector<std::uint8_t> expected(16384 * 5);
            reference.fill(expected.data(), static_cast<std::int32_t>(expected.size()));
            QVERIFY(device->playedData() == expected);
            out->StopAtOnce();
        } else {
            QCOMPARE(out->ErrorMessage(), QString("There must be at least one filled buffer"));
            QVERIFY(!out->Active());
            QVERIFY(!device->isOpen());
            QCOMPARE(device->openCount(), 1);
            QCOMPARE(tone.sizes.size(), std::size_t{1}); // no further fills after the first
        }
        QCoreApplication::processEvents();
        QCOMPARE(notes.starts, starts ? 1 : 0);
        QCOMPARE(notes.stops, starts ? 1 : 0);
    }

    void stopAtOnceDropsTheQueue()
    {
        configure(44100, 16, 4096, 4);
        tone.loop = true;
        tone.samplesPerTone = 44100;
        QVERIFY(out->Start());
        device->play(3000);
        QCoreApplication::processEvents();
        QCOMPARE(notes.starts, 1);
        const std::size_t fills = tone.sizes.size();

        notes.inCall = true;
        out->StopAtOnce();
        notes.inCall = false;

        QVERIFY(!out->Active());
        QVERIFY(!device->isOpen());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(true));
        QCOMPARE(notes.stops, 0); // not inside the call
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
        QVERIFY(!notes.arrivedInCall);
        // Nothing more is played or filled.
        QCOMPARE(device->play(10000), std::size_t{0});
        QCoreApplication::processEvents();
        QCOMPARE(tone.sizes.size(), fills);
        QCOMPARE(device->playedData().size(), std::size_t{6000});

        // Stopping a closed output does nothing and sends nothing.
        out->StopAtOnce();
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
    }

    void softStopFallsFromTheFramePlayingNow_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("buffers");
        QTest::addColumn<int>("latency");
        // A queue of 32768 frames (0.74 s) that the old play-out played in full first.
        QTest::newRow("16 bits, mono, long queue") << 16 << 1 << 16384 << 4 << 0;
        QTest::newRow("8 bits, mono, long queue") << 8 << 1 << 16384 << 4 << 0;
        QTest::newRow("16 bits, stereo inverted") << 16 << 2 << 16384 << 4 << 0;
        QTest::newRow("8 bits, stereo inverted") << 8 << 2 << 16384 << 4 << 0;
        // A queue shorter than the fall: it goes on over the fills after the stop.
        QTest::newRow("16 bits, queue shorter than the fall") << 16 << 1 << 512 << 2 << 0;
        QTest::newRow("8 bits, stereo, queue shorter than the fall") << 8 << 2 << 512 << 2 << 0;
        // The device holds 300 frames: it closes only after playing them out.
        QTest::newRow("16 bits, device latency") << 16 << 1 << 4096 << 3 << 300;
    }

    // With a fall of 441 frames (10 ms), a stop after 700 frames: the frames up to the
    // stop are the tone's, the next 441 the tone under the falling envelope (never
    // larger than the tone), then only silence; nothing else of the queue is played.
    void softStopFallsFromTheFramePlayingNow()
    {
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(int, bufferSize);
        QFETCH(int, buffers);
        QFETCH(int, latency);
        constexpr int kFall = 441;
        constexpr std::size_t kStopAt = 700;
        configure(44100, bits, bufferSize * channels, buffers);
        out->setStereo(channels == 2);
        out->setFallFrames(kFall);
        device->setLatencyFrames(static_cast<std::size_t>(latency));
        ExtremeTone source{bits, channels};
        out->OnFillBuffer = [&source](std::uint8_t* buffer, std::int32_t& size) {
            return source.fill(buffer, size);
        };
        QVERIFY(out->Start());
        std::size_t played = 0;
        while (played < kStopAt) {
            played += device->play(std::min<std::size_t>(100, kStopAt - played));
            QCoreApplication::processEvents();
        }

        out->StopWithFall();
        QVERIFY(!out->Active());
        QVERIFY(out->PlayingOut());
        QVERIFY(device->isOpen());
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
        for (int round = 0; round < 100 && device->isOpen(); ++round) {
            device->play(64);
            QCoreApplication::processEvents();
        }
        QVERIFY(!device->isOpen());
        QVERIFY(!out->PlayingOut());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(false));
        QCOMPARE(notes.stops, 1);
        QCOMPARE(out->Underruns(), 0);

        const std::size_t frameBytes = static_cast<std::size_t>(channels * (bits == 16 ? 2 : 1));
        QCOMPARE(device->playedData().size(), (kStopAt + kFall) * frameBytes);
        const std::vector<std::int32_t> heard = sampleValues(device->played(), bits);
        const auto samplesPerFrame = static_cast<std::size_t>(channels);
        // The device played out what it holds after the fall before it closed.
        QVERIFY(heard.size() >=
                (kStopAt + kFall + static_cast<std::size_t>(latency)) * samplesPerFrame);
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const std::size_t frame = i / samplesPerFrame;
            const std::int32_t plain =
                source.value(static_cast<int>(frame), static_cast<int>(i % samplesPerFrame));
            if (frame < kStopAt) {
                QCOMPARE(heard[i], plain);
            } else if (frame < kStopAt + kFall) {
                const double gain =
                    raisedCosine(kFall - 1 - static_cast<int>(frame - kStopAt), kFall);
                if (std::abs(heard[i] - plain * gain) > 1.0 || std::abs(heard[i]) > std::abs(plain))
                    QFAIL(qPrintable(QStringLiteral("fall frame %1: %2 for %3 under gain %4")
                                         .arg(frame - kStopAt)
                                         .arg(heard[i])
                                         .arg(plain)
                                         .arg(gain)));
            } else {
                QCOMPARE(heard[i], 0);
            }
        }
        // The fall ends on silence.
        QCOMPARE(heard[(kStopAt + kFall - 1) * samplesPerFrame], 0);
    }

    // Without a fall, the soft stop is the stop at once: the bytes heard are the same.
    void softStopWithoutAFallStopsAtOnce()
    {
        configure(44100, 16, 4096, 4);
        tone.loop = true;
        tone.samplesPerTone = 44100;
        QVERIFY(out->Start());
        device->play(3000);
        QCoreApplication::processEvents();
        out->StopWithFall();
        QVERIFY(!out->Active());
        QVERIFY(!out->PlayingOut());
        QVERIFY(!device->isOpen());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(true));
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
        QCOMPARE(device->play(1000), std::size_t{0});
        QCOMPARE(device->playedData().size(), std::size_t{6000});
    }

    void startDuringAPlayOutCutsItShort()
    {
        configure(44100, 16, 1024, 3);
        tone.loop = true;
        tone.samplesPerTone = 100000;
        out->setFallFrames(441);
        QVERIFY(out->Start());
        device->play(700);
        QCoreApplication::processEvents();
        out->StopWithFall();
        QVERIFY(out->PlayingOut());
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
        QVERIFY(out->Start());
        QVERIFY(out->Active());
        QCOMPARE(device->openCount(), 2);
        QCoreApplication::processEvents();
        // The cut play-out sends no second stop; the new stream its start.
        QCOMPARE(notes.stops, 1);
        QCOMPARE(notes.starts, 2);
        out->StopAtOnce();
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 2);
    }

    void startWhileOpenFails()
    {
        configure(44100, 16, 4096, 2);
        tone.loop = true;
        tone.samplesPerTone = 100;
        QVERIFY(out->Start());
        QVERIFY(!out->Start());
        QCOMPARE(out->ErrorMessage(), QString("Wave output device is already open"));
        QVERIFY(out->Active());
        QCOMPARE(device->openCount(), 1);
        device->play(4096);
        QCoreApplication::processEvents();
        QCOMPARE(device->playedData().size(), std::size_t{8192});
        out->StopAtOnce();
        QCoreApplication::processEvents();
        // A new start works once the output has closed, and clears the old message.
        QVERIFY(out->Start());
        QCOMPARE(out->ErrorMessage(), QString());
        QCOMPARE(device->openCount(), 2);
        out->StopAtOnce();
        QCoreApplication::processEvents();
        QCOMPARE(notes.order, (std::vector<char>{'S', 'E', 'S', 'E'}));
    }

    void bufferSizeIsWholeFramesOfAtLeast512Bytes_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("stereo");
        QTest::addColumn<int>("size");
        QTest::newRow("64536 at 16 bits is used unchanged") << 64536 << 16 << false << 64536;
        QTest::newRow("100 becomes 512") << 100 << 16 << false << 512;
        QTest::newRow("100 becomes 512 at 8 bits") << 100 << 8 << false << 512;
        QTest::newRow("odd size at 16 bits rounds down") << 4097 << 16 << false << 4096;
        QTest::newRow("odd size at 8 bits stays") << 4097 << 8 << false << 4097;
        QTest::newRow("stereo 16 bits: 4-byte frames") << 4098 << 16 << true << 4096;
        QTest::newRow("24 bits: 3-byte frames") << 1000 << 24 << false << 999;
        QTest::newRow("24 bits, small: the least whole frames above 512")
            << 100 << 24 << false << 513;
        QTest::newRow("negative") << -5 << 16 << false << 512;
    }

    void bufferSizeIsWholeFramesOfAtLeast512Bytes()
    {
        QFETCH(int, requested);
        QFETCH(int, bits);
        QFETCH(bool, stereo);
        QFETCH(int, size);
        configure(44100, bits, requested, 3);
        out->setStereo(stereo);
        QCOMPARE(out->BufferSize(), size);
        tone.loop = true;
        tone.samplesPerTone = 1000;
        QVERIFY(out->Start());
        device->play(200000);
        QCoreApplication::processEvents();
        out->StopAtOnce();
        QVERIFY(tone.sizes.size() > 3);
        for (const std::int32_t fillSize : tone.sizes)
            QCOMPARE(fillSize, size);
    }

    void limitsOfTheSettings_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("quantization");
        QTest::addColumn<int>("buffers");
        QTest::newRow("low") << 1 << 8 << 2;
        QTest::newRow("in range") << 3 << 8 << 3;
        QTest::newRow("upper bound") << 4 << 8 << 4;
        QTest::newRow("16") << 16 << 16 << 4;
        QTest::newRow("high") << 40 << 24 << 4;
    }

    void limitsOfTheSettings()
    {
        QFETCH(int, value);
        QFETCH(int, quantization);
        QFETCH(int, buffers);
        out->setQuantization(value);
        out->setNumBuffers(value);
        QCOMPARE(out->Quantization(), quantization);
        QCOMPARE(out->NumBuffers(), buffers);
    }

    // The first NumBuffers fills are all queued whatever they return; later a fill
    // that returns false keeps its buffer out of the queue, the rest play on, and the
    // output stops when the queue is empty. Each fill writes its own number.
    void queueRules_data()
    {
        QTest::addColumn<int>("buffers");
        QTest::addColumn<QString>("results"); // result of fill 1, 2, ...: t or f
        QTest::addColumn<QString>("heard");   // fill numbers in the order played
        QTest::newRow("start fills queued whatever they return")
            << 3 << "tff" + QString(20, 'f') << "123";
        QTest::newRow("refill false drops only that buffer") << 2 << "tttftfff"
                                                             << "1235";
        QTest::newRow("last buffer only") << 4 << "tfffffff"
                                          << "1234";
        QTest::newRow("false then true again") << 2 << "ttftttffff"
                                               << "12456";
    }

    void queueRules()
    {
        QFETCH(int, buffers);
        QFETCH(QString, results);
        QFETCH(QString, heard);
        configure(8000, 8, 512, buffers);
        int fills = 0;
        out->OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            ++fills;
            std::memset(buffer, fills, static_cast<std::size_t>(size));
            return fills <= results.size() && results[fills - 1] == 't';
        };
        QVERIFY(out->Start());
        playUntilStopped(*out, *device, 300);
        QVERIFY(!out->Active());
        QString played;
        const auto& data = device->playedData();
        for (std::size_t at = 0; at < data.size(); at += 512)
            played += QString::number(data[at]);
        QCOMPARE(played, heard);
        QCOMPARE(notes.stops, 1);
    }

    // The device's latency is played out in silence (the zero line) before the
    // output closes, so the end of the tone is heard.
    void theEndIsPlayedOutBeforeClosing_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("silence");
        QTest::newRow("16 bits") << 16 << 0x00;
        QTest::newRow("8 bits") << 8 << 0x80;
    }

    void theEndIsPlayedOutBeforeClosing()
    {
        QFETCH(int, bits);
        QFETCH(int, silence);
        device->setLatencyFrames(1500);
        configure(44100, bits, 4096, 2);
        tone.samplesPerTone = 3 * 4096; // ends in the 3rd or 4th fill
        QVERIFY(out->Start());
        playUntilStopped(*out, *device, 256);
        QVERIFY(!out->Active());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(false));
        const auto& all = device->played();
        const auto& data = device->playedData();
        QVERIFY(all.size() >= data.size() + 1500 * std::size_t(bits / 8));
        QVERIFY(std::equal(data.begin(), data.end(), all.begin()));
        for (std::size_t at = data.size(); at < all.size(); ++at)
            QCOMPARE(int(all[at]), silence);
        QCOMPARE(notes.stops, 1);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("atOpen");
        QTest::newRow("device cannot be opened") << true;
        QTest::newRow("device fails while playing") << false;
    }

    void failures()
    {
        QFETCH(bool, atOpen);
        configure(44100, 16, 4096, 3);
        tone.loop = true;
        tone.samplesPerTone = 44100;
        if (atOpen) {
            device->setOpenError("Device unavailable");
            QVERIFY(!out->Start());
            QCOMPARE(out->ErrorMessage(), QString("Device unavailable"));
            QVERIFY(tone.sizes.empty());
        } else {
            device->failAfterFrames(5000, "Device unavailable (the server went away)");
            QVERIFY(out->Start());
            QCOMPARE(playUntilStopped(*out, *device, 1000), std::size_t{5000});
            QCOMPARE(out->ErrorMessage(), QString("Device unavailable (the server went away)"));
            QVERIFY(!device->isOpen());
        }
        QVERIFY(!out->Active());
        QCoreApplication::processEvents();
        QCOMPARE(notes.starts, atOpen ? 0 : 1);
        QCOMPARE(notes.stops, atOpen ? 0 : 1);
        if (!atOpen)
            QCOMPARE(notes.stopErrors, QStringList{"Device unavailable (the server went away)"});
        // The output is usable again.
        device->setOpenError({});
        QVERIFY(out->Start());
        out->StopAtOnce();
    }

    // A device that stops taking data (a frozen sound server, a backend thread that
    // spins) ends the stream with its reason about a second after the queue would have
    // run dry. One that keeps taking data, even silence because the fills fall behind,
    // is not stalled, and a stop that was asked for carries no reason.
    void stalledDeviceEndsTheStream_data()
    {
        QTest::addColumn<bool>("clockRuns");
        QTest::addColumn<bool>("fillsFallBehind");
        QTest::newRow("the clock stands still") << false << false;
        QTest::newRow("the clock runs") << true << false;
        QTest::newRow("the clock runs, the fills fall behind") << true << true;
    }

    void stalledDeviceEndsTheStream()
    {
        QFETCH(bool, clockRuns);
        QFETCH(bool, fillsFallBehind);
        // Two buffers of 0.1 s: the queue lasts 0.2 s.
        configure(44100, 16, 8820, 2);
        tone.loop = true;
        tone.samplesPerTone = 44100;
        if (fillsFallBehind) {
            out->OnFillBuffer = [this](std::uint8_t* buffer, std::int32_t& size) {
                QThread::msleep(150);
                return tone.fill(buffer, size);
            };
        }
        QVERIFY(out->Start());
        device->play(1000);
        if (clockRuns)
            device->runClock(441, 10);
        QElapsedTimer clock;
        clock.start();
        const bool stopped = QTest::qWaitFor([this] { return notes.stops > 0; }, 3000);
        const qint64 elapsed = clock.elapsed();
        device->stopClock();
        QCOMPARE(stopped, !clockRuns);
        if (clockRuns) {
            QVERIFY(out->Active());
            out->StopAtOnce();
            QCoreApplication::processEvents();
            QCOMPARE(notes.stopErrors, QStringList{QString()});
            QCOMPARE(out->ErrorMessage(), QString());
            return;
        }
        const QString stalled = "Device unavailable (the output device stopped responding)";
        QCOMPARE(notes.stopErrors, QStringList{stalled});
        QCOMPARE(out->ErrorMessage(), stalled);
        QVERIFY2(elapsed >= 1000, qPrintable(QString::number(elapsed)));
        QVERIFY(!out->Active());
        QVERIFY(!device->isOpen());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(true));
        // Outside the notification the reason is gone; the output starts again.
        QCOMPARE(out->StopError(), QString());
        QVERIFY(out->Start());
        out->StopAtOnce();
    }

    void devicesAreListedAndChosenByIndex()
    {
        device->setDeviceNames({"First", "A device with a very long name that goes on", "Third"});
#ifdef Q_OS_WIN
        QCOMPARE(out->OutputDeviceNames(),
                 (QStringList{"First", "A device with a very long name ", "Third"}));
#else
        // Only Windows cuts names to 31 characters.
        QCOMPARE(out->OutputDeviceNames(),
                 (QStringList{"First", "A device with a very long name that goes on", "Third"}));
#endif
        tone.loop = true;
        tone.samplesPerTone = 100;
        for (int chosen : {-1, 0, 2}) {
            out->setWaveDevice(chosen);
            QVERIFY(out->Start());
            QCOMPARE(device->openedDevice(), chosen);
            out->StopAtOnce();
        }
        out->setWaveDevice(3);
        QVERIFY(!out->Start());
        QCOMPARE(out->ErrorMessage(), QString("Invalid device"));
        device->setDeviceNames({});
        QVERIFY(out->OutputDeviceNames().isEmpty());
        out->setWaveDevice(-1);
        QVERIFY(!out->Start());
        QCOMPARE(out->ErrorMessage(), QString("Device unavailable (no default output device)"));
    }

    // A stop requested by a fill (as a rejected parameter would do while playing) ends
    // the stream cleanly, also when it comes from a fill that Start itself makes.
    void fillThatStopsTheOutput_data()
    {
        QTest::addColumn<int>("stoppingFill");
        QTest::newRow("a fill inside Start") << 2;
        QTest::newRow("a refill while playing") << 4;
    }

    void fillThatStopsTheOutput()
    {
        QFETCH(int, stoppingFill);
        configure(44100, 16, 1024, 2);
        int fills = 0;
        out->OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            std::memset(buffer, 0, static_cast<std::size_t>(size));
            if (++fills == stoppingFill)
                out->StopAtOnce();
            return true;
        };
        QVERIFY(out->Start());
        playUntilStopped(*out, *device, 100);
        QVERIFY(!out->Active());
        QVERIFY(!device->isOpen());
        QCOMPARE(fills, std::max(stoppingFill, 2));
        QCOMPARE(notes.order, (std::vector<char>{'S', 'E'}));
    }

    void destroyingAPlayingOutputClosesTheDevice()
    {
        tone.loop = true;
        tone.samplesPerTone = 100;
        QVERIFY(out->Start());
        device->play(100);
        auto owned = std::make_unique<VirtualAudioDevice>();
        VirtualAudioDevice* second = owned.get();
        {
            TAudioOut other(std::move(owned));
            other.OnFillBuffer = out->OnFillBuffer;
            QVERIFY(other.Start());
            QVERIFY(second->isOpen());
        }
        out->StopAtOnce();
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
    }

    // What the output hands the device for one tone with Loop off, through the generator's
    // own fill, against the prediction of the script timeline and the renderer: the same
    // count of frames, the tone's samples first and then its last sample held. The
    // lengths are whole seconds and lengths about the buffer rule's edges: one buffer,
    // the start buffers, the fill that holds the end.
    void heardLengthIsThePrediction_data()
    {
        QTest::addColumn<QString>("bandwidth");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("buffers");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<bool>("exact");
        for (const char* bandwidth : {"5512.5", "22050"}) {
            for (const int bits : varnel::engine::kResolutions) {
                for (const int buffers : varnel::engine::kBufferCounts) {
                    for (const int size : varnel::engine::kBufferSizes) {
                        for (const bool exact : {false, true}) {
                            QTest::addRow("%s Hz, %d bits, %d x %d bytes%s", bandwidth, bits,
                                          buffers, size, exact ? ", exact length" : "")
                                << QString::fromLatin1(bandwidth) << bits << buffers << size
                                << exact;
                        }
                    }
                }
            }
        }
    }

    void heardLengthIsThePrediction()
    {
        QFETCH(QString, bandwidth);
        QFETCH(int, bits);
        QFETCH(int, buffers);
        QFETCH(int, bufferSize);
        QFETCH(bool, exact);
        EngineTone engine(bandwidth.toStdString(), "1", false, bits);
        const int rate = engine.state.SampleRate;
        const int width = bits == 16 ? 2 : 1;
        const std::int64_t frames = outputFillBytes(bufferSize, width) / width;
        configure(rate, bits, bufferSize, buffers);
        out->setExactLength(exact);
        ToneShaper shaper({0, varnel::engine::OutputChannels::Mono, bits, false});
        out->OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
            return fillOutputBuffer(engine.state, shaper, engine.settings, exact, buffer, size);
        };
        const std::int64_t edges[] = {0,
                                      1,
                                      frames - 1,
                                      frames,
                                      frames + 1,
                                      2 * frames + 1,
                                      buffers * frames - 1,
                                      buffers * frames,
                                      buffers * frames + 1,
                                      (buffers + 2) * frames + frames / 2,
                                      rate,
                                      3 * rate};
        for (const std::int64_t samples : edges) {
            const PlayedTone predicted =
                playTone(samples, static_cast<std::int32_t>(frames), buffers, exact);
            // Whole buffers, or with exact length the tone itself, refused only when empty.
            if (exact) {
                QCOMPARE(predicted.refused, samples == 0);
                QCOMPARE(predicted.heardFrames, samples);
            } else {
                QCOMPARE(predicted.refused, samples <= frames);
                QCOMPARE(predicted.heardFrames % frames, std::int64_t{0});
            }
            // The engine's samples of the whole tone, from a fresh start.
            EngineState reference = engine.state;
            reference.SamplesPerTone = static_cast<std::int32_t>(samples);
            startTone(reference);
            std::vector<std::uint8_t> whole(static_cast<std::size_t>(samples * width));
            fillBuffer(reference, whole.data(), static_cast<std::int32_t>(whole.size()),
                       engine.settings);

            engine.state.SamplesPerTone = static_cast<std::int32_t>(samples);
            startTone(engine.state);
            shaper.start();
            device->clearRecord();
            const bool started = out->Start();
            QVERIFY2(started != predicted.refused, qPrintable(QString::number(samples)));
            if (started)
                playUntilStopped(*out, *device, static_cast<std::size_t>(frames));
            QVERIFY(!out->Active());
            const std::vector<std::uint8_t>& heard = device->playedData();
            QVERIFY2(static_cast<std::int64_t>(heard.size()) == predicted.heardFrames * width,
                     qPrintable(QStringLiteral("%1 samples: heard %2 frames, predicted %3")
                                    .arg(samples)
                                    .arg(heard.size() / static_cast<std::size_t>(width))
                                    .arg(predicted.heardFrames)));
            const auto toneBytes = static_cast<std::size_t>(predicted.toneFrames() * width);
            QVERIFY(std::equal(heard.begin(),
                               heard.begin() + static_cast<std::ptrdiff_t>(toneBytes),
                               whole.begin()));
            for (std::size_t at = toneBytes; at < heard.size(); ++at)
                QCOMPARE(heard[at], whole[whole.size() - static_cast<std::size_t>(width) +
                                          (at - toneBytes) % static_cast<std::size_t>(width)]);
        }
        QCoreApplication::processEvents();
    }

    // The virtual clock on the event loop plays the tone without a driving test loop.
    void clockOnTheEventLoop()
    {
        configure(44100, 16, 4096, 2);
        tone.samplesPerTone = 44100 / 2;
        device->runClock(2048, 0);
        QVERIFY(out->Start());
        QTRY_COMPARE_WITH_TIMEOUT(notes.stops, 1, 5000);
        device->stopClock();
        // 2048 samples a buffer: 10 whole buffers before the fill that reaches the end.
        QCOMPARE(device->playedData().size(), std::size_t{10 * 4096});
    }
};

QTEST_GUILESS_MAIN(TestTAudioOut)
#include "test_taudioout.moc"
