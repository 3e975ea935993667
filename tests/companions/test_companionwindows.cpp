// The companion windows hooked into the real main window (virtual audio device,
// recorded message boxes): the slider's menu item, close box, range and position,
// the flash at the end of a tone, and what the screensaver hook is told.

#include "generator/app/wiring.h"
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
using varnel::app::connectCompanions;
using varnel::shell::CompanionWindows;
using varnel::shell::EndOfToneFlash;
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

// Notes whether a window was ever shown.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget& window, bool& shown) : m_shown(shown) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_shown = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool& m_shown;
};

} // namespace

class TestCompanionWindows : public QObject {
    Q_OBJECT

private:
    struct Running {
        WindowFixture f;
        Updates screensaverUpdates;
        CompanionWindows companions;
        int colours = 0;

        explicit Running(const QByteArray& ini, EndOfToneFlash flash = EndOfToneFlash::Shown)
            : f(ini), companions(*f.window, *f.window,
                                 std::make_unique<RecordingInhibitor>(screensaverUpdates))
        {
            connectCompanions(*f.window, companions, flash);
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
        QVERIFY(control<QAction>(r.w(), "FreqSlider1")->isChecked());
        QVERIFY(!r.slider().isVisible());
        QCOMPARE(r.track()->maximum(), 3741);
        QCOMPARE(r.maxEdit()->text(), QString("11025"));
        // fEditExit ran with the item checked: the track bar is at 1000 Hz already.
        QCOMPARE(r.track()->value(), 2699);
        QVERIFY(r.f.messages->errors.isEmpty());

        // The first click unchecks the item and hides the hidden window, the second
        // shows it.
        QVERIFY(r.f.activate());
        control<QAction>(r.w(), "FreqSlider1")->trigger();
        QVERIFY(!control<QAction>(r.w(), "FreqSlider1")->isChecked());
        QVERIFY(!r.slider().isVisible());
        control<QAction>(r.w(), "FreqSlider1")->trigger();
        QVERIFY(control<QAction>(r.w(), "FreqSlider1")->isChecked());
        QVERIFY(r.slider().isVisible());
    }

    void menuItemOpensAtTheFrequencyAndTheSliderWritesBack()
    {
        Running r(settings(false, false, false));
        QVERIFY(r.f.activate());
        control<QLineEdit>(r.w(), "fEdit")->setText("440");
        control<QAction>(r.w(), "FreqSlider1")->trigger();
        QVERIFY(r.slider().isVisible());
        QCOMPARE(control<QTabWidget>(r.w(), "SignalType")->currentWidget(),
                 control<QWidget>(r.w(), "Constant"));
        QCOMPARE(r.track()->value(), 2342);
        QCOMPARE(control<QLineEdit>(r.w(), "fEdit")->text(), QString("440"));

        QTRY_COMPARE(QApplication::activeWindow(), &r.slider());
        QTRY_VERIFY(r.track()->hasFocus());
        QTest::keyClick(r.track(), Qt::Key_Right);
        QCOMPARE(control<QLineEdit>(r.w(), "fEdit")->text(), QString("441"));

        // Leaving fEdit in the main window moves the track bar without writing back.
        r.w().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), r.f.window.get());
        control<QLineEdit>(r.w(), "fEdit")->setText("1000.4");
        r.f.leave(control<QLineEdit>(r.w(), "fEdit"));
        QCOMPARE(r.track()->value(), 2699);
        QCOMPARE(control<QLineEdit>(r.w(), "fEdit")->text(), QString("1000.4"));

