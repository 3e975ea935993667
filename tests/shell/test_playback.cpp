// Starting and stopping the tone through the real window on a virtual audio device:
// the LED, the output settings, the flash after a tone and its suppression for an
// On/Off stop, a tone that ends by itself, a rejected frequency, a failed start.

#include "tests/mocks/soundcarderror.h"
#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"
#include "generator/shell/ledshape.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace varnel::shell;
using varnel::testing::kSoundcardErrorLead;

namespace {

const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);

// 44100 samples per second, 2 buffers of 4096 bytes, 16 bit, flash on.
const QByteArray kQuick = "Fs=2\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\n"
                          "Flashscreenwhenfinished=1\nDisableScreensaver=0\nFreqSlider1=0\n"
                          "PositiveOffset=0\n";

bool outputSettingsEnabled(const TfrmGenerator& w)
{
    return control<QComboBox>(w, "FSList")->isEnabled() &&
           control<QComboBox>(w, "Buffers")->isEnabled() &&
           control<QComboBox>(w, "BufferSizeEdit")->isEnabled() &&
           control<QComboBox>(w, "WaveDevice")->isEnabled() &&
           control<QComboBox>(w, "cboSoundQuality")->isEnabled();
}

bool outputSettingsDisabled(const TfrmGenerator& w)
{
    return !control<QComboBox>(w, "FSList")->isEnabled() &&
           !control<QComboBox>(w, "Buffers")->isEnabled() &&
           !control<QComboBox>(w, "BufferSizeEdit")->isEnabled() &&
           !control<QComboBox>(w, "WaveDevice")->isEnabled() &&
           !control<QComboBox>(w, "cboSoundQuality")->isEnabled();
}

