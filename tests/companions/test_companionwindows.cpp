// The companion windows hooked into the real main window (virtual audio device,
// recorded message boxes): the slider's menu item, close box, range and position,
// the flash at the end of a tone, and what the screensaver hook is told.

#include "generator/shell/companionwindows.h"
#include "tests/shell/windowfixture.h"

#include "generator/shell/aboutbox.h"
#include "generator/shell/helpviewer.h"

#include "generator/audio/taudioout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <utility>
#include <vector>

using namespace varnel::companions;
using varnel::shell::CompanionWindows;
using varnel::shell::TfrmGenerator;

namespace {

// Bandwidth 11025 (22050 samples per second), 2 buffers of 4096 bytes, 16 bit.
QByteArray settings(bool flash, bool screensaver, bool freqSlider)
{
    return QByteArray("Fs=1\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\n") +
           "Flashscreenwhenfinished=" + (flash ? "1" : "0") +
           "\nDisableScreensaver=" + (screensaver ? "1" : "0") +
           "\nFreqSlider1=" + (freqSlider ? "1" : "0") + "\nPositiveOffset=0\n";
}

class RecordingInhibitor : public ScreensaverInhibitor {
public:
    explicit RecordingInhibitor(std::vector<std::pair<bool, bool>>& updates) : m_updates(updates) {}
    void update(bool outputActive, bool optionChecked) override
    {
        m_updates.emplace_back(outputActive, optionChecked);
    }

private:
    std::vector<std::pair<bool, bool>>& m_updates;
};

using Updates = std::vector<std::pair<bool, bool>>;

} // namespace

class TestCompanionWindows : public QObject {
    Q_OBJECT

private:
    struct Running {
        WindowFixture f;
        Updates screensaverUpdates;
        CompanionWindows companions;
        int colours = 0;

        explicit Running(const QByteArray& ini)
            : f(ini),
              companions(*f.window, std::make_unique<RecordingInhibitor>(screensaverUpdates))
        {
            QObject::connect(&companions.frmFlash(), &TfrmFlash::colourChanged,
                             [this] { ++colours; });
        }
        TfrmGenerator& w() { return *f.window; }
        TfrmFrequencySlider& slider() { return companions.frmFrequencySlider(); }
        QSlider* track() { return slider().findChild<QSlider*>("FreqSlider"); }
        QLineEdit* maxEdit() { return slider().findChild<QLineEdit*>("MaxFreqEdit"); }
    };

private slots:
    void creationAppliesTheRateWithoutShowing()
    {
        // The check mark comes back from the settings, the window stays hidden.
        Running r(settings(false, false, true));
        QVERIFY(r.w().FreqSlider1->isChecked());
        QVERIFY(!r.slider().isVisible());
        QCOMPARE(r.track()->maximum(), 3741);
        QCOMPARE(r.maxEdit()->text(), QString("11025"));
        // fEditExit ran with the item checked: the track bar is at 1000 Hz already.
        QCOMPARE(r.track()->value(), 2699);
        QVERIFY(r.f.messages->errors.isEmpty());

        // The first click unchecks the item and hides the hidden window, the second
        // shows it.
        QVERIFY(r.f.activate());
        r.w().FreqSlider1->trigger();
        QVERIFY(!r.w().FreqSlider1->isChecked());
        QVERIFY(!r.slider().isVisible());
        r.w().FreqSlider1->trigger();
        QVERIFY(r.w().FreqSlider1->isChecked());
        QVERIFY(r.slider().isVisible());
    }

