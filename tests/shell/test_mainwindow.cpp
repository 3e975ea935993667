// The main window as the user meets it: metrics and controls, the start-up state and
// the remembered settings, the parameter handlers, Enter and F5, help and About.

#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "generator/resources/pictures.h"
#include "generator/shell/aboutbox.h"
#include "generator/shell/helpviewer.h"
#include "generator/shell/ledshape.h"
#include "generator/shell/splash.h"
#include "generator/shell/updown.h"
#include "generator/shell/waveformlist.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QWheelEvent>

#include <cmath>

using namespace varnel::shell;
using varnel::engine::EngineState;
using varnel::engine::kWaveForms;
using varnel::engine::WaveForm;
using varnel::resources::splashPicture;
using varnel::resources::waveFormPicture;
using varnel::settings::QSettingsStore;
using varnel::testing::VirtualAudioDevice;

namespace {

// Values that mostly differ from the defaults, so a file that was read can be told from one that
// was given up. Fs=4 stands for 96000 samples per second; tests that need 44100 replace it with
// Fs=2.
const QByteArray kAllNine = "Fs=4\nBuffers=0\nBufferSize=4\nSoundQ=0\nWaveForm=1\n"
                            "Flashscreenwhenfinished=1\nDisableScreensaver=0\nFreqSlider1=1\n"
                            "PositiveOffset=2\n";

// The frequency as a fraction of the sample rate, so 440 Hz at 44100 gives about 0.00998. The
// division is done in double and rounded once to float, which matters because one test compares
// the result with ==.
float ratio(double frequency, int sampleRate)
{
    return static_cast<float>(frequency / sampleRate);
}

} // namespace

