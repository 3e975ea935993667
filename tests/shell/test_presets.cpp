// The memory presets and the tone settings files as the user meets them in the main
// window: recall, store and rename through the buttons and their pop-up menus, the
// File menu's save and load, and a settings file named on the command line.

#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "generator/engine/parameters.h"
#include "generator/settings/tonesettingsfile.h"
#include "generator/shell/waveformlist.h"
#include "tests/scriptformat/tempfolder.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>

#include <filesystem>

using namespace varnel::shell;
using varnel::engine::deriveSamplesPerTone;
using varnel::settings::encodeToneSettings;
using varnel::settings::MemoryPresetTable;
using varnel::settings::MemoryRecord;
using varnel::settings::writeToneSettingsFile;

namespace fs = std::filesystem;

namespace {

// The error shown when a settings file holds other text where a Boolean is read; both tests that
// use it put "yes" there.
const char* const kNotBoolean = "Could not convert variant of type (String) into type (Boolean)";

// Used both for the paths handed to the window and for the paths expected inside error messages,
// so the two are always spelled alike.
QString qPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The captions in slot order, 1 to 4. The button names change pattern halfway, from Mem2 to
// Memory3, so they cannot be built from the slot number.
QStringList captions(const TfrmGenerator& w)
{
    return {control<QPushButton>(w, "Mem1")->text(), control<QPushButton>(w, "Mem2")->text(),
            control<QPushButton>(w, "Memory3")->text(), control<QPushButton>(w, "Memory4")->text()};
}

// Presets unlike the defaults in every field that a file keeps.
MemoryPresetTable filePresets()
{
    // PositiveOffset is not kept in a file, so it stays false here as in a new window. Otherwise a
    // table loaded from the file could not compare equal to this one.
    MemoryPresetTable presets;
    const char* names[] = {"Bass", "Mid", "Treble", "Sweep"};
    for (std::size_t i = 0; i < presets.size(); ++i)
        presets[i] = {names[i], "440", "20", "20000", "sweep", "9",  "50",
                      2,        false, "5",  "25",    false,   false};
    return presets;
}

// Renames through the Rename item of the slot's pop-up menu, `renameItem`.
void rename(TfrmGenerator& w, QLineEdit* edit, const char* renameItem, const QString& name)
{
    // The trigger opens the edit over the button, and the new name is taken over only when the
    // focus leaves that edit. The window must therefore have been activated with f.activate()
    // before this helper is called.
    control<QAction>(w, renameItem)->trigger();
    edit->setText(name);
    control<QLineEdit>(w, "fEdit")->setFocus(Qt::TabFocusReason); // leaves the rename edit
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own WindowFixture, so no preset, caption or running
// tone carries over into the next one. Controls are looked up by object name, so renaming one in
// the window means changing it here too.
class TestPresets : public QObject {
    Q_OBJECT

private slots:
    void recallAfterStartup()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // Every control checked below is first moved off its default, so a control that the recall
        // skipped would show up as a difference.
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Sweep"));
        control<WaveFormList>(w, "WaveForm")->setCurrentIndex(2);
        // None of the defaults expected below is 7, so a field that still reads 7 was not
        // recalled.
        for (QLineEdit* field :
             {control<QLineEdit>(w, "fEdit"), control<QLineEdit>(w, "fInit"),
              control<QLineEdit>(w, "fFinal"), control<QLineEdit>(w, "Duration"),
              control<QLineEdit>(w, "Amplitude"), control<QLineEdit>(w, "Pulses"),
              control<QLineEdit>(w, "DutyCycle")})
            field->setText(QStringLiteral("7"));
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QCheckBox>(w, "Logarithmic")->setChecked(false);

        // Nothing was stored before, so slot 1 still holds the values that a new window gives it.
        control<QPushButton>(w, "Mem1")->click();
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("1000"));
        QCOMPARE(control<QLineEdit>(w, "fInit")->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>(w, "fFinal")->text(), QStringLiteral("10000"));
        QCOMPARE(control<QLineEdit>(w, "Duration")->text(), QStringLiteral("3"));
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("0"));
        QCOMPARE(control<QLineEdit>(w, "DutyCycle")->text(), QStringLiteral("50"));
        QCOMPARE(control<WaveFormList>(w, "WaveForm")->currentText(), QStringLiteral("Sine"));
        QCOMPARE(control<QTabWidget>(w, "SignalType")->currentWidget(),
                 control<QWidget>(w, "Constant"));
        QVERIFY(control<QCheckBox>(w, "chkLoop")->isChecked() &&
                control<QCheckBox>(w, "Logarithmic")->isChecked());
        // The level reached the engine through the level's change handler.
        QCOMPARE(w.engine().LevelFactor, 1.0f);
        // A recall only fills in the parameters; it does not switch the output on.
        QVERIFY(!w.AudioOut1().Active());
    }

    void storeOnSweepThenRecall()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // Each value differs from the startup one, so what comes back later can only be what was
        // stored, not a default.
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Sweep"));
        control<WaveFormList>(w, "WaveForm")->setCurrentIndex(1);
        control<QLineEdit>(w, "fInit")->setText(QStringLiteral("250"));
        control<QLineEdit>(w, "fFinal")->setText(QStringLiteral("5000"));
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("12"));
        control<QLineEdit>(w, "Amplitude")->setText(QStringLiteral("80"));
        control<QLineEdit>(w, "Pulses")->setText(QStringLiteral("4"));
        control<QLineEdit>(w, "DutyCycle")->setText(QStringLiteral("30"));
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        control<QCheckBox>(w, "Logarithmic")->setChecked(false);
        control<QCheckBox>(w, "chkPositiveOffset")->setChecked(true);
        // After the check boxes, whose click handler fills in an empty frequency.
        control<QLineEdit>(w, "fEdit")->setText(QString());
        // The menu items are not numbered alike: Store2 belongs to slot 2, which is index 1 in the
        // table, whereas Rename2 belongs to slot 3.
        control<QAction>(w, "Store2")->trigger();
        // An empty frequency is stored as it stands, not replaced with a default or refused.
        QCOMPARE(w.MemoryPresets()[1].fEdit, std::string());
        // Storing replaces the parameters of the slot but leaves its name and the caption of its
        // button alone.
        QCOMPARE(w.MemoryPresets()[1].Name, std::string("Memory 2"));
        QCOMPARE(control<QPushButton>(w, "Mem2")->text(), QStringLiteral("Memory 2"));

        // Everything but the two check boxes with a click handler, which would apply the
        // parameters during the recall.
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Constant"));
        control<WaveFormList>(w, "WaveForm")->setCurrentIndex(0);
        for (QLineEdit* field :
             {control<QLineEdit>(w, "fEdit"), control<QLineEdit>(w, "fInit"),
              control<QLineEdit>(w, "fFinal"), control<QLineEdit>(w, "Duration"),
              control<QLineEdit>(w, "Amplitude"), control<QLineEdit>(w, "Pulses"),
              control<QLineEdit>(w, "DutyCycle")})
            field->setText(QStringLiteral("9"));
        control<QCheckBox>(w, "Logarithmic")->setChecked(true);
        control<QPushButton>(w, "Mem2")->click();
        QCOMPARE(control<QTabWidget>(w, "SignalType")->currentWidget(),
                 control<QWidget>(w, "Sweep"));
        QCOMPARE(control<WaveFormList>(w, "WaveForm")->currentIndex(), 1);
        // The field stays empty because Loop and the offset mark already match the preset. Had
        // either changed, its handler would have run during the recall and filled in a frequency.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QString());
        QCOMPARE(control<QLineEdit>(w, "fInit")->text(), QStringLiteral("250"));
        QCOMPARE(control<QLineEdit>(w, "fFinal")->text(), QStringLiteral("5000"));
        QCOMPARE(control<QLineEdit>(w, "Duration")->text(), QStringLiteral("12"));
        QCOMPARE(control<QLineEdit>(w, "Amplitude")->text(), QStringLiteral("80"));
        QCOMPARE(control<QLineEdit>(w, "Pulses")->text(), QStringLiteral("4"));
        QCOMPARE(control<QLineEdit>(w, "DutyCycle")->text(), QStringLiteral("30"));
        QVERIFY(!control<QCheckBox>(w, "chkLoop")->isChecked() &&
                !control<QCheckBox>(w, "Logarithmic")->isChecked());
        QVERIFY(control<QCheckBox>(w, "chkPositiveOffset")->isChecked());
    }

    // Only the exact lower-case text "constant" selects the Constant page. Any other text, even
    // "Constant" or an empty one, selects Sweep.
    void activePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("constant");
        QTest::addRow("constant") << QStringLiteral("constant") << true;
        QTest::addRow("sweep") << QStringLiteral("sweep") << false;
        QTest::addRow("capital") << QStringLiteral("Constant") << false;
        QTest::addRow("empty") << QString() << false;
    }

    void activePage()
    {
        QFETCH(QString, text);
        QFETCH(bool, constant);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // MemoryPresets() gives access to the window's own table, so a test can plant values there
        // that the Store item might never produce, such as a misspelt page name.
        w.MemoryPresets()[3].ActivePage = text.toStdString();
        control<QPushButton>(w, "Memory4")->click();
        QCOMPARE(control<QTabWidget>(w, "SignalType")->currentWidget(),
                 constant ? control<QWidget>(w, "Constant") : control<QWidget>(w, "Sweep"));
    }

    // The list is indexed from 0 to 5. A stored index inside that range is selected as it is,
    // while 6 and -1 fall back to 0, which is Sine.
    void waveFormOutsideTheListRecallsAsSine_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        QTest::addRow("triangular") << 2 << 2;
        QTest::addRow("white noise") << 3 << 3;
        QTest::addRow("brown noise") << 5 << 5;
        QTest::addRow("six") << 6 << 0;
        QTest::addRow("negative") << -1 << 0;
    }

    void waveFormOutsideTheListRecallsAsSine()
    {
        QFETCH(int, stored);
        QFETCH(int, selected);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // No row expects index 1, so a recall that left the list untouched would fail in every
        // row, including those that expect the fallback to 0.
        control<WaveFormList>(w, "WaveForm")->setCurrentIndex(1);
        w.MemoryPresets()[2].WaveForm = stored;
        control<QPushButton>(w, "Memory3")->click();
        QCOMPARE(control<WaveFormList>(w, "WaveForm")->currentIndex(), selected);
        // Kept as loaded, so that a save writes back what the file held.
        QCOMPARE(w.MemoryPresets()[2].WaveForm, stored);
    }

    // A changed Loop or offset mark applies the parameters during the recall, with the
    // preset's duration already in place and the pulse rate not yet.
    void recallRunsfEditExitPerChangedCheckBox_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("offset");
        QTest::addColumn<int>("runs");
        // Slot 1 starts with Loop on and the offset off, the same as the check boxes of a new
        // window. The row true, false therefore changes nothing, while false, true changes both
        // boxes and gives two runs.
        QTest::addRow("neither changes") << true << false << 0;
        QTest::addRow("loop changes") << false << false << 1;
        QTest::addRow("offset changes") << true << true << 1;
        QTest::addRow("both change") << false << true << 2;
    }

    void recallRunsfEditExitPerChangedCheckBox()
    {
        QFETCH(bool, loop);
        QFETCH(bool, offset);
        QFETCH(int, runs);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // Every completed fEditExit moves the frequency slider once.
        int applied = 0;
        QObject::connect(&w, &TfrmGenerator::sliderPositionChanged, &w,
                         [&applied](int) { ++applied; });
        control<QAction>(w, "FreqSlider1")->setChecked(true);
        // Taken before the recall as the expected value for the row without a run, in which the
        // engine must keep its old tone length.
        const std::int32_t samplesBefore = w.engine().SamplesPerTone;

        MemoryRecord& preset = w.MemoryPresets()[0];
        preset.Loop = loop;
        preset.PositiveOffset = offset;
        // Both values differ from the startup ones, a duration of 3 and 0 pulses, so the checks
        // below can tell which of them had reached the engine when the handler ran.
        preset.Duration = "7";
        preset.Pulses = "5";
        control<QPushButton>(w, "Mem1")->click();

        QCOMPARE(applied, runs);
        // With at least one run the engine has the length for 7 seconds. Without one it keeps the
        // former length, although the preset says 7.
        QCOMPARE(w.engine().SamplesPerTone,
                 runs > 0 ? deriveSamplesPerTone("7", w.engine().SampleRate) : samplesBefore);
        // The preset's 5 pulses must not have reached the engine in any row, because the handlers
        // run before the Pulses field is filled. Recalling the fields in another order would break
        // this check.
        QCOMPARE(w.engine().PulsesPerSecond, 0);
        QVERIFY(!control<QCheckBox>(w, "PulsedOn")->isChecked());
        // When both boxes change, the last of the two runs sees the new offset mark, so the engine
        // ends with the offset on.
        QCOMPARE(w.engine().OffsetEnabled, runs > 0 && offset);
    }

    void popUpMenus()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        // The menus are really shown in this test, so the window has to be active first.
        QVERIFY(f.activate());
        const QList<QPair<QMenu*, QPushButton*>> menus{
            {control<QMenu>(w, "PopupMenu1"), control<QPushButton>(w, "Mem1")},
            {control<QMenu>(w, "PopupMenu2"), control<QPushButton>(w, "Mem2")},
            {control<QMenu>(w, "PopupMenu3"), control<QPushButton>(w, "Memory3")},
            {control<QMenu>(w, "PopupMenu4"), control<QPushButton>(w, "Memory4")}};
        for (const auto& [menu, button] : menus) {
            QCOMPARE(menu->actions().size(), 2);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Store"));
            QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Rename"));
            // Emitting the signal stands in for a right-click on the button, so the test does not
            // depend on how the platform turns mouse events into menu requests.
            emit button->customContextMenuRequested(QPoint(3, 3));
            // The menu may appear only after the event loop has run, hence the wait. It is hidden
            // again before the next button's turn so that no two pop-ups are open together.
            QTRY_VERIFY(menu->isVisible());
            menu->hide();
        }
        QCOMPARE(control<QAction>(w, "Store")->toolTip(),
                 QStringLiteral("Store settings in this memory position"));
        QCOMPARE(control<QPushButton>(w, "Mem1")->toolTip(),
                 QStringLiteral("Recall Stored Sweep Settings (Right-click to Store)"));
    }

    // An empty name is a valid one: it is neither refused nor replaced with the old caption, and
    // no error is shown.
    void renameToEmpty()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        // Counting starts at Rename without a number for slot 1, so Rename2 opens the edit of slot
        // 3.
        control<QAction>(w, "Rename2")->trigger();
        QVERIFY(control<QLineEdit>(w, "Mem3Edit")->isVisible() &&
                control<QLineEdit>(w, "Mem3Edit")->isEnabled() &&
                control<QLineEdit>(w, "Mem3Edit")->hasFocus());
        QCOMPARE(control<QLineEdit>(w, "Mem3Edit")->text(), QStringLiteral("Memory 3"));
        // The edit lies inside the outline of its button, 10 pixels narrower and 11 lower. A
        // button of 100 by 40 gets an edit of 90 by 29.
        QCOMPARE(control<QLineEdit>(w, "Mem3Edit")->geometry(),
                 control<QPushButton>(w, "Memory3")->geometry().adjusted(5, 5, -5, -6));
        // ON/OFF gives up being the default button while a name is edited; otherwise Enter,
        // pressed to finish the name, would also start the tone.
        QVERIFY(!control<QPushButton>(w, "OnButton")->isDefault());

        control<QLineEdit>(w, "Mem3Edit")->clear();
        // Moving the focus away is what ends the renaming: it takes over the text, hides and
        // disables the edit and makes ON/OFF the default button again.
        control<QLineEdit>(w, "fEdit")->setFocus(Qt::TabFocusReason);
        QCOMPARE(control<QPushButton>(w, "Memory3")->text(), QString());
        QCOMPARE(w.MemoryPresets()[2].Name, std::string());
        QVERIFY(!control<QLineEdit>(w, "Mem3Edit")->isVisible() &&
                !control<QLineEdit>(w, "Mem3Edit")->isEnabled());
        QVERIFY(control<QPushButton>(w, "OnButton")->isDefault());
        QVERIFY(f.messages->errors.isEmpty());
    }

    void enterInRenameEdit()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QAction>(w, "Rename")->trigger();
        // The edit opens with the current name in it. With all of it selected, the typed keys
        // replace "Memory 1" instead of being added to it.
        control<QLineEdit>(w, "Mem1Edit")->selectAll();
        QTest::keyClicks(control<QLineEdit>(w, "Mem1Edit"), QStringLiteral("Bass 50 Hz"));
        QTest::keyClick(control<QLineEdit>(w, "Mem1Edit"), Qt::Key_Return);
        QCOMPARE(control<QPushButton>(w, "Mem1")->text(), QStringLiteral("Bass 50 Hz"));
        QCOMPARE(w.MemoryPresets()[0].Name, std::string("Bass 50 Hz"));
        // The Return key that ended the renaming must not have reached the ON/OFF button as well.
        QVERIFY(!w.AudioOut1().Active());
        QVERIFY(!control<QLineEdit>(w, "Mem1Edit")->isVisible());
        // ON/OFF is the default button again: Enter in a field presses it.
        QVERIFY(control<QPushButton>(w, "OnButton")->isDefault());
        control<QLineEdit>(w, "fEdit")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control<QLineEdit>(w, "fEdit"), Qt::Key_Return);
        QVERIFY(w.AudioOut1().Active());
        control<QPushButton>(w, "OnButton")->click(); // stops the tone
    }

    void renamingAnotherSlotFinishesTheOpenOne()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        control<QAction>(w, "Rename")->trigger();
        control<QLineEdit>(w, "Mem1Edit")->setText(QStringLiteral("Low"));
        // Opening the edit of slot 4 takes the focus from the edit of slot 1, which finishes that
        // renaming with the text "Low".
        control<QAction>(w, "Rename3")->trigger();
        QCOMPARE(control<QPushButton>(w, "Mem1")->text(), QStringLiteral("Low"));
        QVERIFY(!control<QLineEdit>(w, "Mem1Edit")->isVisible());
        QVERIFY(control<QLineEdit>(w, "Mem4Edit")->hasFocus());
        // Closing the first edit restores the default button and opening the second removes it.
        // The removal has to come last, or Enter in the second edit would start the tone.
        QVERIFY(!control<QPushButton>(w, "OnButton")->isDefault());
        // This is the Enter key of the keypad; enterInRenameEdit covers the main Return key. The
        // text was not edited, so the old name stays.
        QTest::keyClick(control<QLineEdit>(w, "Mem4Edit"), Qt::Key_Enter);
        QCOMPARE(control<QPushButton>(w, "Memory4")->text(), QStringLiteral("Memory 4"));
        QVERIFY(control<QPushButton>(w, "OnButton")->isDefault());
    }

    void commandLineStart_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("error");
        QTest::addRow("settings file") << QStringLiteral("tones.vnp") << true << QString();
        // The file is recognised by the last three letters alone, so the dot before them is not
        // required.
        QTest::addRow("no dot before vnp") << QStringLiteral("tonesvnp") << true << QString();
        // The name given on the command line decides, not the name of the file it leads to: the
        // link ends in vnp, its target does not.
        QTest::addRow("link to it") << QStringLiteral("link.vnp") << true << QString();
        // The ending is compared with regard to case. The file exists and is valid, yet it is
        // passed over without a message, as are a missing file and a folder.
        QTest::addRow("upper case") << QStringLiteral("tones.VNP") << false << QString();
        QTest::addRow("missing") << QStringLiteral("absent.vnp") << false << QString();
        QTest::addRow("folder") << QStringLiteral("folder.vnp") << false << QString();
        // Here the name fits, so the file is read and the conversion error reaches the user.
        QTest::addRow("not a settings file")
            << QStringLiteral("bad.vnp") << false << QString::fromLatin1(kNotBoolean);
    }

    void commandLineStart()
    {
        QFETCH(QString, parameter);
        QFETCH(bool, loaded);
        QFETCH(QString, error);
        TempFolder folder;
        for (const char* name : {"tones.vnp", "tonesvnp", "tones.VNP", "target"})
            writeToneSettingsFile(folder / name, filePresets());
        fs::create_symlink(folder / "target", folder / "link.vnp");
        fs::create_directory(folder / "folder.vnp");
        std::string bad = encodeToneSettings(filePresets());
        // The first "False" in the encoded text is replaced, as none of the lines before it
        // contains that word. Reading therefore fails within slot 1.
        bad.replace(bad.find("False"), 5, "yes"); // slot 1's Loop line
        writeBytes(folder / "bad.vnp", bad);

        // The third argument is the command-line parameter. The window handles it while starting,
        // so the messages and captions can be checked right after construction.
        WindowFixture f({}, {}, qPath(folder / parameter.toStdString()));
        TfrmGenerator& w = *f.window;
        QCOMPARE(f.messages->errors, error.isEmpty() ? QStringList() : QStringList{error});
        if (loaded) {
            QCOMPARE(w.MemoryPresets(), filePresets());
            QCOMPARE(captions(w), QStringList({QStringLiteral("Bass"), QStringLiteral("Mid"),
                                               QStringLiteral("Treble"), QStringLiteral("Sweep")}));
        } else {
            // The captions change only after a complete load, so the row that fails halfway looks
            // the same as the rows that load nothing.
            QCOMPARE(captions(w),
                     QStringList({QStringLiteral("Memory 1"), QStringLiteral("Memory 2"),
                                  QStringLiteral("Memory 3"), QStringLiteral("Memory 4")}));
            // Slot 2 is checked because a file that fails in slot 1 may already have replaced that
            // slot's name; failedLoadKeepsCaptions shows this.
            QCOMPARE(w.MemoryPresets()[1].Name, std::string("Memory 2"));
        }
        // The parameter fields are the window's own either way.
        QCOMPARE(control<QLineEdit>(w, "fEdit")->text(), QStringLiteral("1000"));
    }

    void saveOverExistingFile()
    {
        TempFolder folder;
        const fs::path path = folder / "presets.vnp";
        // The old content must be gone completely. If the save only wrote over its beginning,
        // leftover x characters would make the comparison below fail.
        writeBytes(path, std::string(3000, 'x'));
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(w.AudioOut1().Active());
        f.dialogs->saveChoice = qPath(path);
        control<QAction>(w, "SaveSweepSettingsAs1")->trigger();
        // The save command stops a running tone.
        QVERIFY(!w.AudioOut1().Active());
        QCOMPARE(f.dialogs->saveCalls, 1);
        // Compared byte for byte with a reference file, so a change to the line ends, the field
        // order or a default preset also fails here.
        QCOMPARE(readBytes(path), readBytes(fs::path(VARNEL_TEST_DATA) / "defaults.vnp"));
        QVERIFY(f.messages->errors.isEmpty());
    }

    // A failed save names the file.
    void failedSaveNamesTheFile()
    {
        TempFolder folder;
        // The folder "missing" is never created, and the save is expected to report that instead
        // of creating it.
        const fs::path path = folder / "missing" / "presets.vnp";
        WindowFixture f;
        f.dialogs->saveChoice = qPath(path);
        control<QAction>(*f.window, "SaveSweepSettingsAs1")->trigger();
        QCOMPARE(f.messages->errors,
                 QStringList{QStringLiteral("Cannot write file \"%1\". No such file or directory")
                                 .arg(qPath(path))});
    }

    void savedFileLoadsBack()
    {
        TempFolder folder;
        const fs::path path = folder / "presets.vnp";
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        // The name has letters outside ASCII and the euro sign, which is outside Latin-1 too, so
        // the round trip also tests how the file encodes text.
        rename(w, control<QLineEdit>(w, "Mem1Edit"), "Rename",
               QStringLiteral("Gr\u00f6\u00dfe \u20ac"));
        // An empty name has to keep its place in the file; if it were dropped, every value after
        // it would be read into the wrong field.
        rename(w, control<QLineEdit>(w, "Mem3Edit"), "Rename2", QString());
        control<QTabWidget>(w, "SignalType")->setCurrentWidget(control<QWidget>(w, "Sweep"));
        control<QLineEdit>(w, "fInit")->setText(QStringLiteral("30"));
        control<WaveFormList>(w, "WaveForm")->setCurrentIndex(2);
        control<QCheckBox>(w, "chkLoop")->setChecked(false);
        // A save writes the preset table, not the controls, so the values set above must first be
        // stored in a slot to reach the file.
        control<QAction>(w, "Store2")->trigger();
        // This is a copy, so the changes made after the save do not alter what the loaded table is
        // compared with.
        const MemoryPresetTable saved = w.MemoryPresets();
        const QStringList savedCaptions = captions(w);
        f.dialogs->saveChoice = qPath(path);
        control<QAction>(w, "SaveSweepSettingsAs1")->trigger();

        // From here on slots 2 and 4 are made to differ from the file in name or parameters.
        // Without that, a load that did nothing would pass.
        rename(w, control<QLineEdit>(w, "Mem2Edit"), "Rename1", QStringLiteral("Other"));
        control<QCheckBox>(w, "chkPositiveOffset")->setChecked(true);
        control<QLineEdit>(w, "fInit")->setText(QStringLiteral("40"));
        control<QAction>(w, "Store2")->trigger();
        control<QAction>(w, "Store4")->trigger();
        f.dialogs->openChoice = qPath(path);
        control<QAction>(w, "LoadSweepSettings1")->trigger();

        QCOMPARE(f.dialogs->openCalls, 1);
        QVERIFY(f.messages->errors.isEmpty());
        QCOMPARE(captions(w), savedCaptions);
        MemoryPresetTable expected = saved;
        expected[1].PositiveOffset = true; // not in the file: as stored last
        expected[3].PositiveOffset = true;
        QCOMPARE(w.MemoryPresets(), expected);
        // Loading does not touch the parameter controls.
        QCOMPARE(control<QLineEdit>(w, "fInit")->text(), QStringLiteral("40"));
        QVERIFY(control<QCheckBox>(w, "chkPositiveOffset")->isChecked());
    }

    void failedLoadKeepsCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // The temporary folder is not known until the test runs, so <path> marks the place where
        // the test puts the real path. The empty content means that no file is written.
        QTest::addRow("missing") << QStringLiteral("absent.vnp") << QByteArray()
                                 << QStringLiteral(
                                        "Cannot open file \"<path>\". No such file or directory");
        // The ninth line is the first one read as a Boolean, so "yes" stops the reading there and
        // the file needs no further lines.
        QTest::addRow("not a boolean")
            << QStringLiteral("bad.vnp")
            << QByteArray("A\r\n1\r\n2\r\n3\r\nsweep\r\n4\r\n5\r\n0\r\nyes\r\n")
            << QString::fromLatin1(kNotBoolean);
        // The line before that, the wave form, is the first one converted to a number. The earlier
        // figures are kept as text and cannot fail this way.
        QTest::addRow("not a number")
            << QStringLiteral("bad.vnp")
            << QByteArray("A\r\n1\r\n2\r\n3\r\nsweep\r\n4\r\n5\r\ntwo\r\n")
            << QStringLiteral("Invalid numeric input");
    }

    void failedLoadKeepsCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        TempFolder folder;
        const fs::path path = folder / name.toStdString();
        error.replace(QStringLiteral("<path>"), qPath(path));
        if (!content.isEmpty())
            writeBytes(path, content.toStdString());
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        f.dialogs->openChoice = qPath(path);
        control<QAction>(w, "LoadSweepSettings1")->trigger();
        QCOMPARE(f.messages->errors, QStringList{error});
        // The caption still shows the old name although the table may already hold "A", because
        // the buttons are updated only after a load that succeeds.
        QCOMPARE(control<QPushButton>(w, "Mem1")->text(), QStringLiteral("Memory 1"));
        // Read as far as the failing line.
        QCOMPARE(w.MemoryPresets()[0].Name,
                 content.isEmpty() ? std::string("Memory 1") : std::string("A"));
        QCOMPARE(w.MemoryPresets()[1].Name, std::string("Memory 2"));
    }

    // No choice is given to the dialogs, which counts as cancelling. Both commands stop the output
    // before they know whether a file will be chosen.
    void cancelledDialogsStillStopTheOutput()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        for (QAction* command : {control<QAction>(w, "SaveSweepSettingsAs1"),
                                 control<QAction>(w, "LoadSweepSettings1")}) {
            // The button toggles the output, so the second pass can start the tone only because
            // the first command has stopped it.
            control<QPushButton>(w, "OnButton")->click();
            command->trigger();
            QVERIFY(!w.AudioOut1().Active());
        }
        // Each command asked once, so a cancelled dialog is not shown again.
        QCOMPARE(f.dialogs->saveCalls, 1);
        QCOMPARE(f.dialogs->openCalls, 1);
        QVERIFY(f.messages->errors.isEmpty());
        QCOMPARE(control<QAction>(w, "SaveSweepSettingsAs1")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(control<QAction>(w, "LoadSweepSettings1")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_L));
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPresets)
#include "test_presets.moc"
