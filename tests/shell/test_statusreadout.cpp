// The live readout in the main window's status bar, on a virtual audio device whose
// clock the test drives: the frequency shown for a consumed-sample count is the
// engine's at the sample then heard, through sweeps, loop restarts and the device's
// own latency; the status bar's place, its Tools item and its setting.

#include "tests/shell/controls.h"
#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "generator/engine/parameters.h"
#include "generator/engine/toneposition.h"
#include "generator/shell/statusreadout.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

using namespace varnel::engine;
using namespace varnel::shell;
using varnel::testing::VirtualAudioDevice;

namespace {

// 44100 samples per second, 2 buffers of 4096 bytes, 16 bit.
const QByteArray kQuick = "Fs=2\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\n"
                          "Flashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\n"
                          "PositiveOffset=0\n";
constexpr std::int32_t kRate = 44100;
constexpr std::uint64_t kLength = 2 * kRate;
// Without Loop the output plays whole buffers only: the buffer that holds the tone's
// end has no data to follow, and the output does not queue it.
constexpr std::uint64_t kLastQueued = kLength / 2048 * 2048;

struct ReadoutCase {
    QString page; // "constant" or "sweep"
    bool logarithmic;
    bool loop;
    std::size_t latencyFrames;
    std::vector<std::uint64_t> consumed; // ascending counts of frames the device took
};

// The tone as the engine derives it from the same texts, filled by the reference
// engine up to the sample `heard`: its increment is the one that sample is computed with.
EngineState referenceAt(const ReadoutCase& c, std::uint64_t heard)
{
    EngineState state;
    state.SampleRate = kRate;
    state.SamplesPerTone = static_cast<std::int32_t>(kLength);
    deriveFrequencies(state, c.page == "sweep", "1234.5", "100", "10000", c.logarithmic);
    startTone(state);
    const FillSettings settings{c.loop, WaveForm::Sine, c.page == "sweep", 16};
    if (!c.loop)
        heard = std::min(heard, kLength - 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(heard) * 2);
    fillBufferReference(state, buffer.data(), static_cast<std::int32_t>(buffer.size()), settings);
    return state;
}

// Plays up to `target` frames in the device's periods, letting the window refill the
// queue between them, as a real device's clock would. False when the stream ended first.
bool playTo(VirtualAudioDevice& device, std::uint64_t target)
{
    while (device.framesPlayed() < target) {
        if (device.play(std::min<std::size_t>(512, target - device.framesPlayed())) == 0)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(ReadoutCase)

class TestStatusReadout : public QObject {
    Q_OBJECT

private slots:
    void showsTheEngineFrequencyOfTheSampleHeard_data()
    {
        QTest::addColumn<ReadoutCase>("c");
        QTest::addRow("constant") << ReadoutCase{"constant", true, false, 0, {0, 5000, 70000}};
        QTest::addRow("log sweep")
            << ReadoutCase{"sweep", true, false, 0, {1, 4410, 30000, 61234, kLastQueued - 1}};
        QTest::addRow("linear sweep")
            << ReadoutCase{"sweep", false, false, 0, {1, 20000, 44100, kLastQueued - 1}};
        QTest::addRow("log sweep across a loop restart")
            << ReadoutCase{"sweep",
                           true,
                           true,
                           0,
                           {kLength - 300, kLength - 1, kLength, kLength + 1, 2 * kLength + 4321}};
        QTest::addRow("linear sweep across a loop restart")
            << ReadoutCase{"sweep", false, true, 0, {kLength - 2, kLength + 2, kLength + 30000}};
        // What the device still holds has not been heard: the readout is that far
        // behind the consumed count.
        QTest::addRow("log sweep behind the device's latency")
            << ReadoutCase{"sweep",
                           true,
                           true,
                           3000,
                           {2000, 3001, 50000, kLength + 2999, kLength + 3000, kLength + 9000}};
    }

    void showsTheEngineFrequencyOfTheSampleHeard()
    {
        QFETCH(ReadoutCase, c);
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        auto* readout = w.findChild<StatusReadout*>();
        QVERIFY(readout);
        f.backend->stopClock();
        f.backend->setLatencyFrames(c.latencyFrames);
        control<QTabWidget>(w, "SignalType")
            ->setCurrentWidget(c.page == "sweep" ? control<QWidget>(w, "Sweep")
                                                 : control<QWidget>(w, "Constant"));
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("1234.5"));
        control<QLineEdit>(w, "fInit")->setText(QStringLiteral("100"));
        control<QLineEdit>(w, "fFinal")->setText(QStringLiteral("10000"));
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("2"));
        control<QCheckBox>(w, "Logarithmic")->setChecked(c.logarithmic);
        control<QCheckBox>(w, "chkLoop")->setChecked(c.loop);
        control<QLineEdit>(w, "Amplitude")->setText(QStringLiteral("94"));
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(w.AudioOut1().Active());
        QCoreApplication::processEvents();

        for (const std::uint64_t consumed : c.consumed) {
            QVERIFY(playTo(*f.backend, consumed));
            QVERIFY(w.AudioOut1().Active());
            readout->refresh();
            const std::uint64_t heard = consumed > c.latencyFrames ? consumed - c.latencyFrames : 0;
            const EngineState engine = referenceAt(c, heard);
            const auto shown = readout->position();
            QVERIFY(shown);
            QCOMPARE(shown->phaseIncrement, engine.PhaseIncrement);
            const std::uint64_t counter = c.loop ? heard % kLength : std::min(heard, kLength);
            QCOMPARE(static_cast<std::uint64_t>(shown->sampleCounter), counter);
            QCOMPARE(readout->text(),
                     StatusReadout::readoutText(frequencyHz(engine.PhaseIncrement, kRate),
                                                static_cast<double>(counter) / kRate, 2.0,
                                                w.engine().LevelFactor));
            // Never the fill's position, which is a queue ahead.
            QVERIFY(static_cast<std::uint64_t>(w.engine().SampleCounter) != counter ||
                    (!c.loop && counter == kLength));
        }
        QVERIFY(readout->text().endsWith(QStringLiteral(" / 0:02 \u00b7 level \u22126 dB")));

        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY(readout->text().isEmpty());
        QVERIFY(!readout->position());
    }

    // A frequency left while a looped tone plays reaches the fills at once but the
    // listener only after the queue: the readout changes at the first sample computed
    // with it, and keeps it through the loop's restarts.
    void followsAFieldChangedWhileTheTonePlays()
    {
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        auto* readout = w.findChild<StatusReadout*>();
        QVERIFY(f.activate());
        f.backend->stopClock();
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Constant"));
        auto* frequency = control<QLineEdit>(w, "fEdit");
        frequency->setText(QStringLiteral("1000"));
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("2"));
        control<QCheckBox>(w, "chkLoop")->setChecked(true);
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(playTo(*f.backend, 10000));

        frequency->setText(QStringLiteral("500"));
        f.leave(frequency);
        // The next fill starts where the engine stands, a queue ahead of the device.
        const auto changed = static_cast<std::uint64_t>(w.engine().SampleCounter);
        QVERIFY(changed > 10000);
        for (const auto& [frame, shown] :
             {std::pair{changed - 1, QStringLiteral("1000.0 Hz")},
              std::pair{changed, QStringLiteral("500.0 Hz")},
              std::pair{kLength + 100, QStringLiteral("500.0 Hz \u00b7 0:00.0 / 0:02")}}) {
            QVERIFY(playTo(*f.backend, frame));
            readout->refresh();
            QVERIFY2(readout->text().startsWith(shown),
                     qPrintable(QStringLiteral("at frame %1: %2").arg(frame).arg(readout->text())));
        }
    }

