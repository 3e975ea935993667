/*
 * Drives the editor window through its menu actions, tabs and input boxes, then checks that
 * controls, line records and menus agree. Most tests fill the window with enterScript() or
 * enterLine(), act on it, and compare both the record table and what is on show. Data runs two
 * ways: an edit goes from a box into the current line's record, while switching lines fills the
 * boxes from a record and must not store anything on the way. Errors, notices and save questions
 * are collected in m_messages, where the tests read them.
 */
#include "editor/commandline.h"
#include "editor/mainwindow.h"
#include "editor/tabcontrol.h"
#include "tests/editor/editordriver.h"
#include "tests/editor/editorfixture.h"
#include "tests/editor/fakeprompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTabBar>
#include <QtTest>
#include <memory>

using namespace varnel::editor;

Q_DECLARE_METATYPE(MemoryRecord)

namespace {

// Duration 5 and level 80 differ from the start values 3 and 100, so an untouched record cannot
// pass for this one even at the same frequency.
MemoryRecord toneLine(const char* frequency)
{
    return {kCommandTone, frequency, "1000", "5", "80", false, false, "0", "50"};
}

// Apart from the initial frequency, each field differs from the start values and from toneLine(),
// so a field that is not copied, stored or shown makes the comparison fail.
MemoryRecord sweepLine()
{
    return {kCommandSweep, "100", "2000", "10", "70", true, true, "4", "25"};
}

} // namespace

// moc needs QObject to be the first base class. The fixture supplies the window, the fake dialogs
// and the recorded messages.
class EditorWindowTest : public QObject, protected EditorFixture {
    Q_OBJECT

private:
    QTabBar* tabs() { return tabsOf(*m_form); }

    // isVisibleTo() tells whether the widget would be visible once the form is shown. Plain
    // isVisible() would be false in the tests that never call show().
    bool shows(QWidget* widget) { return widget->isVisibleTo(m_form.get()); }

private slots:
    // Qt Test runs init() before and cleanup() after each test function and each data row, so no
    // row sees the lines or messages of the one before. If setUp() fails, that run is skipped.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void startState()
    {
        QCOMPARE(form().windowTitle(), QStringLiteral("Varnel Generator Script Editor"));
        QCOMPARE(tabCaptions(form()), numberedCaptions(1));
        QCOMPARE(deleteEntries(form()), numberedCaptions(1));
        QCOMPARE(form().currentLine(), 0);
        QCOMPARE(form().Command->currentText(), QStringLiteral("End"));
        for (QWidget* box :
             {form().FreqBox, form().PeriodBox, form().AmplitudeBox, form().PulseBox})
            QVERIFY2(!shows(box), qPrintable(box->objectName()));
        QVERIFY(shows(form().grpCommand));
        QVERIFY(!form().Paste1->isEnabled());
        QCOMPARE(form().AmplitudeBox->title(), QStringLiteral("Level"));
        QVERIFY(!form().Pulses->isEnabled());
        QVERIFY(!form().DutyCycle->isEnabled());
        const MemoryRecord start{kCommandEnd, "100", "1000", "3", "100", false, false, "0", "50"};
        // Filling the controls at start-up changes boxes in code. None of that may be stored, so
        // the slots must still hold their start values.
        for (int slot = 0; slot <= LineRecordTable::kLastSlot; ++slot)
            QVERIFY2(form().LineRecords[slot] == start, qPrintable(QString::number(slot)));
        QCOMPARE(form().LineRecords[LineRecordTable::kCopyBuffer].Command, kNothingCopied);
        QCOMPARE(m_messages->errors.size() + m_messages->notices.size(), 0);
    }

    void windowMetrics()
    {
        QCOMPARE(form().centralWidget(), form().TabControl1);
        QCOMPARE(form().TabControl1->size(), QSize(379, 322));
        QCOMPARE(form().pos(), QPoint(271, 178));
        form().adjustSize();
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(form().minimumSize(), form().maximumSize());
        const QStringList controls{
            "TabControl1",  "grpCommand",   "Command",   "FreqBox",     "lblInitial", "fInit",
            "lblFinal",     "fFinal",       "Label14",   "Logarithmic", "PeriodBox",  "Duration",
            "AmplitudeBox", "barAmplitude", "Amplitude", "PulseBox",    "PulsedOn",   "lblPulses",
            "Pulses",       "lblDutyCycle", "DutyCycle"};
        // findChild() goes by the object name, a run-time string that the compiler does not check
        // against the member's name.
        for (const QString& name : controls)
            QVERIFY2(form().findChild<QWidget*>(name), qPrintable(name));
        QCOMPARE(form().Command->count(), 6);
        QCOMPARE(form().Command->itemText(1), QStringLiteral("Sweep"));
        QCOMPARE(form().grpCommand->geometry(), QRect(8, 33, 194, 49));
        QCOMPARE(form().PulseBox->geometry(), QRect(96, 173, 268, 86));
    }