        // The close box unchecks the item; choosing it again shows the window.
        QVERIFY(r.slider().close());
        QVERIFY(!control<QAction>(r.w(), "FreqSlider1")->isChecked());
        control<QAction>(r.w(), "FreqSlider1")->trigger();
        QVERIFY(r.slider().isVisible());
    }

    void unreadableFrequencyIsReportedAndTheWindowStaysHidden()
    {
        Running r(settings(false, false, false));
        QVERIFY(r.f.activate());
        control<QTabWidget>(r.w(), "SignalType")
            ->setCurrentWidget(control<QWidget>(r.w(), "Constant"));
        control<QLineEdit>(r.w(), "fEdit")->setText("0");
        control<QAction>(r.w(), "FreqSlider1")->trigger();
        QCOMPARE(r.f.messages->errors, QStringList{"Floating point division by zero"});
        QVERIFY(control<QAction>(r.w(), "FreqSlider1")->isChecked());
        QVERIFY(!r.slider().isVisible());
    }

    void bandwidthChangeMovesTheRightEnd()
    {
        Running r(settings(false, false, true));
        QVERIFY(r.f.activate());
        control<QLineEdit>(r.w(), "fEdit")->setText("20000");
        control<QComboBox>(r.w(), "FSList")->setCurrentIndex(2); // 22050
        emit control<QComboBox>(r.w(), "FSList")->activated(2);
        QCOMPARE(r.track()->maximum(), 4042);
        QCOMPARE(r.maxEdit()->text(), QString("22050"));
        QCOMPARE(r.track()->value(), 4000);

        control<QComboBox>(r.w(), "FSList")->setCurrentIndex(0); // 5512.5
        emit control<QComboBox>(r.w(), "FSList")->activated(0);
        QCOMPARE(r.track()->maximum(), 3440);
        QCOMPARE(r.maxEdit()->text(), QString("5512"));
        QCOMPARE(r.track()->value(), 3440);
        // The main window lowered the frequency to the band's edge itself.
        QCOMPARE(control<QLineEdit>(r.w(), "fEdit")->text(), QString("5512"));
    }

    void toneEndingByItselfFlashesAndTellsTheScreensaver()
    {
        Running r(settings(true, true, false));
        QVERIFY(r.f.activate());
        control<QLineEdit>(r.w(), "Duration")->setText("1");
        control<QCheckBox>(r.w(), "chkLoop")->setChecked(false);
        control<QPushButton>(r.w(), "OnButton")->click();
        // The virtual device plays as fast as the event loop runs, so the start and the
        // stop are seen in what the hooks were told rather than caught in between.
        QTRY_COMPARE_WITH_TIMEOUT(r.screensaverUpdates.size(), 2u, 10000);
        QVERIFY(!r.w().ScriptStepBusy());
        QCOMPARE(r.colours, 6);
        QVERIFY(!r.companions.frmFlash().isVisible());
        QCOMPARE(r.screensaverUpdates, (Updates{{true, true}, {false, true}}));
    }

    // Where no screen can be seen, the end of a tone goes on at once: the flash window
    // is never shown, and the screensaver hook is told as usual.
    void skippedFlashShowsNothing()
    {
        Running r(settings(true, true, false), EndOfToneFlash::Skipped);
        QVERIFY(r.f.activate());
        bool flashShown = false;
        ShowWatcher watcher(r.companions.frmFlash(), flashShown);
        control<QLineEdit>(r.w(), "Duration")->setText("1");
        control<QCheckBox>(r.w(), "chkLoop")->setChecked(false);
        control<QPushButton>(r.w(), "OnButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(r.screensaverUpdates.size(), 2u, 10000);
        QVERIFY(!r.w().ScriptStepBusy());
        QCOMPARE(r.colours, 0);
        QVERIFY(!flashShown);
        QCOMPARE(r.screensaverUpdates, (Updates{{true, true}, {false, true}}));
        control<QPushButton>(r.w(), "btnFlash")->click();
        QCOMPARE(r.colours, 0);
        QVERIFY(!flashShown);
    }

    void onOffStopAndOptionOffDoNotFlash()
    {
        Running r(settings(false, false, false));
        QVERIFY(r.f.activate());
        control<QCheckBox>(r.w(), "chkLoop")->setChecked(true);
        control<QPushButton>(r.w(), "OnButton")->click();
        QTRY_VERIFY(r.w().ScriptStepBusy());
        // Toggling the option while the tone plays takes effect at once.
        control<QAction>(r.w(), "DisableScreensaver")->trigger();
        control<QAction>(r.w(), "DisableScreensaver")->trigger();
        control<QAction>(r.w(), "Flashscreenwhenfinished1")->trigger();
        QVERIFY(control<QAction>(r.w(), "Flashscreenwhenfinished1")->isChecked());
        control<QPushButton>(r.w(), "OnButton")
            ->click(); // On/Off stop: no flash even with the option on
        QTRY_VERIFY(!r.w().ScriptStepBusy());
        QCOMPARE(r.colours, 0);
        QCOMPARE(r.screensaverUpdates,
                 (Updates{{true, false}, {true, true}, {true, false}, {false, false}}));

        // With the option off, a tone that ends by itself shows nothing either.
        control<QAction>(r.w(), "Flashscreenwhenfinished1")->trigger();
        control<QCheckBox>(r.w(), "chkLoop")->setChecked(false);
        control<QLineEdit>(r.w(), "Duration")->setText("1");
        control<QPushButton>(r.w(), "OnButton")->click();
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
        control<QPushButton>(r.w(), "btnFlash")->click();
        QCOMPARE(r.colours, 6);
        QVERIFY(!r.companions.frmFlash().isVisible());
    }

    // The connections go with whichever side goes first: companions gone before the main
    // window leave its flash, slider and screensaver notifications without a receiver, and
    // a main window gone first leaves the companions nothing to reach.
    void eitherSideMayGoFirst_data()
    {
        QTest::addColumn<bool>("companionsFirst");
        QTest::addRow("companions first") << true;
        QTest::addRow("main window first") << false;
    }

    void eitherSideMayGoFirst()
    {
        QFETCH(bool, companionsFirst);
        Updates updates;
        WindowFixture f(settings(true, true, true));
        auto companions = std::make_unique<CompanionWindows>(
            *f.window, *f.window, std::make_unique<RecordingInhibitor>(updates));
        connectCompanions(*f.window, *companions, EndOfToneFlash::Shown);
        int colours = 0;
        QObject::connect(&companions->frmFlash(), &TfrmFlash::colourChanged,
                         [&colours] { ++colours; });
        if (!companionsFirst) {
            f.window.reset();
            companions.reset();
            QCOMPARE(colours, 0);
            QVERIFY(updates.empty());
            return;
        }
        companions.reset();
        TfrmGenerator& w = *f.window;
        // Every control whose handler sends the window's signals to the companions.
        control<QPushButton>(w, "btnFlash")->click();
        auto* bandwidth = control<QComboBox>(w, "FSList");
        emit bandwidth->activated(bandwidth->currentIndex());
        f.chooseShownWaveForm();
        control<QAction>(w, "FreqSlider1")->trigger();
        control<QAction>(w, "DisableScreensaver")->trigger();
        control<QLineEdit>(w, "Duration")->setText("1");
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QPushButton>(w, "OnButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.AudioOut1().Active(), 10000);
        QTRY_VERIFY(!w.ScriptStepBusy());
        QCOMPARE(colours, 0);
        QVERIFY(updates.empty());
        QVERIFY(f.messages->errors.isEmpty());
    }

    // Last, since it runs the application's own event loop to its end.
    void closingDuringTheFlashEndsTheProgram()
    {
        Running r(settings(true, false, false));
        QVERIFY(r.f.activate());
        control<QLineEdit>(r.w(), "Duration")->setText("1");
        control<QCheckBox>(r.w(), "chkLoop")->setChecked(false);
        // The user closes the main window as soon as the screen turns black.
        bool closed = false;
        QObject::connect(&r.companions.frmFlash(), &TfrmFlash::colourChanged, r.f.window.get(),
                         [&r, &closed] {
                             if (!closed)
                                 closed = r.w().close();
                         });
        QTimer::singleShot(0, r.f.window.get(),
                           [&r] { control<QPushButton>(r.w(), "OnButton")->click(); });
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
