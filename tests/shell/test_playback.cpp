// Starting and stopping the tone through the real window on a virtual audio device:
// the LED, the output settings, the flash after a tone and its suppression for an
// On/Off stop, a tone that ends by itself, a rejected frequency, a failed start.

#include "tests/mocks/soundcarderror.h"
#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "generator/shell/ledshape.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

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
    return w.FSList->isEnabled() && w.Buffers->isEnabled() && w.BufferSizeEdit->isEnabled() &&
           w.WaveDevice->isEnabled() && w.cboSoundQuality->isEnabled();
}

bool outputSettingsDisabled(const TfrmGenerator& w)
{
    return !w.FSList->isEnabled() && !w.Buffers->isEnabled() && !w.BufferSizeEdit->isEnabled() &&
           !w.WaveDevice->isEnabled() && !w.cboSoundQuality->isEnabled();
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
            TfrmGenerator::Companions companions;
            companions.flash = [this] { ++flashes; };
            companions.hideScriptDialog = [this] { ++scriptDialogHidden; };
            f.window->setCompanions(companions);
        }
        TfrmGenerator& w() { return *f.window; }

        // Starts a tone with the device's clock held, and delivers the start
        // notification: a short tone on a device that plays as fast as it can would
        // otherwise end before the test could look at it.
        void startHeld()
        {
            f.backend->stopClock();
            w().OnButton->click();
            QCoreApplication::processEvents();
        }
        void release() { f.backend->runClock(1024, 0); }
    };

private slots:
    void onOffWhilePlayingStopsWithoutFlash()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        w.OnButton->click();
        QVERIFY(w.AudioOut1().Active());
        QVERIFY(outputSettingsDisabled(w));
        QCOMPARE(w.AudioOut1().FrameRate(), 44100);
        QCOMPARE(w.AudioOut1().NumBuffers(), 2);
        QCOMPARE(w.AudioOut1().BufferSize(), 4096);
        QVERIFY(!w.AudioOut1().Stereo());
        QTRY_COMPARE(w.LED->brushColor(), kLime);
        QVERIFY(w.ScriptStepBusy());

        w.OnButton->click();
        QVERIFY(!w.AudioOut1().Active());
        QTRY_COMPARE(w.LED->brushColor(), kRed);
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QCOMPARE(p.flashes, 0);
        QVERIFY(w.Flashscreenwhenfinished1->isChecked());

        // The suppression was for that one stop: a later tone that ends by itself
        // flashes again.
        w.chkLoop->setChecked(false);
        w.Duration->setText(QStringLiteral("1"));
        p.startHeld();
        QCOMPARE(w.LED->brushColor(), kLime);
        p.release();
        QTRY_COMPARE_WITH_TIMEOUT(w.LED->brushColor(), kRed, 5000);
        QCOMPARE(p.flashes, 1);
    }

    void toneEndsByItself()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        w.chkLoop->setChecked(false);
        w.Duration->setText(QStringLiteral("1"));
        p.startHeld();
        QCOMPARE(w.LED->brushColor(), kLime);
        QVERIFY(w.ScriptStepBusy());
        p.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.AudioOut1().Active(), 5000);
        QTRY_COMPARE(w.LED->brushColor(), kRed);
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
        w.OnButton->click();
        QTRY_COMPARE(w.LED->brushColor(), kLime);
        const float ratio = w.engine().InitialFreqRatio;
        w.fEdit->setText(QStringLiteral("30000"));
        QVERIFY(w.AudioOut1().Active()); // typing alone changes nothing
        p.f.leave(w.fEdit);
        QVERIFY(!w.AudioOut1().Active());
        QTRY_COMPARE(w.LED->brushColor(), kRed);
        QCOMPARE(w.engine().InitialFreqRatio, ratio);
        QCOMPARE(w.fEdit->text(), QStringLiteral("30000"));
        // This stop was not asked for with On/Off, so it flashes.
        QCOMPARE(p.flashes, 1);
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
        w.FSList->setCurrentIndex(bandwidth);
        w.cboSoundQuality->setCurrentIndex(resolution);
        emit w.cboSoundQuality->activated(resolution);
        w.BufferSizeEdit->setCurrentIndex(bufferSize);
        w.chkLoop->setChecked(false);
        w.Duration->setText(duration);
        w.OnButton->click();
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
        QCOMPARE(w.LED->brushColor(), kRed);
        QCOMPARE(p.flashes, 0);

        // The same tone looped plays.
        p.f.messages->notices.clear();
        w.chkLoop->setChecked(true);
        w.OnButton->click();
        QVERIFY(p.f.messages->notices.isEmpty());
        QVERIFY(w.AudioOut1().Active());
        w.stopsignal();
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
        QCOMPARE(w.LED->brushColor(), kLime);
        if (!stalls)
            p.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.AudioOut1().Active(), 5000);
        QTRY_COMPARE(w.LED->brushColor(), kRed);
        QCOMPARE(p.f.messages->notices, QStringList{kSoundcardErrorLead + reason});
        QCOMPARE(p.flashes, 0);
        QCOMPARE(p.scriptDialogHidden, 1);
        QVERIFY(outputSettingsEnabled(w));
        QVERIFY(!w.ScriptStepBusy());
        QVERIFY(w.Flashscreenwhenfinished1->isChecked());

        // Reported once; the next tone that ends by itself flashes as before.
        p.f.messages->notices.clear();
        w.chkLoop->setChecked(false);
        w.Duration->setText(QStringLiteral("1"));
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
        w.cboSoundQuality->setCurrentIndex(resolution);
        emit w.cboSoundQuality->activated(resolution);
        w.fEditExit();
        w.engine().SampleCounter = 0;
        w.engine().Phase = 0.0;
        std::vector<std::uint8_t> buffer(64, 0);
        std::int32_t size = 64;
        QVERIFY(w.AudioOut1FillBuffer(buffer.data(), size));
        QCOMPARE(size, 64);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer.data()), firstBytes.size()),
                 firstBytes);
        QCOMPARE(w.engine().SampleCounter, resolution == 1 ? 32 : 64);
    }

    void closingStopsTheOutput()
    {
        Playing p;
        TfrmGenerator& w = p.w();
        w.show();
        w.OnButton->click();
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