    void menuItemOpensAtTheFrequencyAndTheSliderWritesBack()
    {
        Running r(settings(false, false, false));
        QVERIFY(r.f.activate());
        r.w().fEdit->setText("440");
        r.w().FreqSlider1->trigger();
        QVERIFY(r.slider().isVisible());
        QCOMPARE(r.w().SignalType->currentWidget(), r.w().Constant);
        QCOMPARE(r.track()->value(), 2342);
        QCOMPARE(r.w().fEdit->text(), QString("440"));

        QTRY_COMPARE(QApplication::activeWindow(), &r.slider());
        QTRY_VERIFY(r.track()->hasFocus());
        QTest::keyClick(r.track(), Qt::Key_Right);
        QCOMPARE(r.w().fEdit->text(), QString("441"));

        // Leaving fEdit in the main window moves the track bar without writing back.
        r.w().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), r.f.window.get());
        r.w().fEdit->setText("1000.4");
        r.f.leave(r.w().fEdit);
        QCOMPARE(r.track()->value(), 2699);
        QCOMPARE(r.w().fEdit->text(), QString("1000.4"));

        // The close box unchecks the item; choosing it again shows the window.
        QVERIFY(r.slider().close());
        QVERIFY(!r.w().FreqSlider1->isChecked());
        r.w().FreqSlider1->trigger();
        QVERIFY(r.slider().isVisible());
    }

    void unreadableFrequencyIsReportedAndTheWindowStaysHidden()
    {
        Running r(settings(false, false, false));
        QVERIFY(r.f.activate());
        r.w().SignalType->setCurrentWidget(r.w().Constant);
        r.w().fEdit->setText("0");
        r.w().FreqSlider1->trigger();
        QCOMPARE(r.f.messages->errors, QStringList{"Floating point division by zero"});
        QVERIFY(r.w().FreqSlider1->isChecked());
        QVERIFY(!r.slider().isVisible());
    }

    void bandwidthChangeMovesTheRightEnd()
    {
        Running r(settings(false, false, true));
        QVERIFY(r.f.activate());
        r.w().fEdit->setText("20000");
        r.w().FSList->setCurrentIndex(2); // 22050
        emit r.w().FSList->activated(2);
        QCOMPARE(r.track()->maximum(), 4042);
        QCOMPARE(r.maxEdit()->text(), QString("22050"));
        QCOMPARE(r.track()->value(), 4000);

        r.w().FSList->setCurrentIndex(0); // 5512.5
        emit r.w().FSList->activated(0);
        QCOMPARE(r.track()->maximum(), 3440);
        QCOMPARE(r.maxEdit()->text(), QString("5512"));
        QCOMPARE(r.track()->value(), 3440);
        // The main window lowered the frequency to the band's edge itself.
        QCOMPARE(r.w().fEdit->text(), QString("5512"));
    }

    void toneEndingByItselfFlashesAndTellsTheScreensaver()
    {
        Running r(settings(true, true, false));
        QVERIFY(r.f.activate());
        r.w().Duration->setText("1");
        r.w().chkLoop->setChecked(false);
        r.w().OnButtonClick();
        // The virtual device plays as fast as the event loop runs, so the start and the
        // stop are seen in what the hooks were told rather than caught in between.
        QTRY_COMPARE_WITH_TIMEOUT(r.screensaverUpdates.size(), 2u, 10000);
        QVERIFY(!r.w().ScriptStepBusy());
        QCOMPARE(r.colours, 6);
        QVERIFY(!r.companions.frmFlash().isVisible());
        QCOMPARE(r.screensaverUpdates, (Updates{{true, true}, {false, true}}));
    }

    void onOffStopAndOptionOffDoNotFlash()
    {
        Running r(settings(false, false, false));
        QVERIFY(r.f.activate());
        r.w().chkLoop->setChecked(true);
        r.w().OnButtonClick();
        QTRY_VERIFY(r.w().ScriptStepBusy());
        // Toggling the option while the tone plays takes effect at once.
        r.w().DisableScreensaver->trigger();
        r.w().DisableScreensaver->trigger();
        r.w().Flashscreenwhenfinished1->trigger();
        QVERIFY(r.w().Flashscreenwhenfinished1->isChecked());
        r.w().OnButtonClick(); // On/Off stop: no flash even with the option on
        QTRY_VERIFY(!r.w().ScriptStepBusy());
        QCOMPARE(r.colours, 0);
        QCOMPARE(r.screensaverUpdates,
                 (Updates{{true, false}, {true, true}, {true, false}, {false, false}}));

        // With the option off, a tone that ends by itself shows nothing either.
        r.w().Flashscreenwhenfinished1->trigger();
        r.w().chkLoop->setChecked(false);
        r.w().Duration->setText("1");
        r.w().OnButtonClick();
        QTRY_COMPARE_WITH_TIMEOUT(r.screensaverUpdates.size(), 6u, 10000);
        QCOMPARE(r.screensaverUpdates[4], std::make_pair(true, false));
        QCOMPARE(r.screensaverUpdates[5], std::make_pair(false, false));
        QVERIFY(!r.w().ScriptStepBusy());
        QCOMPARE(r.colours, 0);
    }

    void otherWindowsBelongToTheMainWindow()
    {
        Running r(settings(false, false, false));
        const QWindow* main = r.w().windowHandle();
        QVERIFY(main);
        for (QWidget* window :
             {static_cast<QWidget*>(&r.w().AboutBox()), static_cast<QWidget*>(&r.w().helpViewer()),
              static_cast<QWidget*>(&r.slider()),
              static_cast<QWidget*>(&r.companions.frmFlash())}) {
            // Kept above the main window by the window system, yet no child widget of it:
            // the About box must stay usable while the main window is disabled.
            QVERIFY2(window->windowHandle() && window->windowHandle()->transientParent() == main,
                     qPrintable(window->objectName()));
            QVERIFY(!window->parentWidget());
            QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
        }
    }

    void hiddenFlashButtonRunsTheFlash()
    {
        Running r(settings(false, false, false));
        r.w().btnFlash->click();
        QCOMPARE(r.colours, 6);
        QVERIFY(!r.companions.frmFlash().isVisible());
    }

    // Last, since it runs the application's own event loop to its end.
    void closingDuringTheFlashEndsTheProgram()
    {
        Running r(settings(true, false, false));
        QVERIFY(r.f.activate());
        r.w().Duration->setText("1");
        r.w().chkLoop->setChecked(false);
        // The user closes the main window as soon as the screen turns black.
        bool closed = false;
        QObject::connect(&r.companions.frmFlash(), &TfrmFlash::colourChanged, r.f.window.get(),
                         [&r, &closed] {
                             if (!closed)
                                 closed = r.w().close();
                         });
        QTimer::singleShot(0, r.f.window.get(), [&r] { r.w().OnButtonClick(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(closed);
        QVERIFY(r.colours > 0);
        QVERIFY(!r.w().isVisible());
    }
};

QTEST_MAIN(TestCompanionWindows)
#include "test_companionwindows.moc"
