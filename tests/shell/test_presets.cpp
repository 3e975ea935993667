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
using varnel::engine::DeriveSamplesPerTone;
using varnel::settings::encodeToneSettings;
using varnel::settings::MemoryPresetTable;
using varnel::settings::MemoryRecord;
using varnel::settings::writeToneSettingsFile;

namespace fs = std::filesystem;

namespace {

const char* const kNotBoolean = "Could not convert variant of type (String) into type (Boolean)";

QString qPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

QStringList captions(const TfrmGenerator& w)
{
    return {w.Mem1->text(), w.Mem2->text(), w.Memory3->text(), w.Memory4->text()};
}

// Presets unlike the defaults in every field that a file keeps.
MemoryPresetTable filePresets()
{
    MemoryPresetTable presets;
    const char* names[] = {"Bass", "Mid", "Treble", "Sweep"};
    for (std::size_t i = 0; i < presets.size(); ++i)
        presets[i] = {names[i], "440", "20", "20000", "sweep", "9",  "50",
                      2,        false, "5",  "25",    false,   false};
    return presets;
}

void rename(TfrmGenerator& w, QLineEdit* edit, void (TfrmGenerator::*begin)(), const QString& name)
{
    (w.*begin)();
    edit->setText(name);
    w.fEdit->setFocus(Qt::TabFocusReason); // leaves the rename edit
}

} // namespace

class TestPresets : public QObject {
    Q_OBJECT

private slots:
    void recallAfterStartup()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        w.SignalType->setCurrentWidget(w.Sweep);
        w.WaveForm->setCurrentIndex(2);
        for (QLineEdit* field :
             {w.fEdit, w.fInit, w.fFinal, w.Duration, w.Amplitude, w.Pulses, w.DutyCycle})
            field->setText(QStringLiteral("7"));
        w.chkLoop->setChecked(false);
        w.Logarithmic->setChecked(false);