    void addLineStopsAt100()
    {
        // The window starts with one line, so 99 triggers make 100.
        for (int i = 1; i < 100; ++i)
            form().AddLine1->trigger();
        QCOMPARE(form().lineCount(), 100);
        QCOMPARE(form().currentLine(), 99);
        switchToLine(form(), 40);
        form().AddLine1->trigger();
        QCOMPARE(tabCaptions(form()), numberedCaptions(100));
        QCOMPARE(deleteEntries(form()), numberedCaptions(100));
        QCOMPARE(form().currentLine(), 40);
        QCOMPARE(tabs()->currentIndex(), 40);
    }

    void newScriptThenAddLineShowsTheOldLine2()
    {
        const QList<MemoryRecord> script{toneLine("440"), sweepLine(), toneLine("1000"),
                                         toneLine("2000"), toneLine("3000")};
        enterScript(form(), script);
        form().NewScript1->trigger();
        QCOMPARE(tabCaptions(form()), numberedCaptions(1));
        QCOMPARE(deleteEntries(form()), numberedCaptions(1));
        QCOMPARE(form().Command->currentIndex(), int(kCommandEnd));
        QVERIFY(!shows(form().FreqBox));
        MemoryRecord line1 = script[0];
        line1.Command = kCommandEnd;
        QVERIFY(form().LineRecords[0] == line1);

        form().AddLine1->trigger();
        QCOMPARE(form().currentLine(), 1);
        QVERIFY(shownRecord(form()) == script[1]);
        QVERIFY(shows(form().fFinal));
        QVERIFY(form().Pulses->isEnabled());
    }