// The loudest 16-bit mono sample among the played bytes from `fromSample` on.
int peakFrom(const std::vector<std::uint8_t>& played, std::size_t fromSample = 0)
{
    int peak = 0;
    for (std::size_t i = 2 * fromSample; i + 1 < played.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(played[i] | (played[i + 1] << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// The peak a full-scale sine has at this level.
int peakAtLevel(int level)
{
    return static_cast<int>(std::lround(32767.0 * varnel::engine::levelFactorForLevel(level)));
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT

private:
    struct Playing {
        WindowFixture f{kQuick};
        int flashes = 0;
        int scriptDialogHidden = 0;

        Playing()
        {
            QObject::connect(f.window.get(), &TfrmGenerator::flashRequested, f.window.get(),
                             [this] { ++flashes; });
            QObject::connect(f.window.get(), &TfrmGenerator::outputFailed, f.window.get(),
                             [this] { ++scriptDialogHidden; });
        }
        TfrmGenerator& w() { return *f.window; }

        // Starts a tone with the device's clock held, and delivers the start
        // notification: a short tone on a device that plays as fast as it can would
        // otherwise end before the test could look at it.
        void startHeld()
        {
            f.backend->stopClock();
            control<QPushButton>(w(), "OnButton")->click();
            QCoreApplication::processEvents();
        }
        void release() { f.backend->runClock(1024, 0); }
    };

private slots:
    void onOffWhilePlayingStopsWithoutFlash()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(w.AudioOut1().Active());
        QVERIFY(outputSettingsDisabled(w));
        QCOMPARE(w.AudioOut1().FrameRate(), 44100);
        QCOMPARE(w.AudioOut1().NumBuffers(), 2);
        QCOMPARE(w.AudioOut1().BufferSize(), 4096);
        QVERIFY(!w.AudioOut1().Stereo());
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kLime);
        QVERIFY(w.ScriptStepBusy());

        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(!w.AudioOut1().Active());
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kRed);
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QCOMPARE(p.flashes, 0);
        QVERIFY(control<QAction>(w, "Flashscreenwhenfinished1")->isChecked());

        // The suppression was for that one stop: a later tone that ends by itself
        // flashes again.
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("1"));
        p.startHeld();
        QCOMPARE(control<LedShape>(w, "LED")->brushColor(), kLime);
        p.release();
        QTRY_COMPARE_WITH_TIMEOUT(control<LedShape>(w, "LED")->brushColor(), kRed, 5000);
        QCOMPARE(p.flashes, 1);
    }

    void toneEndsByItself()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("1"));
        p.startHeld();
        QCOMPARE(control<LedShape>(w, "LED")->brushColor(), kLime);
        QVERIFY(w.ScriptStepBusy());
        p.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.AudioOut1().Active(), 5000);
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kRed);
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QCOMPARE(p.flashes, 1);
        QVERIFY(p.f.messages->notices.isEmpty());
    }

    void rejectedFrequencyStopsThePlayingTone()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        QVERIFY(p.f.activate());
        control<QPushButton>(w, "OnButton")->click();
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kLime);
        const float ratio = w.engine().InitialFreqRatio;
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("30000"));
        QVERIFY(w.AudioOut1().Active()); // typing alone changes nothing
        p.f.leave(control<QLineEdit>(w, "fEdit"));
        QVERIFY(!w.AudioOut1().Active());
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kRed);
        QCOMPARE(w.engine().InitialFreqRatio, ratio);
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("30000"));
        // This stop was not asked for with On/Off, so it flashes.
        QCOMPARE(p.flashes, 1);
    }

    // The user's keys in the level field while a tone plays at level 20: a text on its
    // way to a number is left as typed and the level stays; a whole number is heard at
    // once; leaving the field settles the text. Measured on the played samples.
    void levelTypingNeverJumps_data()
    {
        // Backspaces from the end of "20", or (-1) the whole text selected, then the keys
        // typed and the text pasted.
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("heard");
        QTest::addColumn<QString>("afterLeaving");
        QTest::addColumn<int>("heardAfterLeaving");
        // "20", "2" (heard at once), "" (stays at 2).
        QTest::addRow("backspace to empty") << 2 << ""
                                            << ""
                                            << "" << 2 << "0" << 0;
        QTest::addRow("selection deleted") << -1 << ""
                                           << ""
                                           << "" << 20 << "0" << 0;
        QTest::addRow("50.") << -1 << "50."
                             << ""
                             << "50." << 50 << "50" << 50;
        QTest::addRow("50.5") << -1 << "50.5"
                              << ""
                              << "50.5" << 50 << "50" << 50;
        QTest::addRow("minus") << -1 << "-"
                               << ""
                               << "-" << 20 << "0" << 0;
        QTest::addRow("minus 5") << -1 << "-5"
                                 << ""
                                 << "0" << 0 << "0" << 0;
        QTest::addRow("1e") << -1 << "1e"
                            << ""
                            << "1e" << 1 << "1" << 1;
        QTest::addRow("hexadecimal") << -1 << "0x10"
                                     << ""
                                     << "0x10" << 0 << "16" << 16;
        QTest::addRow("paste abc") << -1 << ""
                                   << "abc"
                                   << "abc" << 20 << "0" << 0;
        QTest::addRow("paste 35") << -1 << ""
                                  << "35"
                                  << "35" << 35 << "35" << 35;
        QTest::addRow("whole number") << -1 << "35"
                                      << ""
                                      << "35" << 35 << "35" << 35;
    }

    void levelTypingNeverJumps()
    {
        QFETCH(int, backspaces);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, heard);
        QFETCH(QString, afterLeaving);
        QFETCH(int, heardAfterLeaving);
        Playing p;
        TfrmGenerator& w = p.w();
        QVERIFY(p.f.activate());
        auto* level = control<QLineEdit>(w, "Amplitude");
        level->setText(QStringLiteral("20"));
        control<QPushButton>(w, "OnButton")->click();
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kLime);
        // Well past the two queued buffers: the tone is heard at level 20.
        QTRY_VERIFY(p.f.backend->played().size() > 2 * 44100);
        QVERIFY(std::abs(peakFrom(p.f.backend->played(), 44100) - peakAtLevel(20)) <= 1);

        level->setFocus(Qt::TabFocusReason);
        p.f.backend->clearRecord();
        QTest::keyClick(level, Qt::Key_End);
        if (backspaces < 0) {
            QTest::keyClick(level, Qt::Key_Home, Qt::ShiftModifier);
            QTest::keyClick(level, Qt::Key_Delete);
        }
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(level, Qt::Key_Backspace);
        QTest::keyClicks(level, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(level, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(level->text(), shown);
        QVERIFY(level->hasFocus());
        QVERIFY(w.AudioOut1().Active());
        QTRY_VERIFY(p.f.backend->played().size() > 2 * 44100);
        // Nothing on the way is louder than the level before or the one typed, and the
        // level typed is what is heard now.
        const int loudest = peakAtLevel(std::max(20, heard));
        QVERIFY2(peakFrom(p.f.backend->played()) <= loudest + 1,
                 qPrintable(QStringLiteral("peak %1 while typing, at most %2 expected")
                                .arg(peakFrom(p.f.backend->played()))
                                .arg(loudest)));
        QVERIFY(std::abs(peakFrom(p.f.backend->played(), 44100) - peakAtLevel(heard)) <= 1);
        QVERIFY(p.f.messages->errors.isEmpty());

        p.f.backend->clearRecord();
        control<QPushButton>(w, "OnButton")->setFocus(Qt::TabFocusReason);
        QCOMPARE(level->text(), afterLeaving);
        QTRY_VERIFY(p.f.backend->played().size() > 2 * 44100);
        QVERIFY(peakFrom(p.f.backend->played()) <=
                peakAtLevel(std::max(heard, heardAfterLeaving)) + 1);
        QVERIFY(std::abs(peakFrom(p.f.backend->played(), 44100) - peakAtLevel(heardAfterLeaving)) <=
                1);
        control<QPushButton>(w, "OnButton")->click(); // stops the tone
    }

    // A start whose frequencies the range check refuses does not play the tone of the
    // last accepted ones: it is refused with one message that names the field, its
    // value and the range, and the window stays stopped.
    void outOfRangeStartIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bandwidth");
        QTest::addColumn<QString>("message");
        QTest::addRow("final frequency left on the sweep page")
            << QByteArray("Fs=1")
            << "The final frequency (30000 Hz) must be above 0 and below 11025 Hz, half the "
               "sample rate.";
        QTest::addRow("frequency brought down to the band edge")
            << QByteArray("Fs=2")
            << "The frequency (11025 Hz) must be above 0 and below 11025 Hz, half the sample "
               "rate.";
    }

    void outOfRangeStartIsRefused()
    {
        QFETCH(QByteArray, bandwidth);
        QFETCH(QString, message);
        WindowFixture f(QByteArray(kQuick).replace("Fs=2", bandwidth));
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        auto* fEdit = control<QLineEdit>(w, "fEdit");
        auto* SignalType = control<QTabWidget>(w, "SignalType");
        if (bandwidth == "Fs=1") {
            // 30000 typed as the sweep's end, then 2000 on the constant page and Enter.
            SignalType->setCurrentWidget(control<QWidget>(w, "Sweep"));
            auto* fFinal = control<QLineEdit>(w, "fFinal");
            fFinal->setFocus(Qt::TabFocusReason);
            fFinal->selectAll();
            QTest::keyClicks(fFinal, QStringLiteral("30000"));
            SignalType->setCurrentWidget(control<QWidget>(w, "Constant"));
            fEdit->setFocus(Qt::TabFocusReason);
            fEdit->selectAll();
            QTest::keyClicks(fEdit, QStringLiteral("2000"));
        } else {
            // 15000 Hz at bandwidth 22050, then bandwidth 11025 chosen: the field comes
            // down to 11025, which the range check refuses.
            fEdit->setText(QStringLiteral("15000"));
            f.leave(fEdit);
            control<QComboBox>(w, "FSList")->setCurrentIndex(1);
            emit control<QComboBox>(w, "FSList")->activated(1);
            QCOMPARE(fEdit->text(), QStringLiteral("11025"));
            fEdit->setFocus(Qt::TabFocusReason);
        }
        const float before = w.engine().InitialFreqRatio;
        QTest::keyClick(fEdit, Qt::Key_Return);
        QCOMPARE(f.messages->errors, QStringList{message});
        QVERIFY(f.messages->notices.isEmpty());
        QVERIFY(!w.AudioOut1().Active());
        QCOMPARE(f.backend->openCount(), 0);
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QCOMPARE(w.engine().InitialFreqRatio, before);
        QTest::qWait(50);
        QCOMPARE(control<LedShape>(w, "LED")->brushColor(), kRed);
        QVERIFY(f.backend->played().empty());

        // With the field mended the tone starts, at the frequency shown.
        if (bandwidth == "Fs=1") {
            SignalType->setCurrentWidget(control<QWidget>(w, "Sweep"));
            control<QLineEdit>(w, "fFinal")->setText(QStringLiteral("10000"));
            SignalType->setCurrentWidget(control<QWidget>(w, "Constant"));
        } else {
            fEdit->selectAll();
            QTest::keyClicks(fEdit, QStringLiteral("11024"));
        }
        fEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fEdit, Qt::Key_Return);
        QVERIFY(w.AudioOut1().Active());
        QCOMPARE(f.messages->errors.size(), 1);
        const double shown = fEdit->text().toDouble();
        QCOMPARE(w.engine().InitialFreqRatio, static_cast<float>(shown / w.engine().SampleRate));
        control<QPushButton>(w, "OnButton")->click(); // stops the tone
    }

    // A tone that ends within the first buffer cannot start.
    void failedStart_data()
    {
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("bandwidth");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("bufferSize");
        QTest::addRow("no duration") << "0" << 2 << 1 << 0;
        // 11025 samples at 8 bits fit in one buffer of 16384 bytes.
        QTest::addRow("one second at 5512.5 Hz bandwidth") << "1" << 0 << 0 << 2;
    }

    void failedStart()
    {
        QFETCH(QString, duration);
        QFETCH(int, bandwidth);
        QFETCH(int, resolution);
        QFETCH(int, bufferSize);
        Playing p;
        TfrmGenerator& w = p.w();
        control<QComboBox>(w, "FSList")->setCurrentIndex(bandwidth);
        control<QComboBox>(w, "cboSoundQuality")->setCurrentIndex(resolution);
        emit control<QComboBox>(w, "cboSoundQuality")->activated(resolution);
        control<QComboBox>(w, "BufferSizeEdit")->setCurrentIndex(bufferSize);
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QLineEdit>(w, "Duration")->setText(duration);
        // Inside the narrowest band, so that the range check lets the start go ahead.
        control<QLineEdit>(w, "fFinal")->setText(QStringLiteral("5000"));
        control<QPushButton>(w, "OnButton")->click();
#ifdef Q_OS_WIN
        const QString system = QStringLiteral("Windows");
#else
        const QString system = QStringLiteral("the system");
#endif
        QCOMPARE(p.f.messages->notices,
                 QStringList{QStringLiteral("Soundcard Error! The system message returned by ") +
                             system +
                             QStringLiteral(" was: \nThere must be at least one filled buffer")});
        QVERIFY(!w.AudioOut1().Active());
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QCOMPARE(p.scriptDialogHidden, 1);
        QTest::qWait(50);
        QCOMPARE(control<LedShape>(w, "LED")->brushColor(), kRed);
        QCOMPARE(p.flashes, 0);

        // The same tone looped plays.
        p.f.messages->notices.clear();
        control<QCheckBox>(w, "chkLoop")->setChecked(true);
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(p.f.messages->notices.isEmpty());
        QVERIFY(w.AudioOut1().Active());
        control<QPushButton>(w, "OnButton")->click(); // stops the tone
    }

    // A device lost while the tone plays (it fails, or it stops taking data) is
    // reported once with the failed-start box's wording, without the flash, and the
    // window is back in its stopped state; the script dialog is hidden, which ends a
    // run.
    void deviceLostWhilePlaying_data()
    {
        QTest::addColumn<bool>("stalls");
        QTest::addColumn<QString>("reason");
        QTest::addRow("the device fails") << false << "Device unavailable (the server went away)";
        QTest::addRow("the device stops taking data")
            << true << "Device unavailable (the output device stopped responding)";
    }

    void deviceLostWhilePlaying()
    {
        QFETCH(bool, stalls);
        QFETCH(QString, reason);
        Playing p;
        TfrmGenerator& w = p.w();
        if (!stalls)
            p.f.backend->failAfterFrames(8192, reason.toStdString());
        p.startHeld();
        QCOMPARE(control<LedShape>(w, "LED")->brushColor(), kLime);
        if (!stalls)
            p.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.AudioOut1().Active(), 5000);
        QTRY_COMPARE(control<LedShape>(w, "LED")->brushColor(), kRed);
        QCOMPARE(p.f.messages->notices, QStringList{kSoundcardErrorLead + reason});
        QCOMPARE(p.flashes, 0);
        QCOMPARE(p.scriptDialogHidden, 1);
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QVERIFY(control<QAction>(w, "Flashscreenwhenfinished1")->isChecked());

        // Reported once; the next tone that ends by itself flashes as before.
        p.f.messages->notices.clear();
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("1"));
        p.startHeld();
        p.release();
        QTRY_COMPARE_WITH_TIMEOUT(p.flashes, 1, 5000);
        QVERIFY(p.f.messages->notices.isEmpty());
    }

    // The first sample of 1000 Hz at 44100 samples per second is 4653, written as two
    // bytes at 16 bits and as one unsigned byte (4653 div 256 + 128) at 8 bits.
    void fillUsesTheChosenSampleWidth_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QByteArray>("firstBytes");
        QTest::addRow("16 bit") << 1 << QByteArray("\x2d\x12", 2);
        QTest::addRow("8 bit") << 0 << QByteArray("\x92", 1);
    }

    void fillUsesTheChosenSampleWidth()
    {
        QFETCH(int, resolution);
        QFETCH(QByteArray, firstBytes);
        Playing p;
        TfrmGenerator& w = p.w();
        control<QComboBox>(w, "cboSoundQuality")->setCurrentIndex(resolution);
        emit control<QComboBox>(w, "cboSoundQuality")->activated(resolution);
        p.f.chooseShownWaveForm();
        w.engine().SampleCounter = 0;
        w.engine().Phase = 0.0;
        std::vector<std::uint8_t> buffer(64, 0);
        std::int32_t size = 64;
        QVERIFY(w.AudioOut1().OnFillBuffer(buffer.data(), size));
        QCOMPARE(size, 64);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer.data()), firstBytes.size()),
                 firstBytes);
        QCOMPARE(w.engine().SampleCounter, resolution == 1 ? 32 : 64);
    }

    // A fill plays what the controls show when it runs: the wave form chosen, the page
    // and Loop, each changed just before it. A fill that begins 100 samples before the
    // tone's end shows Loop.
    void fillFollowsTheControls_data()
    {
        QTest::addColumn<int>("waveForm");
        QTest::addColumn<bool>("sweepPage");
        QTest::addColumn<bool>("loop");
        QTest::addRow("square") << 1 << false << true;
        QTest::addRow("triangle") << 2 << false << true;
        QTest::addRow("sweep page") << 0 << true << true;
        QTest::addRow("loop off") << 0 << false << false;
    }

    void fillFollowsTheControls()
    {
        QFETCH(int, waveForm);
        QFETCH(bool, sweepPage);
        QFETCH(bool, loop);
        Playing p;
        TfrmGenerator& w = p.w();
        auto* list = control<QComboBox>(w, "WaveForm");
        list->setCurrentIndex(waveForm);
        emit list->activated(waveForm);
        control<QTabWidget>(w, "SignalType")
            ->setCurrentWidget(control<QWidget>(w, sweepPage ? "Sweep" : "Constant"));
        control<QCheckBox>(w, "chkLoop")->setChecked(loop);
        p.f.chooseShownWaveForm();
        w.engine().SampleCounter = w.engine().SamplesPerTone - 100;
        varnel::engine::EngineState reference = w.engine();
        std::vector<std::uint8_t> expected(4096, 0);
        const bool expectedMore = varnel::engine::fillBuffer(
            reference, expected.data(), 4096,
            {loop, varnel::engine::waveFormOfItem(waveForm), sweepPage, 16});

        std::vector<std::uint8_t> played(4096, 0);
        std::int32_t size = 4096;
        QCOMPARE(w.AudioOut1().OnFillBuffer(played.data(), size), expectedMore);
        QCOMPARE(expectedMore, loop);
        QCOMPARE(size, 4096);
        QCOMPARE(played, expected);
        QCOMPARE(w.engine().SampleCounter, reference.SampleCounter);
        QCOMPARE(w.engine().PhaseIncrement, reference.PhaseIncrement);
    }

    void closingStopsTheOutput()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        w.show();
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(w.AudioOut1().Active());
        QVERIFY(w.close());
        QVERIFY(!w.AudioOut1().Active());
        QTest::qWait(50);
        QCOMPARE(p.flashes, 0); // no flash on the way out
        QVERIFY(p.f.settingsFile().contains(QStringLiteral("Fs=2")));
    }
};

QTEST_MAIN(TestPlayback)
#include "test_playback.moc"