// Each window test builds a fixture of its own, so no state passes from one to the next. Most
// write a text into a control, set off one handler and read the engine's state back. A frequency
// text reaches the engine only through a derivation, which leaving a field, a user's choice in a
// list or certain clicks set off, and the tests tell these triggers apart.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void metricsAndFrame()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QCOMPARE(w.centralWidget()->size(), QSize(652, 373));
        // The lamp frames the ON/OFF button by 4 pixels on each side: 530 + 4 = 534, 28 + 4 = 32,
        // 83 - 8 = 75 and 32 - 8 = 24. If one is moved, the other must follow.
        QCOMPARE(control<LedShape>(w, "LED")->geometry(), QRect(530, 28, 83, 32));
        QCOMPARE(control<QPushButton>(w, "OnButton")->geometry(), QRect(534, 32, 75, 24));
        QCOMPARE(control<QGroupBox>(w, "GroupBox4")->geometry(), QRect(8, 87, 282, 266));
        QCOMPARE(control<QGroupBox>(w, "GroupBox2")->geometry(), QRect(428, 88, 213, 257));
        QCOMPARE(control<QGroupBox>(w, "GroupBox3")->geometry(), QRect(296, 88, 126, 127));
        QCOMPARE(control<WaveFormList>(w, "WaveForm")->geometry(), QRect(8, 147, 121, 22));
        // The hidden flash button lies below the visible client area.
        QVERIFY(control<QPushButton>(w, "btnFlash")->geometry().top() >=
                w.centralWidget()->height());
        // The version is missing from the title here because it is added when the window is first
        // activated.
        QCOMPARE(w.windowTitle(), QStringLiteral("Varnel Generator"));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(control<LedShape>(w, "LED")->brushColor(), QColor(255, 0, 0));
    }

    void controlsAsDefined()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // Object names equal the control names.
        for (const char* name : {"fEdit",     "fInit",           "fFinal",
                                 "Amplitude", "Duration",        "Pulses",
                                 "DutyCycle", "WaveForm",        "WaveDevice",
                                 "FSList",    "cboSoundQuality", "BufferSizeEdit",
                                 "Buffers",   "chkLoop",         "chkPositiveOffset",
                                 "PulsedOn",  "Logarithmic",     "SignalType",
                                 "Constant",  "Sweep",           "Mem1",
                                 "Mem2",      "Memory3",         "Memory4",
                                 "Button1",   "btnFlash",        "LED",
                                 "OnButton",  "Image1"})
            QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
        // The texts before anything is typed. Other tests count on them, such as the 3 seconds and
        // the 100 to 10000 Hz in the sweep's derivation.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("1000"));
        QCOMPARE(control<QLineEdit>(w, "fInit")->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>(w, "fFinal")->text(), QStringLiteral("10000"));
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>(w, "Duration")->text(), QStringLiteral("3"));
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("0"));
        QCOMPARE(control<QLineEdit>(w, "DutyCycle")->text(), QStringLiteral("50"));
        QVERIFY(control<QCheckBox>(w, "chkLoop")->isChecked() &&
                control<QCheckBox>(w, "Logarithmic")->isChecked());
        // With the pulses off, their two fields are disabled; checking the box or activating the
        // window with the box checked enables them.
        QVERIFY(!control<QCheckBox>(w, "PulsedOn")->isChecked() &&
                !control<QLineEdit>(w, "Pulses")->isEnabled() &&
                !control<QLineEdit>(w, "DutyCycle")->isEnabled());
        QCOMPARE(control<QTabWidget>(w, "SignalType")->currentWidget(),
                 control<QWidget>(w, "Constant"));
        QCOMPARE(control<QGroupBox>(w, "GroupBox3")->title(),
                 QStringLiteral("        Pulsed Signal"));
        // BufferSize=4 in a settings file selects this item.
        QCOMPARE(control<QComboBox>(w, "BufferSizeEdit")->itemText(4), QStringLiteral("64536"));
        // The upper end equals 22050, where upDownWritesTheEditText sees a step being cut off.
        QCOMPARE(control<UpDown>(w, "UpDown2")->maximum(), 22050);
        QCOMPARE(control<UpDown>(w, "UpDown2")->increment(), 100);
        QCOMPARE(control<UpDown>(w, "DutyCycleUpDown")->increment(), 10);
        QCOMPARE(control<UpDown>(w, "UpDown5")->minimum(), 1);
        QCOMPARE(control<UpDown>(w, "UpDown5")->maximum(), 120);
        QCOMPARE(control<QAction>(w, "Exit1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        QCOMPARE(control<QAction>(w, "OnOff1")->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(control<QAction>(w, "FreqSlider1")->text(),
                 QStringLiteral("Show &Frequency Slider"));
        QVERIFY(control<QAction>(w, "FreqSlider1")->isCheckable());
        // The names count from 1 and the array from 0, so MemoryPresets()[2] below is Memory 3.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.MemoryPresets()[i].Name, "Memory " + std::to_string(i + 1));
        QCOMPARE(w.MemoryPresets()[2].fEdit, std::string("1000"));
        QCOMPARE(w.MemoryPresets()[2].ActivePage, std::string("constant"));
        QVERIFY(w.MemoryPresets()[2].Loop && w.MemoryPresets()[2].Logarithmic);
    }

    // A step starts from the text now in the field, not from a position of its own: 1000 becomes
    // 1100, and after 22000 is written the next step would give 22100 and is held at the maximum,
    // 22050.
    void upDownWritesTheEditText()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        control<UpDown>(w, "UpDown2")->step(1);
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("1100"));
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("22000"));
        control<UpDown>(w, "UpDown2")->step(1);
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("22050"));
        // A level step runs the level's change handler like typing.
        control<UpDown>(w, "UpDown1")->step(-1);
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("99"));
        // The level is in decibels below 100: 99 means -1 dB, a factor of 10^(-1/20) or about
        // 0.891. It reaches the engine at once, without the field being left.
        QCOMPARE(w.engine().LevelFactor, static_cast<float>(std::pow(10.0L, -1.0L / 20)));
    }

    // The list is hidden with exactly one device and visible with none or with several.
    void deviceList_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<bool>("visible");
        QTest::addRow("none") << QStringList() << true;
        QTest::addRow("one") << QStringList{QStringLiteral("Speakers")} << false;
        QTest::addRow("two, one name too long")
            << QStringList{QStringLiteral("Speakers"),
                           QStringLiteral("USB Audio Interface With A Very Long Name")}
            << true;
        // Alike in their first 31 characters.
        QTest::addRow("two, alike at the start")
            << QStringList{QStringLiteral("HDA Intel PCH: ALC257 Analog (hw:0,0)"),
                           QStringLiteral("HDA Intel PCH: ALC257 Analog (hw:0,3)")}
            << true;
    }

    void deviceList()
    {
        QFETCH(QStringList, devices);
        QFETCH(bool, visible);
        WindowFixture f({}, devices);
        TfrmGenerator& w = *f.window;
        // Entry 0 is the system's default, so device i stands at index i + 1 of the list and the
        // output counts the default as -1.
        QCOMPARE(control<QComboBox>(w, "WaveDevice")->count(), devices.size() + 1);
#ifdef Q_OS_WIN
        QCOMPARE(control<QComboBox>(w, "WaveDevice")->itemText(0),
                 QStringLiteral("Default Windows Device"));
#else
        QCOMPARE(control<QComboBox>(w, "WaveDevice")->itemText(0),
                 QStringLiteral("Default Output Device"));
#endif
        for (int i = 0; i < devices.size(); ++i) {
#ifdef Q_OS_WIN
            // The system's own limit.
            QCOMPARE(control<QComboBox>(w, "WaveDevice")->itemText(i + 1), devices[i].left(31));
#else
            // Whole names keep two devices apart that differ only near the end, such as hw:0,0 and
            // hw:0,3.
            QCOMPARE(control<QComboBox>(w, "WaveDevice")->itemText(i + 1), devices[i]);
#endif
        }
        QCOMPARE(control<QComboBox>(w, "WaveDevice")->currentIndex(), 0);
        QCOMPARE(w.AudioOut1().WaveDevice(), -1);
        QCOMPARE(control<QComboBox>(w, "WaveDevice")->isVisibleTo(&w), visible);
        QCOMPARE(control<QLabel>(w, "Label11")->isVisibleTo(&w), visible);
        if (visible && !devices.isEmpty()) {
            // The open list shows every name whole.
            QVERIFY(f.activate());
            auto* list = control<QComboBox>(w, "WaveDevice");
            list->showPopup();
            // The popup may take some turns of the event loop to appear, and the rows have no
            // usable rectangles before it does.
            QTRY_VERIFY(list->view()->isVisible());
            for (int i = 1; i < list->count(); ++i) {
                const QModelIndex item = list->model()->index(i, 0);
                // Strictly less, so the row is wider than its text and the name is not shortened.
                QVERIFY2(list->view()->fontMetrics().horizontalAdvance(list->itemText(i)) <
                             list->view()->visualRect(item).width(),
                         qPrintable(list->itemText(i)));
            }
            list->hidePopup();
        }
        if (devices.size() == 2) {
            control<QComboBox>(w, "WaveDevice")->setCurrentIndex(2);
            // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test
            // sends it itself. Index 2 is then device 1, as the default takes index 0.
            emit control<QComboBox>(w, "WaveDevice")->activated(2);
            QCOMPARE(w.AudioOut1().WaveDevice(), 1);
        }
    }

    // The file is taken whole or not at all: a single missing key or an index outside its list
    // gives the defaults for the valid keys too.
    void settingsAtStart_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("defaults");
        QTest::addRow("first run") << QByteArray() << true;
        QTest::addRow("all nine") << kAllNine << false;
        QTest::addRow("Fs without PositiveOffset")
            << QByteArray(kAllNine).replace("PositiveOffset=2\n", "") << true;
        QTest::addRow("index out of range") << QByteArray(kAllNine).replace("Fs=4", "Fs=7") << true;
    }

    // First run and every failed read give the defaults, even though the window's own
    // definition checks two of the Tools items.
    void settingsAtStart()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, defaults);
        WindowFixture f(ini);
        TfrmGenerator& w = *f.window;
        if (defaults) {
            // The list shows the bandwidth, which is half the sample rate: 11025 here goes with
            // 22050 in the engine, and 48000 in the other branch with 96000.
            QCOMPARE(control<QComboBox>(w, "FSList")->currentText(), QStringLiteral("11025"));
            QCOMPARE(control<QComboBox>(w, "Buffers")->currentText(), QStringLiteral("4"));
            QCOMPARE(control<QComboBox>(w, "BufferSizeEdit")->currentText(),
                     QStringLiteral("16384"));
            QCOMPARE(control<QComboBox>(w, "cboSoundQuality")->currentText(),
                     QStringLiteral("16 bit"));
            QCOMPARE(control<WaveFormList>(w, "WaveForm")->currentText(), QStringLiteral("Sine"));
            QVERIFY(!control<QAction>(w, "Flashscreenwhenfinished1")->isChecked());
            QVERIFY(!control<QAction>(w, "DisableScreensaver")->isChecked());
            QVERIFY(!control<QAction>(w, "FreqSlider1")->isChecked());
            QVERIFY(!control<QCheckBox>(w, "chkPositiveOffset")->isChecked());
            QCOMPARE(w.engine().SampleRate, 22050);
            QCOMPARE(w.AudioOut1().Quantization(), 16);
        } else {
            QCOMPARE(control<QComboBox>(w, "FSList")->currentText(), QStringLiteral("48000"));
            QCOMPARE(control<QComboBox>(w, "Buffers")->currentText(), QStringLiteral("2"));
            QCOMPARE(control<QComboBox>(w, "BufferSizeEdit")->currentText(),
                     QStringLiteral("64536"));
            QCOMPARE(control<QComboBox>(w, "cboSoundQuality")->currentText(),
                     QStringLiteral("8 bit"));
            QCOMPARE(control<WaveFormList>(w, "WaveForm")->currentText(), QStringLiteral("Square"));
            QVERIFY(control<QAction>(w, "Flashscreenwhenfinished1")->isChecked());
            QVERIFY(!control<QAction>(w, "DisableScreensaver")->isChecked());
            QVERIFY(control<QAction>(w, "FreqSlider1")->isChecked());
            QVERIFY(control<QCheckBox>(w, "chkPositiveOffset")->isChecked()); // 2 reads as on
            QVERIFY(w.engine().OffsetEnabled); // through its click handler
            QCOMPARE(w.engine().SampleRate, 96000);
            QCOMPARE(w.AudioOut1().Quantization(), 8);
        }
        // Falling back to the defaults is silent; the user gets no message about the file.
        QVERIFY(f.messages->errors.isEmpty() && f.messages->notices.isEmpty());
    }

    void settingsSavedAtClose()
    {
        WindowFixture f(kAllNine);
        TfrmGenerator& w = *f.window;
        // Selected in code, so the engine still has the old rate. The saved Fs=2 therefore shows
        // that the settings are taken from the controls.
        control<QComboBox>(w, "FSList")->setCurrentIndex(2);
        control<QAction>(w, "DisableScreensaver")->setChecked(true);
        QVERIFY(w.close());
        const QString saved = f.settingsFile();
        // Two values are the ones changed above. PositiveOffset went in as 2 and comes out as 1,
        // because the check box keeps no more than on or off; the other six return unchanged.
        for (const char* line : {"Fs=2", "Buffers=0", "BufferSize=4", "SoundQ=0", "WaveForm=1",
                                 "Flashscreenwhenfinished=1", "DisableScreensaver=1",
                                 "FreqSlider1=1", "PositiveOffset=1"})
            QVERIFY2(saved.contains(QString::fromLatin1(line)), line);
    }

    // The fixture only lends its folder here. The window under test is a second one with its own
    // settings path and its own message recorder.
    void failedSaveStillCloses()
    {
        WindowFixture f;
        // A file stands where the settings folder should be made.
        QFile blocker(f.dir.filePath(QStringLiteral("blocked")));
        // Opening for writing creates the empty file. With a file named blocked in the way, the
        // folder for blocked/settings.ini cannot be made and the save must fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto messages = std::make_unique<RecordingMessages>();
        // The pointer is taken before the object is moved into the window, which owns it from then
        // on, so it may be used only while w lives.
        RecordingMessages* recorded = messages.get();
        TfrmGenerator w({std::make_unique<VirtualAudioDevice>(),
                         std::make_unique<QSettingsStore>(
                             f.dir.filePath(QStringLiteral("blocked/settings.ini"))),
                         std::move(messages), nullptr, QString()});
        w.show();
        // close() returns true only if the window accepts it, so a failed save must not hold the
        // user back; it is reported in one notice with the path in the platform's own notation.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QCOMPARE(recorded->notices,
                 QStringList{QStringLiteral("The output settings could not be saved in \"%1\".")
                                 .arg(QDir::toNativeSeparators(
                                     f.dir.filePath(QStringLiteral("blocked/settings.ini"))))});
    }

    void activationSetsTitleAndPulseFields()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        {
            // Checks the box without its handler, so that the fields stay disabled and the later
            // change can be put down to the activation.
            const QSignalBlocker block(control<QCheckBox>(w, "PulsedOn"));
            control<QCheckBox>(w, "PulsedOn")->setChecked(true);
        }
        QVERIFY(!control<QLineEdit>(w, "Pulses")->isEnabled());
        QVERIFY(f.activate());
        QCOMPARE(w.windowTitle(), QStringLiteral("Varnel Generator 3.4"));
        QCOMPARE(applicationTitle(), QStringLiteral("Varnel Generator 3.4"));
        // Qt's display name stays unset: the platform would append it to every caption.
        QVERIFY(QGuiApplication::applicationDisplayName() != applicationTitle());
        QVERIFY(control<QLineEdit>(w, "Pulses")->isEnabled() &&
                control<QLineEdit>(w, "DutyCycle")->isEnabled());
        QVERIFY(control<UpDown>(w, "PulsesUpDown")->isEnabled() &&
                control<UpDown>(w, "DutyCycleUpDown")->isEnabled());
    }

    void frequencyTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("hertz");
        QTest::addRow("comma") << "1,5"
                               << "1,5" << 1.5;
        QTest::addRow("point") << "1.5"
                               << "1.5" << 1.5;
        QTest::addRow("comma is a decimal mark") << "1,000"
                                                 << "1,000" << 1.0;
        // The 1000 is the replacement for a text that is no number, not a reading of the digits
        // before the comma: abc gives the same.
        QTest::addRow("two marks") << "1.000,5"
                                   << "1000" << 1000.0;
        QTest::addRow("letters") << "abc"
                                 << "1000" << 1000.0;
        QTest::addRow("just below the band") << "22049"
                                             << "22049" << 22049.0;
    }

    void frequencyTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, hertz);
        WindowFixture f(QByteArray(kAllNine).replace("Fs=4", "Fs=2")); // 44100 samples/s
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QLineEdit>(w, "fEdit")->setText(typed);
        // Checked before the field is left, to show that the change handler does the replacing.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(),
                 shown); // the change handler replaces a non-number
        // Until here the engine has not taken the text; leaving the field derives the ratio from
        // it.
        f.leave(control<QLineEdit>(w, "fEdit"));
        QCOMPARE(w.engine().SampleRate, 44100);
        QCOMPARE(w.engine().InitialFreqRatio, ratio(hertz, 44100));
    }

    // At 44100 samples per second 22049 Hz is accepted and 22050 Hz is not; neither is
    // a bad value on the hidden sweep page. A rejected value leaves the engine as it was.
    void rangeCheck_data()
    {
        // The last two rows put the bad value on the page that is not shown: the constant page is
        // current in each of them, yet the sweep's fields are checked too.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addRow("at the band edge") << "fEdit"
                                          << "22050";
        QTest::addRow("zero") << "fEdit"
                              << "0";
        QTest::addRow("negative") << "fEdit"
                                  << "-5";
        QTest::addRow("sweep start on the constant page") << "fInit"
                                                          << "30000";
        QTest::addRow("sweep end on the constant page") << "fFinal"
                                                        << "22050";
    }

    void rangeCheck()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        WindowFixture f(QByteArray(kAllNine).replace("Fs=4", "Fs=2"));
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("440"));
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("2"));
        f.leave(control<QLineEdit>(w, "fEdit"));
        // A copy, not a reference, or the comparison after the rejection would compare the engine
        // with itself.
        const EngineState before = w.engine();
        QCOMPARE(before.InitialFreqRatio, ratio(440, 44100));
        // Two seconds at 44100 samples per second.
        QCOMPARE(before.SamplesPerTone, 88200);

        auto* edit = w.findChild<QLineEdit*>(field);
        edit->setText(value);
        // A valid change made together with the bad value. Five seconds would give 220500 samples;
        // that the count stays 88200 shows a rejection is all or nothing.
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("5"));
        f.leave(edit);
        // The rejected text stays in the field, where the user can correct it, and no message is
        // shown; the File menu's export reports the same kind of value as an error.
        QCOMPARE(edit->text(), value);
        QCOMPARE(w.engine().InitialFreqRatio, before.InitialFreqRatio);
        QCOMPARE(w.engine().SamplesPerTone, before.SamplesPerTone);
        QVERIFY(f.messages->errors.isEmpty());
    }

    void sweepDerivation()
    {
        WindowFixture f(QByteArray(kAllNine).replace("Fs=4", "Fs=2"));
        TfrmGenerator& w = *f.window;
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Sweep"));
        // Turning the page in code does not compute the sweep; choosing the shown waveform again
        // does, as a user's choice would.
        f.chooseShownWaveForm();
        // The default 3 seconds at 44100 samples per second.
        QCOMPARE(w.engine().SamplesPerTone, 132300);
        // A logarithmic sweep multiplies the frequency at each sample. From 100 to 10000 Hz over
        // 132299 steps the exponent is ln(100) / 132299, about 3.481e-5, which gives this factor.
        // The addend stays 0.
        QCOMPARE(w.engine().SweepFactor, 1.0000348091125488f);
        QCOMPARE(w.engine().SweepAddend, 0.0f);
        control<QCheckBox>(w, "Logarithmic")->setChecked(false); // no handler of its own
        QCOMPARE(w.engine().SweepFactor, 1.0000348091125488f);
        f.chooseShownWaveForm();
        // A linear sweep uses the other pair: the factor is 1 and the addend does the work. Its
        // value agrees with 2 * pi * (10000 - 100) / 44100 / 132299, about 1.06615e-5, a step in
        // radians per sample.
        QCOMPARE(w.engine().SweepFactor, 1.0f);
        QCOMPARE(w.engine().SweepAddend, 1.0661539e-05f);
    }

    // The check box, the count and the engine must tell the same story whichever of them changes
    // first. The steps go through the directions in turn, each starting from the state the one
    // before left.
    void pulsedAndPulsesAgree()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QCheckBox>(w, "PulsedOn")
            ->setChecked(true); // checking with 0 pulses gives 1 pulse a second
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("1"));
        QVERIFY(control<QLineEdit>(w, "Pulses")->isEnabled() &&
                control<UpDown>(w, "DutyCycleUpDown")->isEnabled());
        QCOMPARE(w.engine().PulsesPerSecond, 1);

        // Leaving the field with 0 counts as switching the pulses off: the box loses its check and
        // both fields are disabled.
        control<QLineEdit>(w, "Pulses")->setText(QStringLiteral("0"));
        f.leave(control<QLineEdit>(w, "Pulses"));
        QVERIFY(!control<QCheckBox>(w, "PulsedOn")->isChecked());
        QVERIFY(!control<QLineEdit>(w, "Pulses")->isEnabled() &&
                !control<QLineEdit>(w, "DutyCycle")->isEnabled());
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("0"));

        // A positive count that a program writes checks the box at the next derivation.
        control<QLineEdit>(w, "Pulses")->setText(QStringLiteral("7"));
        // The text alone does not move the box; the derivation on the next line does.
        QVERIFY(!control<QCheckBox>(w, "PulsedOn")->isChecked());
        f.chooseShownWaveForm();
        QVERIFY(control<QCheckBox>(w, "PulsedOn")->isChecked() &&
                control<QLineEdit>(w, "Pulses")->isEnabled());
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("7"));
        QCOMPARE(w.engine().PulsesPerSecond, 7);

        // Unchecking writes 0 into the count and reaches the engine at once, without another
        // derivation by the test.
        control<QCheckBox>(w, "PulsedOn")->setChecked(false);
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("0"));
        QCOMPARE(w.engine().PulsesPerSecond, 0);

        control<QCheckBox>(w, "PulsedOn")->setChecked(true);
        control<QLineEdit>(w, "DutyCycle")->setText(QStringLiteral("12.5%")); // read leniently: 125
        f.leave(control<QLineEdit>(w, "DutyCycle"));
        // 125 percent as a fraction; the value is not cut to 1.
        QCOMPARE(w.engine().DutyFraction, 1.25f);
    }

    // A text is judged twice, when it changes and when the field is left, so each row gives the
    // text after both. The factor is 10^((level - 100) / 20).
    void levelTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("afterLeaving");
        QTest::addColumn<float>("factor");
        QTest::addColumn<QString>("error");
        QTest::addRow("above 100") << "150"
                                   << "100"
                                   << "100" << 1.0f << "";
        // Level 0 is not silence but -100 dB, a factor of 10^(-5).
        QTest::addRow("below 0") << "-3"
                                 << "0"
                                 << "0" << 1.0e-5f << "";
        QTest::addRow("empty") << ""
                               << "100"
                               << "100" << 1.0f << "";
        // 80 is -20 dB, so the factor is 10^(-1).
        QTest::addRow("80") << "80"
                            << "80"
                            << "80" << 0.1f << "";
        // A fraction brings an error while it stays in the field and leaves the factor at 1.
        // Leaving the field makes it 50, and only then does the factor change, to 10^(-2.5) or
        // about 0.0032.
        QTest::addRow("not whole") << "50.5"
                                   << "50.5"
                                   << "50" << 1.0f << "'50.5' is not a valid integer value";
    }

    void levelTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, afterLeaving);
        QFETCH(float, factor);
        QFETCH(QString, error);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        // The field takes the focus for real, so that moving it to the button below runs the leave
        // handler.
        control<QLineEdit>(w, "Amplitude")->setFocus(Qt::TabFocusReason);
        control<QLineEdit>(w, "Amplitude")->setText(typed);
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), shown);
        // The level is applied by the change itself, while the field still has the focus.
        QCOMPARE(w.engine().LevelFactor, factor);
        QCOMPARE(f.messages->errors, error.isEmpty() ? QStringList() : QStringList{error});
        control<QPushButton>(w, "OnButton")->setFocus(Qt::TabFocusReason);
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), afterLeaving);
        if (afterLeaving == QLatin1String("50"))
            QCOMPARE(w.engine().LevelFactor, static_cast<float>(std::pow(10.0L, -50.0L / 20)));
    }

    void bandwidthLowersFrequencies()
    {
        // Declared before the window because the connected function writes to it by reference, and
        // so it outlives the connection.
        QList<std::pair<int, QString>> sliderRanges;
        WindowFixture f(QByteArray(kAllNine).replace("Fs=4", "Fs=2"));
        TfrmGenerator& w = *f.window;
        QObject::connect(&w, &TfrmGenerator::sliderRangeChanged, &w,
                         [&](int maximum, const QString& text) {
                             sliderRanges.append({maximum, text});
                         });
        QVERIFY(f.activate());
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("15000"));
        f.leave(control<QLineEdit>(w, "fEdit"));
        QCOMPARE(w.engine().InitialFreqRatio, ratio(15000, 44100));

        control<QComboBox>(w, "FSList")->setCurrentIndex(1);
        // setCurrentIndex alone would not lower the frequencies; this signal is what a user's
        // choice sends.
        emit control<QComboBox>(w, "FSList")->activated(1); // the user's choice of "11025"
        // 15000 Hz does not fit the new bandwidth and is lowered to it, while the sweep's end at
        // 10000 fits and stays.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("11025"));
        QCOMPARE(control<QLineEdit>(w, "fFinal")->text(), QStringLiteral("10000"));
        QCOMPARE(w.engine().SampleRate, 22050);
        // 11025 is not below 11025: the frequency state stays.
        QCOMPARE(w.engine().InitialFreqRatio, ratio(15000, 44100));
        QCOMPARE(sliderRanges.size(), 1);
        // The slider is logarithmic in effect: 1000 * log10(11025 / 2) rounds to 3741. The same
        // rule gives the 2699 for 1000 Hz in the next test.
        QCOMPARE(sliderRanges[0].first, 3741);
        QCOMPARE(sliderRanges[0].second, QStringLiteral("11025"));
    }

    // An accepted frequency moves the slider only while its menu item is checked. The count still
    // standing at 1 after the second derivation shows that the unchecked item sends nothing.
    void sliderFollowsAcceptedFrequency()
    {
        QList<int> positions;
        WindowFixture f(kAllNine); // FreqSlider1 checked
        TfrmGenerator& w = *f.window;
        QObject::connect(&w, &TfrmGenerator::sliderPositionChanged, &w,
                         [&](int position) { positions.append(position); });
        f.chooseShownWaveForm();
        QCOMPARE(positions, QList<int>{2699});
        control<QAction>(w, "FreqSlider1")->setChecked(false);
        f.chooseShownWaveForm();
        QCOMPARE(positions.size(), 1);
    }

    // A program write runs a control's change or click handler, never its leave
    // handler, and a selection in code runs nothing; the user's choice in a list does.
    void controlWritesRunTheirHandlers()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        f.chooseShownWaveForm();
        // Tells whether the engine now holds this frequency. The sample rate is read at each call,
        // as the FSList step below changes it from 22050 to 96000.
        const auto applied = [&](double hertz) {
            return w.engine().InitialFreqRatio == ratio(hertz, w.engine().SampleRate);
        };
        QVERIFY(applied(1000));

        // The pattern of the steps: a new frequency is written, which by itself changes nothing in
        // the engine, and then one action is tried. Whether the new value arrives shows whether
        // that action derives the parameters.
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("440"));
        QVERIFY(applied(1000));
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        QVERIFY(applied(440));

        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("880"));
        control<WaveFormList>(w, "WaveForm")->setCurrentIndex(2);
        QVERIFY(applied(440));
        emit control<WaveFormList>(w, "WaveForm")->activated(2);
        QVERIFY(applied(880));

        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("660"));
        control<QCheckBox>(w, "chkPositiveOffset")->setChecked(true);
        QVERIFY(applied(660) && w.engine().OffsetEnabled);

        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("550"));
        // The selection leaves the rate at 22050; the signal after it brings both the new rate and
        // the waiting 550 Hz.
        control<QComboBox>(w, "FSList")->setCurrentIndex(4);
        QCOMPARE(w.engine().SampleRate, 22050);
        emit control<QComboBox>(w, "FSList")->activated(4);
        QCOMPARE(w.engine().SampleRate, 96000);
        QVERIFY(applied(550));

        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("330"));
        // The choice is the entry already selected, and it still derives the parameters.
        emit control<QComboBox>(w, "WaveDevice")->activated(0);
        QVERIFY(applied(330));

        // A click on the pulse group's own area.
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("220"));
        w.show();
        QTest::mouseClick(control<QGroupBox>(w, "GroupBox3"), Qt::LeftButton, {}, QPoint(100, 115));
        QVERIFY(applied(220));

        // A page switch that takes the focus from a field runs the field's leave handler.
        QVERIFY(f.activate());
        control<QLineEdit>(w, "fEdit")->setFocus(Qt::TabFocusReason);
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("110"));
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Sweep"));
        QVERIFY(!control<QLineEdit>(w, "fEdit")->hasFocus());
        // Either order is accepted: 110 if the field is left while the constant page still counts,
        // 100, the sweep's start, if the sweep page is already current.
        QVERIFY(applied(110) || applied(100));
    }

    void signalTypeChangingEnablesSweepFields()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // Disabled by hand first, so that the handler has something to undo.
        control<QLineEdit>(w, "fInit")->setEnabled(false);
        control<QCheckBox>(w, "Logarithmic")->setEnabled(false);
        // Sends the click's signal without a page change, so the enabling is due to the click on
        // the tab and not to the new page.
        emit control<QTabWidget>(w, "SignalType")->tabBar()->tabBarClicked(1);
        QVERIFY(control<QLineEdit>(w, "fInit")->isEnabled() &&
                control<QLineEdit>(w, "fFinal")->isEnabled() &&
                control<QCheckBox>(w, "Logarithmic")->isEnabled());
    }

    // A noise has no frequency: while one is selected, by the user or by a preset, the
    // frequency fields, the sweep and the page tabs are disabled and say why; a tone
    // brings them back with their texts.
    void noiseDisablesTheFrequencyFields()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        auto* list = control<WaveFormList>(w, "WaveForm");
        auto* signalType = control<QTabWidget>(w, "SignalType");
        QCOMPARE(list->itemText(3), QStringLiteral("White Noise"));
        QCOMPARE(list->itemText(4), QStringLiteral("Pink Noise"));
        QCOMPARE(list->itemText(5), QStringLiteral("Brown Noise"));
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("440"));
        // Items 3 to 5 are the noises. The selection is made in code, so the disabling follows the
        // list's index and does not wait for the user's activated signal.
        for (const int noise : {3, 4, 5}) {
            list->setCurrentIndex(noise);
            QVERIFY(!control<QLineEdit>(w, "fEdit")->isEnabled());
            QVERIFY(!control<QLineEdit>(w, "fInit")->isEnabled());
            QVERIFY(!control<QCheckBox>(w, "Logarithmic")->isEnabled());
            QVERIFY(!signalType->tabBar()->isEnabled());
            QVERIFY(signalType->toolTip().contains(QStringLiteral("no frequency")));
            // The level, the period and the pulses stay.
            QVERIFY(control<QLineEdit>(w, "Amplitude")->isEnabled());
            QVERIFY(control<QLineEdit>(w, "Duration")->isEnabled());
            QVERIFY(control<QCheckBox>(w, "PulsedOn")->isEnabled());
        }
        // Memory 1 holds the start's sine: its recall brings the fields back.
        control<QPushButton>(w, "Mem1")->click();
        // The recall selects item 0, the sine, and so takes the window out of the noise without a
        // hand on the list.
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(control<QLineEdit>(w, "fEdit")->isEnabled());
        QVERIFY(signalType->toolTip().isEmpty());
        // From a noise to a tone directly in the list, the other way back besides a preset.
        list->setCurrentIndex(5);
        list->setCurrentIndex(2);
        QVERIFY(control<QLineEdit>(w, "fEdit")->isEnabled());
        // The text is 1000 and not the 440 typed above, because the recall of Memory 1 wrote its
        // own frequency; passing through a noise has left it alone.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("1000"));
    }

    void waveFormItemsAreDrawnWithPictures()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QCOMPARE(control<WaveFormList>(w, "WaveForm")->count(), varnel::engine::kWaveFormItems);
        // Item 1 as the open list draws it, unselected on a white ground in black.
        auto* list = control<WaveFormList>(w, "WaveForm");
        // The image is not filled beforehand, so the white ground tested below has to come from
        // the delegate.
        QImage canvas(121, 20, QImage::Format_RGB32);
        QPainter painter(&canvas);
        QStyleOptionViewItem item;
        item.rect = canvas.rect();
        item.palette.setColor(QPalette::Base, Qt::white);
        item.palette.setColor(QPalette::Text, Qt::black);
        // The delegate is called directly with a plain style option, so the result does not depend
        // on an open popup, its selection or the platform's colours.
        list->itemDelegate()->paint(&painter, item, list->model()->index(1, 0));
        painter.end();
        // The picture fills the 16 x 17 rectangle that begins at (2, 3), framed by the
        // item's ground; the text begins 24 pixels from the left edge.
        const QRgb ground = QColor(Qt::white).rgb();
        // Rows 3 to 19 and columns 2 to 17 are the picture, and column 1 beside it must still be
        // ground. Red tells the two apart: it is 0 in black and in the green trace but 255 in
        // white.
        for (int y = 3; y < 20; ++y) {
            QCOMPARE(canvas.pixel(1, y), ground);
            for (int x = 2; x < 18; ++x)
                QCOMPARE(qRed(canvas.pixel(x, y)), 0); // black screen or green trace
        }
        for (int x = 2; x < 18; ++x)
            QCOMPARE(canvas.pixel(x, 2), ground);
        QCOMPARE(canvas.pixelColor(2, 3), QColor(Qt::black));
        QCOMPARE(canvas.pixel(0, 0), QColor(Qt::white).rgb());
        bool textLeftOf24 = false;
        bool textFrom24 = false;
        for (int y = 0; y < 20; ++y) {
            // Starts just right of the picture. Columns 18 to 23 have to stay blank, and the text
            // must show somewhere from column 24 on.
            for (int x = 18; x < 60; ++x) {
                if (canvas.pixel(x, y) != QColor(Qt::white).rgb()) {
                    textLeftOf24 = textLeftOf24 || x < 24;
                    textFrom24 = textFrom24 || x >= 24;
                }
            }
        }
        QVERIFY(!textLeftOf24 && textFrom24);
    }

    void picturesLookLikeAnOscilloscope()
    {
        for (const WaveForm waveForm : kWaveForms) {
            const QImage picture = waveFormPicture(waveForm);
            QCOMPARE(picture.size(), QSize(16, 16));
            QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::black));
            int trace = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    trace += picture.pixelColor(x, y).green() > 200 ? 1 : 0;
            // A trace that crosses the screen lights about one pixel in each of the 16 columns.
            QVERIFY(trace >= 14);
        }
        // Compares neighbours in the list, so two waveforms next to each other cannot share a
        // picture.
        for (std::size_t i = 1; i < kWaveForms.size(); ++i)
            QVERIFY(waveFormPicture(kWaveForms[i - 1]) != waveFormPicture(kWaveForms[i]));
        const QImage splash = splashPicture();
        QCOMPARE(splash.size(), QSize(500, 300));
        QCOMPARE(qAlpha(splash.pixel(0, 0)), 0); // the ground does not show
        int blue = 0;
        // Each second pixel in both directions, 37500 in all; more than 2000 hits mean that over
        // five percent of the picture is opaque and clearly blue.
        for (int y = 0; y < 300; y += 2)
            for (int x = 0; x < 500; x += 2) {
                const QColor c = splash.pixelColor(x, y);
                blue += c.alpha() == 255 && c.blue() > 150 && c.red() < 60 ? 1 : 0;
            }
        QVERIFY(blue > 2000);
    }

    void splashFadesWithoutReachingFullOpacity()
    {
        // The fading is asked for outright, so the test does not depend on whether the platform
        // can show it.
        TfrmStartSplash splash(SplashFading::Faded);
        QCOMPARE(splash.size(), QSize(535, 341));
        QCOMPARE(splash.imgSplash->geometry(), QRect(8, 9, 500, 300));
        splash.show();
        splash.fadeIn();
        // The fade in ends at 240 of 255, about 94 percent, and this peak is kept as a record
        // through the fade out.
        QCOMPARE(splash.peakOpacity(), 240);
        QCOMPARE(splash.windowOpacity(), 240 / 255.0);
        splash.fadeOut();
        QCOMPARE(splash.peakOpacity(), 240);
        // The fade out ends at 16 of 255, about 6 percent, and not at 0.
        QCOMPARE(splash.windowOpacity(), 16 / 255.0);
    }

    // Where windows cannot be see-through in part, the splash shows whole, and nothing
    // is printed at any step.
    void plainSplashNeverTouchesTheOpacity()
    {
        QVERIFY(!platformCanFade()); // offscreen
        // Qt takes a plain function pointer as its message handler, so the lambda cannot capture
        // and writes to a static list instead.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
        TfrmStartSplash splash(SplashFading::Plain);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        splash.fadeIn();
        QCOMPARE(splash.windowOpacity(), 1.0);
        splash.hold();
        splash.fadeOut();
        qInstallMessageHandler(previous);
        QCOMPARE(splash.windowOpacity(), 1.0);
        // The steps are counted as in the faded splash although the window's own opacity has
        // stayed at 1.
        QCOMPARE(splash.peakOpacity(), 240);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void enterAndF5PressOnOff()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QLineEdit>(w, "fEdit")->setFocus(Qt::TabFocusReason);
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("500"));
        // Return goes to the edit field, and the window's default button ON/OFF answers it.
        QTest::keyClick(control<QLineEdit>(w, "fEdit"), Qt::Key_Return);
        QVERIFY(w.AudioOut1().Active());
        // The field was not left, but the start applied its value.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->hasFocus(), true);
        // No settings file was given, so the rate is the default 22050.
        QCOMPARE(w.engine().InitialFreqRatio, ratio(500, 22050));
        QTest::keyClick(&w, Qt::Key_F5);
        QVERIFY(!w.AudioOut1().Active());
        // Qt::Key_Enter is the key on the number pad, which Qt tells apart from Key_Return; both
        // have to work.
        QTest::keyClick(control<QLineEdit>(w, "Duration"), Qt::Key_Enter);
        QVERIFY(w.AudioOut1().Active());
        control<QPushButton>(w, "OnButton")->click(); // stops the tone
    }

    // Tab moves through the controls the user can see, never to the flash button that
    // lies below the client area.
    void tabReachesOnlyVisibleControls()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        auto* OnButton = control<QPushButton>(w, "OnButton");
        // The walk starts here, so when ON/OFF is found among the reached controls at the end, Tab
        // has gone all the way round.
        QVERIFY(OnButton->hasFocus());
        const QRect client = w.centralWidget()->rect();
        QSet<QWidget*> reached;
        for (int i = 0; i < 40; ++i) {
            // Each key press goes to the control that has the focus at that moment, so the walk
            // follows the real tab order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            reached << focused;
            // Brought into the client area's coordinates, because some controls sit in group boxes
            // or pages. The whole rectangle has to lie inside, not just its corner.
            const QRect at(focused->mapTo(w.centralWidget(), QPoint(0, 0)), focused->size());
            QVERIFY2(focused->isVisible() && client.contains(at),
                     qPrintable(focused->objectName()));
        }
        QVERIFY(!reached.contains(control<QPushButton>(w, "btnFlash")));
        for (const char* name : {"Mem1", "Memory4", "fEdit", "Amplitude", "chkLoop", "OnButton"})
            QVERIFY2(reached.contains(w.findChild<QWidget*>(QLatin1String(name))), name);
    }

    // ON/OFF, the default button, looks alike with and without the focus in some styles;
    // it shows the style's focus frame once the keyboard has moved the focus.
    void onOffShowsTheFocusFrame()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        auto* OnButton = control<QPushButton>(w, "OnButton");
        // The button has the focus already, but no key has moved it yet, so the frame must not
        // show.
        const QImage atStart = OnButton->grab().toImage();
        QTest::keyClick(OnButton, Qt::Key_Tab);
        QVERIFY(!OnButton->hasFocus());
        const QImage withoutFocus = OnButton->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(OnButton->hasFocus());
        const QImage withFocus = OnButton->grab().toImage();
        // Focused at the start and unfocused now, the button looks the same; only the return by
        // keyboard below may change the picture.
        QCOMPARE(withoutFocus, atStart);
        QVERIFY(withFocus != withoutFocus);
    }

    // Enter or Space on a focused memory button or check box does what a click does,
    // and Enter there does not press ON/OFF.
    void enterAndSpaceClickTheFocusedButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        for (const auto& [key, keyName] :
             {std::pair{Qt::Key_Return, "Return"}, std::pair{Qt::Key_Enter, "Enter"},
              std::pair{Qt::Key_Space, "Space"}}) {
            // Three keys on four controls make twelve rows. Mem2 is the one that cannot be
            // checked, and so its click is recognised by what it recalls.
            for (const char* name : {"Mem2", "chkLoop", "PulsedOn", "chkPositiveOffset"})
                QTest::addRow("%s on %s", keyName, name) << name << static_cast<int>(key);
        }
    }

    void enterAndSpaceClickTheFocusedButton()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        // A frequency that no default has, so its arrival in fEdit proves that Memory 2 was
        // recalled.
        w.MemoryPresets()[1].fEdit = "777";
        auto* button = w.findChild<QAbstractButton*>(name);
        QVERIFY(button);
        const bool checkedBefore = button->isChecked();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, static_cast<Qt::Key>(key));
        // Exactly one click: a key handled by both the button and the window would click twice or,
        // as the next check excludes, start the tone.
        QCOMPARE(clicked.size(), 1);
        QVERIFY(!w.AudioOut1().Active());
        if (button->isCheckable()) {
            QCOMPARE(button->isChecked(), !checkedBefore);
        } else {
            QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("777"));
        }
        // A change of the check mark alone would not be enough; the box's handler must have run
        // and turned 0 pulses into 1.
        if (name == QLatin1String("PulsedOn"))
            QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("1"));
    }

    // Shift+F10 on a memory button opens its Store and Rename menu at the button, as
    // the Menu key does.
    void shiftF10OpensTheMemoryMenu_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("menu");
        QTest::addRow("Memory 1") << "Mem1"
                                  << "PopupMenu1";
        QTest::addRow("Memory 4") << "Memory4"
                                  << "PopupMenu4";
    }

    void shiftF10OpensTheMemoryMenu()
    {
        QFETCH(QString, button);
        QFETCH(QString, menu);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        auto* memory = w.findChild<QPushButton*>(button);
        auto* popup = w.findChild<QMenu*>(menu);
        QVERIFY(memory && popup);
        memory->setFocus(Qt::TabFocusReason);
        QTest::keyClick(memory, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(popup->isVisible());
        // Kept to compare with the Menu key's position below. The point has to lie on the button
        // itself.
        const QPoint shiftF10At = popup->pos();
        QVERIFY(memory->rect().contains(memory->mapFromGlobal(shiftF10At)));
        popup->hide();
        // The Menu key, as Qt delivers it from the window system: at the centre of the
        // focused control's input rectangle.
        QTRY_VERIFY(memory->hasFocus());
        const QPoint centre = memory->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        // Built by hand because a simulated key press does not make the context menu event that
        // the window system sends.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, centre, memory->mapToGlobal(centre));
        QCoreApplication::sendEvent(memory, &menuKey);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->pos(), shiftF10At);
        popup->hide();
    }

    void menuShortcutsActInAField_data()
    {
        // Each row sends one of the menu's shortcuts while an edit field has the focus.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QKeySequence>("keys");
        // Ctrl+X and Ctrl+E are an edit box's own keys (cut, end of line) until the
        // window claims them.
        QTest::addRow("Exit from fEdit") << "Exit1"
                                         << "fEdit" << QKeySequence(Qt::CTRL | Qt::Key_X);
        QTest::addRow("Editor from fEdit") << "OpenQuillpad1"
                                           << "fEdit" << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::addRow("Editor from Amplitude") << "OpenQuillpad1"
                                               << "Amplitude" << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::addRow("Load from Duration") << "LoadSweepSettings1"
                                            << "Duration" << QKeySequence(Qt::CTRL | Qt::Key_L);
        QTest::addRow("Save from Amplitude") << "SaveSweepSettingsAs1"
                                             << "Amplitude" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::addRow("Run from Duration") << "RunScript1"
                                           << "Duration" << QKeySequence(Qt::CTRL | Qt::Key_R);
        QTest::addRow("Slider from fEdit") << "FreqSlider1"
                                           << "fEdit" << QKeySequence(Qt::CTRL | Qt::Key_F);
    }

    void menuShortcutsActInAField()
    {
        QFETCH(QString, item);
        QFETCH(QString, field);
        QFETCH(QKeySequence, keys);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        auto* action = w.findChild<QAction*>(item);
        auto* edit = w.findChild<QLineEdit*>(field);
        QVERIFY(action && edit);
        QSignalSpy triggered(action, &QAction::triggered);
        edit->setFocus(Qt::TabFocusReason);
        // With the whole text selected, a Ctrl+X that still reached the field would cut it, and
        // the comparison with the text before would show that.
        edit->selectAll();
        const QString before = edit->text();
        QTest::keySequence(edit, keys);
        // Once and not twice, which would happen if the field and the window both passed the key
        // on.
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(edit->text(), before);
        if (action == control<QAction>(w, "Exit1"))
            QVERIFY(!w.isVisible());
    }

    void wheelChangesOnlyAFocusedList()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        // Puts the focus elsewhere, so the list under the wheel is not the focused one.
        control<QPushButton>(w, "OnButton")->setFocus();
        const int index = control<QComboBox>(w, "FSList")->currentIndex();
        const QPointF at(10, 10);
        // An angle of -120 is one notch towards the user, which in a combo box means the next
        // item.
        QWheelEvent notch(at, control<QComboBox>(w, "FSList")->mapToGlobal(at), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control<QComboBox>(w, "FSList"), &notch);
        QCOMPARE(control<QComboBox>(w, "FSList")->currentIndex(), index);
        QCOMPARE(control<QLineEdit>(w, "fFinal")->text(), QStringLiteral("10000"));
        // A wheel does not take the focus to a list either.
        QCOMPARE(control<QComboBox>(w, "FSList")->focusPolicy(), Qt::StrongFocus);

        // With the focus, the same notch moves the list by exactly one item, so the wheel is held
        // back by the missing focus and nothing else.
        control<QComboBox>(w, "FSList")->setFocus(Qt::TabFocusReason);
        QWheelEvent focusedNotch(at, control<QComboBox>(w, "FSList")->mapToGlobal(at), {},
                                 QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                 false);
        QApplication::sendEvent(control<QComboBox>(w, "FSList"), &focusedNotch);
        QCOMPARE(control<QComboBox>(w, "FSList")->currentIndex(), index + 1);
    }

    void leavingKeepsAValidFrequencyTextUntouched()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QLineEdit>(w, "fEdit")->setFocus(Qt::TabFocusReason);
        control<QLineEdit>(w, "fEdit")->selectAll();
        // Typed key by key, because setText would clear the undo history that is checked below.
        QTest::keyClicks(control<QLineEdit>(w, "fEdit"), QStringLiteral("1500"));
        // Rewriting the field, even with the same text, would move the caret to the end, so a
        // caret after the first digit reveals it.
        control<QLineEdit>(w, "fEdit")->setCursorPosition(1);
        QTest::keyClick(control<QLineEdit>(w, "fEdit"), Qt::Key_Return);
        QVERIFY(w.AudioOut1().Active());
        QCOMPARE(w.engine().InitialFreqRatio, ratio(1500, 22050));
        // The caret stays where it was and the typing can still be undone.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->cursorPosition(), 1);
        QVERIFY(control<QLineEdit>(w, "fEdit")->isUndoAvailable());
        control<QPushButton>(w, "OnButton")->click(); // stops the tone
        // A text that must change is still replaced.
        control<QLineEdit>(w, "fEdit")->setText(QString());
        // The contrast to the above: an empty text is no frequency, and it is replaced by 1000.
        f.leave(control<QLineEdit>(w, "fEdit"));
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("1000"));
    }

    void onlyTheFreeAreaOfThePulseGroupCounts()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        // A duty cycle typed by the program reaches the engine only through fEditExit.
        const float before = w.engine().DutyFraction;
        control<QLineEdit>(w, "DutyCycle")->setText(QStringLiteral("20"));
        // A label does not take mouse presses, so Qt passes them on to the group box, which must
        // tell them from clicks on its own ground. The waiting 20 would reach the engine if it did
        // not.
        for (QWidget* inside : {static_cast<QWidget*>(control<QLabel>(w, "Label5")),
                                static_cast<QWidget*>(control<QLabel>(w, "Label7")),
                                static_cast<QWidget*>(control<QLineEdit>(w, "Pulses"))}) {
            QTest::mouseClick(inside, Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(w.engine().DutyFraction, before);
        }
        // Makes sure the point is free ground; with a control there, the click below would test
        // something else.
        QVERIFY(!control<QGroupBox>(w, "GroupBox3")->childAt(QPoint(110, 115)));
        QTest::mouseClick(control<QGroupBox>(w, "GroupBox3"), Qt::LeftButton, {}, QPoint(110, 115));
        QVERIFY(w.engine().DutyFraction != before);
    }

    void helpTopics()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(w.helpViewer().currentTopic(), 1);
        control<QPushButton>(w, "Button1")->click();
        QCOMPARE(w.helpViewer().currentTopic(), 2);
        // Leaves topic 1 behind, so that the Help item's return to it can be seen.
        w.helpViewer().showTopic(4);
        QCOMPARE(w.helpViewer().currentTopic(), 4);
        control<QAction>(w, "Help1")->trigger();
        QCOMPARE(w.helpViewer().currentTopic(), 1);
        // F1 inside the open File menu: topic 4 on Run Tone Script, else topic 5.
        control<QMenu>(w, "File1")->popup(w.mapToGlobal(QPoint(0, 0)));
        // Highlights the item without triggering it, as the arrow keys would; F1 in an open menu
        // goes by the highlighted item.
        control<QMenu>(w, "File1")->setActiveAction(control<QAction>(w, "RunScript1"));
        QTest::keyClick(control<QMenu>(w, "File1"), Qt::Key_F1);
        QCOMPARE(w.helpViewer().currentTopic(), 4);
        control<QMenu>(w, "File1")->setActiveAction(control<QAction>(w, "Exit1"));
        QTest::keyClick(control<QMenu>(w, "File1"), Qt::Key_F1);
        QCOMPARE(w.helpViewer().currentTopic(), 5);
        control<QMenu>(w, "File1")->close();
        // In this menu the topics are 3 on the About item and 1 on the Help item.
        control<QMenu>(w, "About1")->popup(w.mapToGlobal(QPoint(0, 0)));
        control<QMenu>(w, "About1")->setActiveAction(control<QAction>(w, "About2"));
        QTest::keyClick(control<QMenu>(w, "About1"), Qt::Key_F1);
        QCOMPARE(w.helpViewer().currentTopic(), 3);
        control<QMenu>(w, "About1")->setActiveAction(control<QAction>(w, "Help1"));
        QTest::keyClick(control<QMenu>(w, "About1"), Qt::Key_F1);
        QCOMPARE(w.helpViewer().currentTopic(), 1);
        control<QMenu>(w, "About1")->close();
        w.helpViewer().close();
    }

    void aboutDisablesTheMainWindow()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        w.show();
        control<QAction>(w, "About2")->trigger();
        TAboutBox& about = w.AboutBox();
        QVERIFY(about.isVisible());
        // The box is not modal; the window is disabled in its place and has to be enabled again on
        // each way out.
        QVERIFY(!about.isModal());
        QVERIFY(!w.isEnabled());
        // The box must stay usable while the window behind it is not, or the user could close
        // neither.
        QVERIFY(about.isEnabled());
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.ProductName->text(), QStringLiteral("Varnel Generator"));
        QCOMPARE(about.Version->text(), QStringLiteral("Version 3.4"));
        QVERIFY(about.OKButton->isDefault());
        about.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        // F1 in the box opens its own topic 3, not the main window's topic 1.
        QTest::keyClick(&about, Qt::Key_F1);
        QCOMPARE(w.helpViewer().currentTopic(), 3);
        w.helpViewer().close();
        about.OKButton->click();
        QVERIFY(!about.isVisible());
        QVERIFY(w.isEnabled());
        // The close box closes it the same way.
        control<QAction>(w, "About2")->trigger();
        // Closing without the OK button must also enable the window again, or it would stay locked
        // with no box left to close.
        about.close();
        QVERIFY(w.isEnabled());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