    void readoutText_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("length");
        QTest::addColumn<float>("levelFactor");
        QTest::addColumn<QString>("text");
        QTest::addRow("issue example")
            << 1234.5 << 7.25 << 10.0 << levelFactorForLevel(94)
            << QStringLiteral("1234.5 Hz \u00b7 0:07.2 / 0:10 \u00b7 level \u22126 dB");
        QTest::addRow("full level, start")
            << 100.0 << 0.0 << 3.0 << levelFactorForLevel(100)
            << QStringLiteral("100.0 Hz \u00b7 0:00.0 / 0:03 \u00b7 level 0 dB");
        QTest::addRow("time is cut, not rounded")
            << 9999.96 << 9.99 << 10.0 << levelFactorForLevel(0)
            << QStringLiteral("10000.0 Hz \u00b7 0:09.9 / 0:10 \u00b7 level \u2212100 dB");
        QTest::addRow("minutes") << 50.04 << 125.5 << 120.0 << levelFactorForLevel(57)
                                 << QStringLiteral(
                                        "50.0 Hz \u00b7 2:05.5 / 2:00 \u00b7 level \u221243 dB");
        QTest::addRow("factor underflowed to 0")
            << 440.0 << 1.0 << 2.0 << 0.0f
            << QStringLiteral("440.0 Hz \u00b7 0:01.0 / 0:02 \u00b7 level \u2212\u221e dB");
    }

    void readoutText()
    {
        QFETCH(double, frequency);
        QFETCH(double, elapsed);
        QFETCH(double, length);
        QFETCH(float, levelFactor);
        QFETCH(QString, text);
        QCOMPARE(StatusReadout::readoutText(frequency, elapsed, length, levelFactor), text);
    }

    // The bar lies below the client area, which keeps its size and place; the Tools
    // item shows and hides it, and the choice is kept.
    void barBelowTheClientAreaAndKept()
    {
        QByteArray ini;
        {
            WindowFixture f(kQuick);
            TfrmGenerator& w = *f.window;
            QVERIFY(f.activate());
            QVERIFY(control<QAction>(w, "ShowStatusBar1")->isCheckable() &&
                    control<QAction>(w, "ShowStatusBar1")->isChecked());
            QCOMPARE(control<QAction>(w, "ShowStatusBar1")->text(),
                     QStringLiteral("Show &Status Bar"));
            QVERIFY(control<QMenu>(w, "Recall1")
                        ->actions()
                        .contains(control<QAction>(w, "ShowStatusBar1")));
            QVERIFY(w.statusBar()->isVisible());
            const QRect client = w.centralWidget()->geometry();
            QCOMPARE(client.size(), QSize(652, 373));
            QCOMPARE(w.statusBar()->geometry().top(), client.bottom() + 1);
            const int withBar = w.height();

            control<QAction>(w, "ShowStatusBar1")->trigger();
            QVERIFY(!w.statusBar()->isVisible());
            QTRY_COMPARE(w.height(), withBar - w.statusBar()->height());
            QCOMPARE(w.centralWidget()->geometry(), client);
            // Hidden, it computes nothing while a tone plays.
            control<QPushButton>(w, "OnButton")->click();
            auto* readout = w.findChild<StatusReadout*>();
            readout->refresh();
            QVERIFY(!readout->position());
            control<QPushButton>(w, "OnButton")->click();
            w.close();
            ini = f.settingsFile().toLatin1();
            QVERIFY(ini.contains("StatusBar=0"));
        }
        WindowFixture again(ini.mid(ini.indexOf('\n') + 1));
        QVERIFY(!control<QAction>(*again.window, "ShowStatusBar1")->isChecked());
        QVERIFY(again.window->statusBar()->isHidden());
    }

    // With the bar on, as it starts, the settings file keeps only the nine.
    void defaultLeavesTheSettingsFileAlone()
    {
        WindowFixture f(kQuick);
        f.window->close();
        QVERIFY(!f.settingsFile().contains(QStringLiteral("StatusBar")));
    }
};

QTEST_MAIN(TestStatusReadout)
#include "test_statusreadout.moc"