    void deleteLine_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("remaining");
        QTest::addRow("line 1 of A, B, C") << 1 << QStringList{"B", "C"};
        QTest::addRow("line 2 of A, B, C") << 2 << QStringList{"A", "C"};
        QTest::addRow("line 3 of A, B, C") << 3 << QStringList{"A", "B"};
    }
    void deleteLine()
    {
        QFETCH(int, deleted);
        QFETCH(QStringList, remaining);
        enterScript(form(), {toneLine("A"), toneLine("B"), toneLine("C")});
        // Index 2 no longer exists once two lines are left, so the window has to choose a new
        // current line. It goes to the first one, whichever line was deleted.
        switchToLine(form(), 2);
        // Captions count from 1 and actions from 0.
        form().DeleteLine1->actions().at(deleted - 1)->trigger();
        QCOMPARE(tabCaptions(form()), numberedCaptions(2));
        QCOMPARE(deleteEntries(form()), numberedCaptions(2));
        QCOMPARE(form().currentLine(), 0);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(form().fInit->text(), remaining[0]);
        for (int line = 0; line < 2; ++line)
            QCOMPARE(QString::fromStdString(form().LineRecords[line].InitFreq), remaining[line]);
        // The entries left behind still delete their own lines.
        form().DeleteLine1->actions().at(1)->trigger();
        // Entry 2 took the second of the two remaining lines. For the first row that means B, C
        // became B.
        QCOMPARE(form().lineCount(), 1);
        QCOMPARE(form().fInit->text(), remaining[0]);
    }

    void deletingTheOnlyLineLeavesANewScript()
    {
        enterLine(form(), toneLine("440"));
        form().DeleteLine1->actions().at(0)->trigger();
        QCOMPARE(tabCaptions(form()), numberedCaptions(1));
        QCOMPARE(deleteEntries(form()), numberedCaptions(1));
        // The index must not drop to -1 when the last line goes: slot -1 is the copy buffer, and
        // the next edit would be written there.
        QCOMPARE(form().currentLine(), 0);
        QCOMPARE(form().LineRecords[0].Command, kCommandEnd);
        QCOMPARE(form().Command->currentIndex(), int(kCommandEnd));
        // The line can be edited as usual; nothing reaches the copy buffer.
        chooseCommand(form(), kCommandTone);
        QCOMPARE(form().LineRecords[0].Command, kCommandTone);
        QCOMPARE(form().LineRecords[LineRecordTable::kCopyBuffer].Command, kNothingCopied);
    }

    void copySweepPasteOnTone()
    {
        enterScript(form(), {sweepLine(), toneLine("440")});
        switchToLine(form(), 0);
        // With nothing copied the handler must leave Paste1 disabled; when it runs again after
        // Copy1, the entry must be enabled.
        form().Edit1Click();
        QVERIFY(!form().Paste1->isEnabled());
        form().Copy1->trigger();
        form().Edit1Click();
        QVERIFY(form().Paste1->isEnabled());
        switchToLine(form(), 1);
        form().Paste1->trigger();
        QVERIFY(form().LineRecords[1] == sweepLine());
        QVERIFY(shownRecord(form()) == sweepLine());
        QVERIFY(shows(form().fFinal));
        QCOMPARE(form().lblInitial->text(), QStringLiteral("Initial"));
        QVERIFY(form().LineRecords[0] == sweepLine());
    }

    void pasteDoesNothingBeforeACopy()
    {
        enterLine(form(), toneLine("440"));
        // The handler is called directly because trigger() does nothing on a disabled action. The
        // handler itself must refuse, or the line would get the command kNothingCopied.
        form().Paste1Click();
        QVERIFY(form().LineRecords[0] == toneLine("440"));
    }

    void pulsedEnablesTheBoxes()
    {
        enterScript(form(), {toneLine("440"), toneLine("880")});
        // enterScript() leaves its last line current, so this edit belongs to record 1.
        form().PulsedOn->setChecked(true);
        QVERIFY(form().Pulses->isEnabled());
        QVERIFY(form().DutyCycle->isEnabled());
        QVERIFY(form().LineRecords[1].PulsedOn);
        switchToLine(form(), 0);
        QVERIFY(!form().PulsedOn->isChecked());
        QVERIFY(!form().Pulses->isEnabled());
        QVERIFY(!form().DutyCycle->isEnabled());
        QVERIFY(!form().LineRecords[0].PulsedOn);
        QVERIFY(form().LineRecords[1].PulsedOn);
        form().PulsedOn->setChecked(false);
        QVERIFY(!form().LineRecords[0].PulsedOn);
    }

    void levelSlider_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("level");
        QTest::addRow("top") << 0 << "100";
        QTest::addRow("bottom") << 100 << "0";
        QTest::addRow("between") << 30 << "70";
    }
    // The slider runs from the top down, so the level is 100 minus the position: position 30 gives
    // level 70.
    void levelSlider()
    {
        QFETCH(int, position);
        QFETCH(QString, level);
        enterLine(form(), toneLine("440"));
        // A slider reports only a changed value. Going through 50 first makes each row's position
        // a real change.
        form().barAmplitude->setValue(50);
        form().barAmplitude->setValue(position);
        QCOMPARE(form().Amplitude->text(), level);
        QCOMPARE(QString::fromStdString(form().LineRecords[0].Amplitude), level);
    }

    void typedLevelSurvivesAddLine()
    {
        enterLine(form(), toneLine("440"));
        form().Amplitude->setText(QStringLiteral("42"));
        // The new line shows slot 1 with its start level 100. The 42 can only come back from
        // record 0, so it must have been stored before the switch.
        form().AddLine1->trigger();
        QCOMPARE(form().Amplitude->text(), QStringLiteral("100"));
        switchToLine(form(), 0);
        QCOMPARE(form().Amplitude->text(), QStringLiteral("42"));
    }

    // Changing the command hides boxes but keeps their values in the record: the 440 and the pulse
    // settings survive the delay and return with the tone.
    void delayKeepsTheFrequency()
    {
        const MemoryRecord tone{kCommandTone, "440", "1000", "5", "80", false, true, "4", "50"};
        enterLine(form(), tone);
        chooseCommand(form(), kCommandDelay);
        QVERIFY(!shows(form().FreqBox));
        QVERIFY(shows(form().PeriodBox));
        MemoryRecord delay = tone;
        delay.Command = kCommandDelay;
        QVERIFY(form().LineRecords[0] == delay);
        // Visiting another line overwrites the boxes, so the tone found afterwards comes from the
        // record and not from text left in hidden boxes.
        form().AddLine1->trigger();
        switchToLine(form(), 0);
        chooseCommand(form(), kCommandTone);
        QVERIFY(shownRecord(form()) == tone);
        QVERIFY(form().LineRecords[0] == tone);
    }

    void layoutFollowsTheCommand_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("signal"); // FreqBox, AmplitudeBox, PulseBox
        QTest::addColumn<bool>("period");
        QTest::addColumn<bool>("sweep"); // lblFinal, Label14, fFinal, Logarithmic
        QTest::addColumn<QString>("initialCaption");
        QTest::addRow("tone") << int(kCommandTone) << true << true << false << "Frequency";
        QTest::addRow("sweep") << int(kCommandSweep) << true << true << true << "Initial";
        QTest::addRow("delay") << int(kCommandDelay) << false << true << false << "";
        QTest::addRow("pause") << int(kCommandPause) << false << false << false << "";
        QTest::addRow("repeat") << int(kCommandRepeat) << false << false << false << "";
        QTest::addRow("end") << int(kCommandEnd) << false << false << false << "";
    }
    void layoutFollowsTheCommand()
    {
        QFETCH(int, command);
        QFETCH(bool, signal);
        QFETCH(bool, period);
        QFETCH(bool, sweep);
        QFETCH(QString, initialCaption);
        // From a sweep layout, so that every switch has something to hide or show.
        chooseCommand(form(), kCommandSweep);
        chooseCommand(form(), command);
        QCOMPARE(form().LineRecords[0].Command, command);
        QCOMPARE(shows(form().FreqBox), signal);
        QCOMPARE(shows(form().AmplitudeBox), signal);
        QCOMPARE(shows(form().PulseBox), signal);
        QCOMPARE(shows(form().PeriodBox), period);
        // Asked relative to FreqBox, these widgets tell their own state. Relative to the form they
        // would count as hidden whenever FreqBox is, and a leftover fFinal would go unnoticed in
        // the delay row. The casts give the list one common pointer type.
        for (QWidget* sweepOnly :
             {static_cast<QWidget*>(form().lblFinal), static_cast<QWidget*>(form().Label14),
              static_cast<QWidget*>(form().fFinal), static_cast<QWidget*>(form().Logarithmic)})
            QCOMPARE(sweepOnly->isVisibleTo(form().FreqBox), sweep);
        // Without FreqBox the caption is not on show, so those rows leave it empty and it is not
        // compared.
        if (signal)
            QCOMPARE(form().lblInitial->text(), initialCaption);
    }

    void showRecordNeverStores()
    {
        enterScript(form(), {toneLine("440"), sweepLine()});
        switchToLine(form(), 0);
        // The current line is still 0 while the boxes receive record 1. If those changes were
        // stored, the sweep would overwrite the tone in record 0.
        form().ShowRecord(1);
        QVERIFY(form().LineRecords[0] == toneLine("440"));
        QVERIFY(form().LineRecords[1] == sweepLine());
        // Holding back the store must not hold back the enabling: the sweep is pulsed, so its
        // boxes have to be usable.
        QVERIFY(form().Pulses->isEnabled());
    }

    void menuShortcutsWorkWhileAnEditHasTheFocus()
    {
        enterScript(form(), {sweepLine(), toneLine("440")});
        switchToLine(form(), 0);
        form().show();
        // Focus and shortcuts work only in an active window, so the test waits for that before
        // sending keys.
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        form().fInit->setFocus();
        QTRY_VERIFY(form().fInit->hasFocus());
        // A focused QLineEdit has its own meaning for Ctrl+C, Ctrl+V and Ctrl+X. The menu has to
        // win, so that the whole line is copied and not the selected text.
        QTest::keyClick(form().fInit, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(form().LineRecords[LineRecordTable::kCopyBuffer] == sweepLine());
        QTest::keyClick(form().fInit, Qt::Key_F3);
        QCOMPARE(form().lineCount(), 3);
        switchToLine(form(), 1);
        form().Duration->setFocus();
        QTRY_VERIFY(form().Duration->hasFocus());
        QTest::keyClick(form().Duration, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(form().LineRecords[1] == sweepLine());
        QTest::keyClick(form().Duration, Qt::Key_X, Qt::ControlModifier);
        // The lines are unsaved: Exit asks first, and goes on after Discard.
        QCOMPARE(m_messages->saveQuestions, 1);
        QVERIFY(!form().isVisible());
    }

    void leavingAnEditStoresIt()
    {
        enterLine(form(), toneLine("440"));
        // A value reaching the record only on leave: write it with the store held off.
        {
            const QSignalBlocker blocker(form().fInit);
            form().fInit->setText(QStringLiteral("550"));
        }
        // The box now says 550 and the record still 440, so the value that arrives below must have
        // been stored when the focus left.
        QCOMPARE(form().LineRecords[0].InitFreq, std::string("440"));
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        form().fInit->setFocus();
        QTRY_VERIFY(form().fInit->hasFocus());
        form().Duration->setFocus();
        QTRY_COMPARE(form().LineRecords[0].InitFreq, std::string("550"));
    }

    void joinedCommandLinePath_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("path");
        QTest::addRow("none") << QStringList{} << QString();
        QTest::addRow("one") << QStringList{"/tmp/a.vns"} << "/tmp/a.vns";
        // The parameters are joined again with one space between neighbours, so three of them give
        // back one path.
        QTest::addRow("split at spaces") << QStringList{"/tmp/My", "Scripts/two", "words.vns"}
                                         << "/tmp/My Scripts/two words.vns";
    }
    void joinedCommandLinePath()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, path);
        QCOMPARE(scriptPathFromArguments(parameters), path);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included here, after
// the class.
QTEST_MAIN(EditorWindowTest)
#include "test_mainwindow.moc"
