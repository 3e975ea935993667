// The wave output's queue, fills and notifications, over the virtual device.
#include "generator/audio/taudioout.h"
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"
#include "tests/mocks/virtualaudiodevice.h"

#include <QtTest>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace varnel::audio;
using varnel::engine::ApplySignalTexts;
using varnel::engine::EngineState;
using varnel::engine::FillBuffer;
using varnel::engine::FillSettings;
using varnel::engine::SignalTexts;
using varnel::engine::StartTone;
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
        texts.SweepPage = false;
        texts.FSList = bandwidth;
        texts.Duration = duration;
        ApplySignalTexts(state, texts);
        StartTone(state);
        settings.Loop = loop;
        settings.Quantization = bits;
    }

    bool fill(std::uint8_t* buffer, std::int32_t size)
    {
        return FillBuffer(state, buffer, size, settings);
    }
};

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

    // A stop that plays out: stopped for the caller at once (one OnStop), while the
    // device plays every queued buffer and the fills after the stop until the handler
    // has no more data, and only then closes, without dropping anything.
    void stopPlayingOutPlaysEveryFilledBuffer()
    {
        configure(44100, 16, 1024, 3);
        tone.loop = true;
        tone.samplesPerTone = 100000;
        QVERIFY(out->Start());
        device->play(700);
        QCoreApplication::processEvents();
        int fillsAfterStop = 0;
        out->OnFillBuffer = [this, &fillsAfterStop](std::uint8_t* buffer, std::int32_t& size) {
            // Two more buffers of data, then fills with none.
            if (++fillsAfterStop > 2) {
                size = 0;
                return false;
            }
            return tone.fill(buffer, size);
        };
        out->StopPlayingOut();
        QVERIFY(!out->Active());
        QVERIFY(device->isOpen());
        QCoreApplication::processEvents();
        QCOMPARE(notes.stops, 1);
        for (int round = 0; round < 50 && device->isOpen(); ++round) {
            device->play(100);
            QCoreApplication::processEvents();
        }
        QVERIFY(!device->isOpen());
        QCOMPARE(device->lastCloseAtOnce(), std::optional<bool>(false));
        QCOMPARE(notes.stops, 1);
        // Every sample of every buffer that reported data was heard, in order.
        const std::vector<std::uint8_t>& data = device->playedData();
        const int heardSamples = tone.counter;
        QCOMPARE(data.size(), static_cast<std::size_t>(heardSamples) * 2);
        for (int i = 0; i < heardSamples; ++i) {
            const auto value =
                static_cast<std::int16_t>(data[2 * static_cast<std::size_t>(i)] |
                                          (data[2 * static_cast<std::size_t>(i) + 1] << 8));
            QCOMPARE(value, static_cast<std::int16_t>(CountingTone::sampleAt(i)));
        }
        QCOMPARE(out->Underruns(), 0);
    }

    void startDuringAPlayOutCutsItShort()
    {
        configure(44100, 16, 1024, 3);
        tone.loop = true;
        tone.samplesPerTone = 100000;
        QVERIFY(out->Start());
        device->play(700);
        QCoreApplication::processEvents();
        out->StopPlayingOut();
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
