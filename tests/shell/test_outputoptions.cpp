// The Tools menu's soft start and stop and output channels, through the real window on
// a virtual audio device: nothing changes while they are off, a stop with a ramp
// returns at once and the output plays the fall, a tone that ends by itself falls
// before the last sample heard, and the channels reach the device as two.

#include "tests/shell/controls.h"
#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace varnel::shell;
using namespace varnel::engine;

namespace {

// 44100 samples per second, 2 buffers of 4096 bytes, 16 bit.
const QByteArray kQuick = "Fs=2\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\n"
                          "Flashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\n"
                          "PositiveOffset=0\n";
constexpr int kRamp10 = 441; // 10 ms at 44100

std::vector<std::int32_t> samples16(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int32_t> result;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        result.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return result;
}

// The largest size the raised-cosine fall allows `k` samples before its end.
double fallLimit(int k, int ramp)
{
    const double s = std::sin(3.14159265358979323846 * k / (2.0 * ramp));
    return 32767.0 * s * s + 1.0;
}

// The last `ramp` samples fall to 0 under the envelope, after a full-level tone.
bool endsWithFall(const std::vector<std::int32_t>& heard, int ramp)
{
    if (heard.size() < static_cast<std::size_t>(3 * ramp) || heard.back() != 0)
        return false;
    const std::size_t end = heard.size();
    for (int k = 0; k < ramp; ++k) {
        if (std::abs(heard[end - 1 - static_cast<std::size_t>(k)]) > fallLimit(k, ramp))
            return false;
    }
    const auto before =
        heard.begin() + static_cast<std::ptrdiff_t>(end - 2 * static_cast<std::size_t>(ramp));
    return std::any_of(before, before + ramp, [](std::int32_t v) { return std::abs(v) > 32000; });
}

QAction* item(TfrmGenerator& w, const char* name)
{
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TestOutputOptions : public QObject {
    Q_OBJECT

private slots:
    void defaultsPlayTheEngineBytesAndWriteNothingNew()
    {
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        QVERIFY(item(w, "Ramp0")->isChecked());
        QVERIFY(item(w, "ChannelsMono")->isChecked());
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("1"));
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.AudioOut1().Active(), 5000);
        QTRY_VERIFY(!f.backend->isOpen());

        // The engine's fills of 2048 samples up to the one that ends the tone.
        EngineState state;
        SignalTexts texts;
        texts.sweep = control<QTabWidget>(w, "SignalType")->currentIndex() == 1;
        texts.logarithmic = control<QCheckBox>(w, "Logarithmic")->isChecked();
        texts.bandwidth = "22050";
        texts.duration = "1";
        QVERIFY(applySignalTexts(state, texts) == DeriveOutcome::Derived);
        startTone(state);
        std::vector<std::uint8_t> expected;
        std::vector<std::uint8_t> buffer(4096);
        while (fillBuffer(state, buffer.data(), 4096,
                          {false, varnel::engine::WaveForm::Sine, texts.sweep, 16}))
            expected.insert(expected.end(), buffer.begin(), buffer.end());
        QVERIFY(f.backend->playedData() == expected);
        QCOMPARE(f.backend->openedFormat().channels, 1);

        w.close();
        QVERIFY(!f.settingsFile().contains(QStringLiteral("RampTime")));
        QVERIFY(!f.settingsFile().contains(QStringLiteral("Channels")));
    }