        w.Mem1->click();
        QCOMPARE(w.fEdit->text(), QStringLiteral("1000"));
        QCOMPARE(w.fInit->text(), QStringLiteral("100"));
        QCOMPARE(w.fFinal->text(), QStringLiteral("10000"));
        QCOMPARE(w.Duration->text(), QStringLiteral("3"));
        QCOMPARE(w.Amplitude->text(), QStringLiteral("100"));
        QCOMPARE(w.Pulses->text(), QStringLiteral("0"));
        QCOMPARE(w.DutyCycle->text(), QStringLiteral("50"));
        QCOMPARE(w.WaveForm->currentText(), QStringLiteral("Sine"));
        QCOMPARE(w.SignalType->currentWidget(), w.Constant);
        QVERIFY(w.chkLoop->isChecked() && w.Logarithmic->isChecked());
        // The level reached the engine through the level's change handler.
        QCOMPARE(w.engine().LevelFactor, 1.0f);
        QVERIFY(!w.AudioOut1().Active());
    }

    void storeOnSweepThenRecall()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        w.SignalType->setCurrentWidget(w.Sweep);
        w.WaveForm->setCurrentIndex(1);
        w.fInit->setText(QStringLiteral("250"));
        w.fFinal->setText(QStringLiteral("5000"));
        w.Duration->setText(QStringLiteral("12"));
        w.Amplitude->setText(QStringLiteral("80"));
        w.Pulses->setText(QStringLiteral("4"));
        w.DutyCycle->setText(QStringLiteral("30"));
        w.chkLoop->setChecked(false);
        w.Logarithmic->setChecked(false);
        w.chkPositiveOffset->setChecked(true);
        // After the check boxes, whose click handler fills in an empty frequency.
        w.fEdit->setText(QString());
        w.Store2->trigger();
        QCOMPARE(w.MemoryPresets()[1].fEdit, std::string());
        QCOMPARE(w.MemoryPresets()[1].Name, std::string("Memory 2"));
        QCOMPARE(w.Mem2->text(), QStringLiteral("Memory 2"));

        // Everything but the two check boxes with a click handler, which would apply the
        // parameters during the recall.
        w.SignalType->setCurrentWidget(w.Constant);
        w.WaveForm->setCurrentIndex(0);
        for (QLineEdit* field :
             {w.fEdit, w.fInit, w.fFinal, w.Duration, w.Amplitude, w.Pulses, w.DutyCycle})
            field->setText(QStringLiteral("9"));
        w.Logarithmic->setChecked(true);
        w.Mem2->click();
        QCOMPARE(w.SignalType->currentWidget(), w.Sweep);
        QCOMPARE(w.WaveForm->currentIndex(), 1);
        QCOMPARE(w.fEdit->text(), QString());
        QCOMPARE(w.fInit->text(), QStringLiteral("250"));
        QCOMPARE(w.fFinal->text(), QStringLiteral("5000"));
        QCOMPARE(w.Duration->text(), QStringLiteral("12"));
        QCOMPARE(w.Amplitude->text(), QStringLiteral("80"));
        QCOMPARE(w.Pulses->text(), QStringLiteral("4"));
        QCOMPARE(w.DutyCycle->text(), QStringLiteral("30"));
        QVERIFY(!w.chkLoop->isChecked() && !w.Logarithmic->isChecked());
        QVERIFY(w.chkPositiveOffset->isChecked());
    }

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
        w.MemoryPresets()[3].ActivePage = text.toStdString();
        w.Memory4->click();
        QCOMPARE(w.SignalType->currentWidget(), constant ? w.Constant : w.Sweep);
    }

    void waveFormOutsideTheListRecallsAsSine_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        QTest::addRow("triangular") << 2 << 2;
        QTest::addRow("three") << 3 << 0;
        QTest::addRow("negative") << -1 << 0;
    }

    void waveFormOutsideTheListRecallsAsSine()
    {
        QFETCH(int, stored);
        QFETCH(int, selected);
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        w.WaveForm->setCurrentIndex(1);
        w.MemoryPresets()[2].WaveForm = stored;
        w.Memory3->click();
        QCOMPARE(w.WaveForm->currentIndex(), selected);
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
        TfrmGenerator::Companions companions;
        companions.setSliderPosition = [&applied](int) { ++applied; };
        w.setCompanions(companions);
        w.FreqSlider1->setChecked(true);
        const std::int32_t samplesBefore = w.engine().SamplesPerTone;

        MemoryRecord& preset = w.MemoryPresets()[0];
        preset.Loop = loop;
        preset.PositiveOffset = offset;
        preset.Duration = "7";
        preset.Pulses = "5";
        w.Mem1->click();

        QCOMPARE(applied, runs);
        QCOMPARE(w.engine().SamplesPerTone,
                 runs > 0 ? DeriveSamplesPerTone("7", w.engine().SampleRate) : samplesBefore);
        QCOMPARE(w.engine().PulsesPerSecond, 0);
        QVERIFY(!w.PulsedOn->isChecked());
        QCOMPARE(w.engine().OffsetEnabled, runs > 0 && offset);
    }

    void popUpMenus()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        const QList<QPair<QMenu*, QPushButton*>> menus{{w.PopupMenu1, w.Mem1},
                                                       {w.PopupMenu2, w.Mem2},
                                                       {w.PopupMenu3, w.Memory3},
                                                       {w.PopupMenu4, w.Memory4}};
        for (const auto& [menu, button] : menus) {
            QCOMPARE(menu->actions().size(), 2);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Store"));
            QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Rename"));
            emit button->customContextMenuRequested(QPoint(3, 3));
            QTRY_VERIFY(menu->isVisible());
            menu->hide();
        }
        QCOMPARE(w.Store->toolTip(), QStringLiteral("Store settings in this memory position"));
        QCOMPARE(w.Mem1->toolTip(),
                 QStringLiteral("Recall Stored Sweep Settings (Right-click to Store)"));
    }

    void renameToEmpty()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        w.Rename2->trigger();
        QVERIFY(w.Mem3Edit->isVisible() && w.Mem3Edit->isEnabled() && w.Mem3Edit->hasFocus());
        QCOMPARE(w.Mem3Edit->text(), QStringLiteral("Memory 3"));
        QCOMPARE(w.Mem3Edit->geometry(), w.Memory3->geometry().adjusted(5, 5, -5, -6));
        QVERIFY(!w.OnButton->isDefault());

        w.Mem3Edit->clear();
        w.fEdit->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.Memory3->text(), QString());
        QCOMPARE(w.MemoryPresets()[2].Name, std::string());
        QVERIFY(!w.Mem3Edit->isVisible() && !w.Mem3Edit->isEnabled());
        QVERIFY(w.OnButton->isDefault());
        QVERIFY(f.messages->errors.isEmpty());
    }

    void enterInRenameEdit()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        w.Rename->trigger();
        w.Mem1Edit->selectAll();
        QTest::keyClicks(w.Mem1Edit, QStringLiteral("Bass 50 Hz"));
        QTest::keyClick(w.Mem1Edit, Qt::Key_Return);
        QCOMPARE(w.Mem1->text(), QStringLiteral("Bass 50 Hz"));
        QCOMPARE(w.MemoryPresets()[0].Name, std::string("Bass 50 Hz"));
        QVERIFY(!w.AudioOut1().Active());
        QVERIFY(!w.Mem1Edit->isVisible());
        // ON/OFF is the default button again: Enter in a field presses it.
        QVERIFY(w.OnButton->isDefault());
        w.fEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.fEdit, Qt::Key_Return);
        QVERIFY(w.AudioOut1().Active());
        w.stopsignal();
    }

    void renamingAnotherSlotFinishesTheOpenOne()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        w.Rename->trigger();
        w.Mem1Edit->setText(QStringLiteral("Low"));
        w.Rename3->trigger();
        QCOMPARE(w.Mem1->text(), QStringLiteral("Low"));
        QVERIFY(!w.Mem1Edit->isVisible());
        QVERIFY(w.Mem4Edit->hasFocus());
        QVERIFY(!w.OnButton->isDefault());
        QTest::keyClick(w.Mem4Edit, Qt::Key_Enter);
        QCOMPARE(w.Memory4->text(), QStringLiteral("Memory 4"));
        QVERIFY(w.OnButton->isDefault());
    }

    void commandLineStart_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("error");
        QTest::addRow("settings file") << QStringLiteral("tones.vnp") << true << QString();
        QTest::addRow("no dot before vnp") << QStringLiteral("tonesvnp") << true << QString();
        QTest::addRow("link to it") << QStringLiteral("link.vnp") << true << QString();
        QTest::addRow("upper case") << QStringLiteral("tones.VNP") << false << QString();
        QTest::addRow("missing") << QStringLiteral("absent.vnp") << false << QString();
        QTest::addRow("folder") << QStringLiteral("folder.vnp") << false << QString();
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
        bad.replace(bad.find("False"), 5, "yes"); // slot 1's Loop line
        writeBytes(folder / "bad.vnp", bad);

        WindowFixture f({}, {}, qPath(folder / parameter.toStdString()));
        TfrmGenerator& w = *f.window;
        QCOMPARE(f.messages->errors, error.isEmpty() ? QStringList() : QStringList{error});
        if (loaded) {
            QCOMPARE(w.MemoryPresets(), filePresets());
            QCOMPARE(captions(w), QStringList({QStringLiteral("Bass"), QStringLiteral("Mid"),
                                               QStringLiteral("Treble"), QStringLiteral("Sweep")}));
        } else {
            QCOMPARE(captions(w),
                     QStringList({QStringLiteral("Memory 1"), QStringLiteral("Memory 2"),
                                  QStringLiteral("Memory 3"), QStringLiteral("Memory 4")}));
            QCOMPARE(w.MemoryPresets()[1].Name, std::string("Memory 2"));
        }
        // The parameter fields are the window's own either way.
        QCOMPARE(w.fEdit->text(), QStringLiteral("1000"));
    }

    void saveOverExistingFile()
    {
        TempFolder folder;
        const fs::path path = folder / "presets.vnp";
        writeBytes(path, std::string(3000, 'x'));
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        w.OnButtonClick();
        QVERIFY(w.AudioOut1().Active());
        f.dialogs->saveChoice = qPath(path);
        w.SaveSweepSettingsAs1->trigger();
        QVERIFY(!w.AudioOut1().Active());
        QCOMPARE(f.dialogs->saveCalls, 1);
        QCOMPARE(readBytes(path), readBytes(fs::path(VARNEL_TEST_DATA) / "defaults.vnp"));
        QVERIFY(f.messages->errors.isEmpty());
    }

    // A failed save names the file.
    void failedSaveNamesTheFile()
    {
        TempFolder folder;
        const fs::path path = folder / "missing" / "presets.vnp";
        WindowFixture f;
        f.dialogs->saveChoice = qPath(path);
        f.window->SaveSweepSettingsAs1->trigger();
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
        rename(w, w.Mem1Edit, &TfrmGenerator::RenameClick,
               QStringLiteral("Gr\u00f6\u00dfe \u20ac"));
        rename(w, w.Mem3Edit, &TfrmGenerator::Rename2Click, QString());
        w.SignalType->setCurrentWidget(w.Sweep);
        w.fInit->setText(QStringLiteral("30"));
        w.WaveForm->setCurrentIndex(2);
        w.chkLoop->setChecked(false);
        w.Store2->trigger();
        const MemoryPresetTable saved = w.MemoryPresets();
        const QStringList savedCaptions = captions(w);
        f.dialogs->saveChoice = qPath(path);
        w.SaveSweepSettingsAs1->trigger();

        rename(w, w.Mem2Edit, &TfrmGenerator::Rename1Click, QStringLiteral("Other"));
        w.chkPositiveOffset->setChecked(true);
        w.fInit->setText(QStringLiteral("40"));
        w.Store2->trigger();
        w.Store4->trigger();
        f.dialogs->openChoice = qPath(path);
        w.LoadSweepSettings1->trigger();

        QCOMPARE(f.dialogs->openCalls, 1);
        QVERIFY(f.messages->errors.isEmpty());
        QCOMPARE(captions(w), savedCaptions);
        MemoryPresetTable expected = saved;
        expected[1].PositiveOffset = true; // not in the file: as stored last
        expected[3].PositiveOffset = true;
        QCOMPARE(w.MemoryPresets(), expected);
        // Loading does not touch the parameter controls.
        QCOMPARE(w.fInit->text(), QStringLiteral("40"));
        QVERIFY(w.chkPositiveOffset->isChecked());
    }

    void failedLoadKeepsCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addRow("missing") << QStringLiteral("absent.vnp") << QByteArray()
                                 << QStringLiteral(
                                        "Cannot open file \"<path>\". No such file or directory");
        QTest::addRow("not a boolean")
            << QStringLiteral("bad.vnp")
            << QByteArray("A\r\n1\r\n2\r\n3\r\nsweep\r\n4\r\n5\r\n0\r\nyes\r\n")
            << QString::fromLatin1(kNotBoolean);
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
        w.LoadSweepSettings1->trigger();
        QCOMPARE(f.messages->errors, QStringList{error});
        QCOMPARE(w.Mem1->text(), QStringLiteral("Memory 1"));
        // Read as far as the failing line.
        QCOMPARE(w.MemoryPresets()[0].Name,
                 content.isEmpty() ? std::string("Memory 1") : std::string("A"));
        QCOMPARE(w.MemoryPresets()[1].Name, std::string("Memory 2"));
    }

    void cancelledDialogsStillStopTheOutput()
    {
        WindowFixture f;
        TfrmGenerator& w = *f.window;
        for (QAction* command : {w.SaveSweepSettingsAs1, w.LoadSweepSettings1}) {
            w.OnButtonClick();
            command->trigger();
            QVERIFY(!w.AudioOut1().Active());
        }
        QCOMPARE(f.dialogs->saveCalls, 1);
        QCOMPARE(f.dialogs->openCalls, 1);
        QVERIFY(f.messages->errors.isEmpty());
        QCOMPARE(w.SaveSweepSettingsAs1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(w.LoadSweepSettings1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    }
};

QTEST_MAIN(TestPresets)
#include "test_presets.moc"