    void softStopReturnsAtOnceAndPlaysTheFall()
    {
        WindowFixture f(kQuick + "RampTime=10\n");
        TfrmGenerator& w = *f.window;
        QVERIFY(item(w, "Ramp10")->isChecked());
        control<QCheckBox>(w, "chkLoop")->setChecked(true);
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY(f.backend->playedData().size() > 40000);
        const std::size_t heardAtStop = f.backend->playedData().size();
        control<QPushButton>(w, "OnButton")->click();
        // The window is stopped before the fall has been heard.
        QVERIFY(!w.AudioOut1().Active());
        QVERIFY(f.backend->isOpen());
        QTRY_VERIFY(control<QComboBox>(w, "FSList")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.backend->isOpen(), 5000);
        QCOMPARE(f.backend->lastCloseAtOnce(), std::optional<bool>(false));
        QVERIFY(endsWithFall(samples16(f.backend->playedData()), kRamp10));
        // The fall began with the sample after the last one played at the click; the
        // rest of the queue was never heard.
        QCOMPARE(f.backend->playedData().size(), heardAtStop + 2 * kRamp10);
        // The rise at the start.
        const auto heard = samples16(f.backend->playedData());
        QCOMPARE(heard.front(), 0);
        for (int k = 0; k < kRamp10; ++k)
            QVERIFY(std::abs(heard[static_cast<std::size_t>(k)]) <= fallLimit(k, kRamp10));

        // A start during a play-out cuts it short and plays the new tone.
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY(f.backend->playedData().size() > 20000);
        control<QPushButton>(w, "OnButton")->click();
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(w.AudioOut1().Active());
        QTRY_VERIFY(!control<QComboBox>(w, "FSList")->isEnabled());
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.backend->isOpen(), 5000);
        QVERIFY(f.messages->notices.isEmpty());
        w.close();
        QVERIFY(f.settingsFile().contains(QStringLiteral("RampTime=10")));
    }

    // Closing the window while a tone plays falls as Off does: from the sample after the
    // last one heard, with nothing of the queue after it.
    void closingFallsFromThePlayingSample()
    {
        WindowFixture f(kQuick + "RampTime=10\n");
        TfrmGenerator& w = *f.window;
        control<QCheckBox>(w, "chkLoop")->setChecked(true);
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY(f.backend->playedData().size() > 40000);
        const std::size_t heardAtClose = f.backend->playedData().size();
        QVERIFY(w.close());
        QTRY_VERIFY_WITH_TIMEOUT(!f.backend->isOpen(), 5000);
        QCOMPARE(f.backend->lastCloseAtOnce(), std::optional<bool>(false));
        QVERIFY(endsWithFall(samples16(f.backend->playedData()), kRamp10));
        QCOMPARE(f.backend->playedData().size(), heardAtClose + 2 * kRamp10);
    }

    void toneThatEndsByItselfFallsBeforeTheLastSampleHeard()
    {
        WindowFixture f(kQuick + "RampTime=10\n");
        TfrmGenerator& w = *f.window;
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("1"));
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.backend->isOpen(), 5000);
        const auto heard = samples16(f.backend->playedData());
        // The last fill of 2048 samples, which reaches the end, is not heard.
        QCOMPARE(heard.size(), std::size_t{43008});
        QVERIFY(endsWithFall(heard, kRamp10));
    }

    void channelsOpenTwoAndApplyAtTheNextStart()
    {
        WindowFixture f(kQuick + "Channels=2\n");
        TfrmGenerator& w = *f.window;
        QVERIFY(item(w, "ChannelsLeft")->isChecked());
        auto* menu = w.findChild<QMenu*>(QStringLiteral("OutputChannels1"));
        QVERIFY(menu);
        control<QCheckBox>(w, "chkLoop")->setChecked(true);
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(!menu->isEnabled());
        QCOMPARE(f.backend->openedFormat().channels, 2);
        // As long a buffer in time as in mono.
        QCOMPARE(f.backend->openedFormat().bufferFrames, std::size_t{2048});
        QTRY_VERIFY(f.backend->playedData().size() > 40000);
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY(menu->isEnabled());
        const auto frames = samples16(f.backend->playedData());
        std::int32_t leftPeak = 0;
        for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
            QCOMPARE(frames[i + 1], 0);
            leftPeak = std::max(leftPeak, std::abs(frames[i]));
        }
        QVERIFY(leftPeak > 32000);

        item(w, "ChannelsMono")->trigger();
        f.backend->clearRecord();
        control<QPushButton>(w, "OnButton")->click();
        QCOMPARE(f.backend->openedFormat().channels, 1);
        control<QPushButton>(w, "OnButton")->click();
        w.close();
        QVERIFY(f.settingsFile().contains(QStringLiteral("Channels=0")));
    }
};

QTEST_MAIN(TestOutputOptions)
#include "test_outputoptions.moc"
