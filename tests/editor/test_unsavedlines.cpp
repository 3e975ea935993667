// Unsaved lines are never lost without a question: Exit, closing the window, New Script
// and Open Script ask "Save changes to the script?" while the lines differ from what was
// last opened or saved, and the caption names the file and marks unsaved lines.

#include "editor/mainwindow.h"
#include "tests/editor/editordriver.h"
#include "tests/editor/editorfixture.h"
#include "tests/editor/fakeprompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace varnel::editor;

namespace {

// A named script adds " - " and the file name to this, and unsaved lines add a "*" at the very
// end.
constexpr const char* kCaption = "Varnel Generator Script Editor";
// A save writes this header as well, so the bytes expected after a save begin with it.
const QByteArray kHeader = "rem Varnel Generator Script for Version 1.42 and 2\r\n";
// Two lines for the editor, the tone and the end. The tone is not in the form a save would give
// it, which has duty cycle 0 for an unpulsed line and a space at the end; still, the script must
// count as unchanged right after opening.
const QByteArray kOpened = kHeader + "tone 440 5 0 50 100\r\nend\r\n";

// An unpulsed tone that still holds a duty cycle of 50 and a final frequency of 1000, neither of
// which may reach the saved file.
const MemoryRecord kTone{kCommandTone, "880", "1000", "2", "60", false, false, "0", "50"};

// How the editor got to the state in which the user leaves it.
enum class History {
    Untouched,
    LineEdited,
    EditedAndUndone,
    LineAddedAndDeleted,
    Opened,
    OpenedAndEdited,
    EditedAndSaved,
    OpenedAndAppended,
    OpenedThenNew,
    HiddenFieldEdited,
};

} // namespace

Q_DECLARE_METATYPE(History)
Q_DECLARE_METATYPE(SaveAnswer)

class EditorUnsavedLinesTest : public QObject, protected EditorFixture {
    Q_OBJECT

private:
    // Brings the form of a fresh init into the given state through its actions and fields. The
    // fake dialogs answer from queues, so a path has to be queued before the action that asks for
    // it is triggered.
    void live(History history)
    {
        switch (history) {
        case History::Untouched:
            break;
        case History::LineEdited:
            enterLine(form(), kTone);
            break;
        case History::EditedAndUndone:
            // The 123 stays in the record, but an end line writes no frequency, so the script is
            // the same as before once the command is back.
            form().fInit->setText(QStringLiteral("123"));
            chooseCommand(form(), kCommandTone);
            chooseCommand(form(), kCommandEnd);
            break;
        case History::LineAddedAndDeleted:
            form().AddLine1->trigger();
            form().DeleteLine1->actions().at(1)->trigger();
            break;
        case History::Opened:
            open(writeFile(QStringLiteral("opened.vns"), kOpened));
            break;
        case History::OpenedAndEdited:
            open(writeFile(QStringLiteral("opened.vns"), kOpened));
            form().Amplitude->setText(QStringLiteral("99"));
            break;
        case History::EditedAndSaved:
            enterLine(form(), kTone);
            // The path has no extension; the caption expected afterwards, " - saved.vns", shows
            // that the save adds it.
            m_dialogs->savePaths.enqueue(pathOf(QStringLiteral("saved")));
            form().SaveScript1->trigger();
            break;
        case History::OpenedAndAppended:
            open(writeFile(QStringLiteral("opened.vns"), kOpened));
            // The appended file changes the lines but not the name: the script stays opened.vns
            // and is now unsaved.
            m_dialogs->openPaths.enqueue(writeFile(QStringLiteral("more.vns"), kOpened));
            form().AppendScript1->trigger();
            break;
        case History::OpenedThenNew:
            open(writeFile(QStringLiteral("opened.vns"), kOpened));
            form().NewScript1->trigger();
            break;
        case History::HiddenFieldEdited:
            // A tone line's final frequency is never written: a save would not change.
            open(writeFile(QStringLiteral("opened.vns"), kOpened));
            form().fFinal->setText(QStringLiteral("4321"));
            break;
        }
    }

private slots:
    void init()
    {
        QVERIFY(setUp());
        // The tests take isVisible() as the sign that the editor is still open, so the form has to
        // be visible to begin with.
        form().show();
    }
    void cleanup() { tearDown(); }

    void exitAsksOnlyWhileLinesAreUnsaved_data()
    {
        QTest::addColumn<History>("history");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("caption");
        const QString name = QString::fromLatin1(kCaption);
        QTest::addRow("new script") << History::Untouched << false << name;
        QTest::addRow("line edited") << History::LineEdited << true << name + "*";
        QTest::addRow("edited and undone") << History::EditedAndUndone << false << name;
        QTest::addRow("line added and deleted") << History::LineAddedAndDeleted << false << name;
        QTest::addRow("opened") << History::Opened << false << name + " - opened.vns";
        QTest::addRow("opened and edited")
            << History::OpenedAndEdited << true << name + " - opened.vns*";
        QTest::addRow("edited and saved")
            << History::EditedAndSaved << false << name + " - saved.vns";
        QTest::addRow("opened and appended")
            << History::OpenedAndAppended << true << name + " - opened.vns*";
        QTest::addRow("opened, then New Script") << History::OpenedThenNew << false << name;
        QTest::addRow("field a save does not write")
            << History::HiddenFieldEdited << false << name + " - opened.vns";
    }
    void exitAsksOnlyWhileLinesAreUnsaved()
    {
        QFETCH(History, history);
        QFETCH(bool, asks);
        QFETCH(QString, caption);
        live(history);
        QCOMPARE(form().windowTitle(), caption);
        QCOMPARE(form().isModified(), asks);
        // Queued for the cases without a question too: if one came up there by mistake, Cancel
        // would keep the form open and the checks below would fail.
        m_messages->saveAnswers.enqueue(SaveAnswer::Cancel);
        // Only what Exit asks is to be counted, not anything asked while the history was played.
        const int asked = m_messages->saveQuestions;
        form().Exit1->trigger();
        QCOMPARE(m_messages->saveQuestions - asked, asks ? 1 : 0);
        // Cancel keeps the editor open; without a question it closes at once.
        QCOMPARE(form().isVisible(), asks);
        QVERIFY(m_messages->errors.isEmpty());
    }

    // Exit (Ctrl+X) and the window's close box take the same way out.
    void answersOnLeaving_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<SaveAnswer>("answer");
        QTest::addColumn<QString>("savePath"); // the save dialog's answer; empty: cancelled
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("written"); // the file holding the lines afterwards
        // Each of the six cases runs once per way out, twelve rows in all, with the way in the
        // row's name to keep the names distinct.
        for (const bool closeBox : {false, true}) {
            const char* how = closeBox ? "close box" : "Exit";
            QTest::addRow("%s, new script, Cancel", how)
                << closeBox << false << SaveAnswer::Cancel << "" << false << "";
            QTest::addRow("%s, new script, Discard", how)
                << closeBox << false << SaveAnswer::Discard << "" << true << "";
            QTest::addRow("%s, new script, Save into the dialog's name", how)
                << closeBox << false << SaveAnswer::Save << "named" << true << "named.vns";
            // Nothing is queued for an empty path, which the fake dialog reports as cancelled. The
            // leaving is then called off as with Cancel, because the lines are still unsaved.
            QTest::addRow("%s, new script, Save, dialog cancelled", how)
                << closeBox << false << SaveAnswer::Save << "" << false << "";
            QTest::addRow("%s, opened script, Save into its file", how)
                << closeBox << true << SaveAnswer::Save << "" << true << "opened.vns";
            QTest::addRow("%s, opened script, Discard", how)
                << closeBox << true << SaveAnswer::Discard << "" << true << "";
        }
    }
    void answersOnLeaving()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, opened);
        QFETCH(SaveAnswer, answer);
        QFETCH(QString, savePath);
        QFETCH(bool, closes);
        QFETCH(QString, written);
        if (opened)
            open(writeFile(QStringLiteral("opened.vns"), kOpened));
        enterLine(form(), kTone);
        // The question comes up inside close() or Exit, so its answer has to be waiting before
        // either is called.
        m_messages->saveAnswers.enqueue(answer);
        if (!savePath.isEmpty())
            m_dialogs->savePaths.enqueue(pathOf(savePath));
        if (closeBox)
            form().close();
        else
            form().Exit1->trigger();
        QCOMPARE(m_messages->saveQuestions, 1);
        QCOMPARE(form().isVisible(), !closes);
        // An unpulsed line is written with pulses and duty cycle 0, as every save does.
        const QByteArray saved = kHeader + "tone 880 2 0 0 60 \r\nend\r\n";
        // The whole folder is compared, so a file written by mistake under another name fails the
        // test too. A save into opened.vns must not list that name twice.
        QStringList expectedFiles;
        if (opened)
            expectedFiles << QStringLiteral("opened.vns");
        if (!written.isEmpty() && !expectedFiles.contains(written))
            expectedFiles << written;
        expectedFiles.sort();
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files, QDir::Name), expectedFiles);
        // When nothing was to be written, an opened file must still have its original bytes.
        if (!written.isEmpty())
            QCOMPARE(readBytes(pathOf(written)), saved);
        else if (opened)
            QCOMPARE(readBytes(pathOf(QStringLiteral("opened.vns"))), kOpened);
        // Only a script without a file is saved through the dialog.
        QVERIFY(m_dialogs->savePaths.isEmpty());
        // Discard closes the window but does not mark the lines as saved. Only a completed save
        // leaves them unmodified.
        QCOMPARE(form().isModified(), !closes || answer == SaveAnswer::Discard);
    }

    void aFailedSaveKeepsTheEditorOpen()
    {
        open(writeFile(QStringLiteral("opened.vns"), kOpened));
        enterLine(form(), kTone);
        // The file's folder is gone: the save fails and nothing may be lost.
        m_folder->remove();
        m_messages->saveAnswers.enqueue(SaveAnswer::Save);
        // No save path is queued, because a script with a file is saved there without a dialog.
        // The failure must show one error and call off the closing.
        form().Exit1->trigger();
        QCOMPARE(m_messages->errors.size(), 1);
        QVERIFY(form().isVisible());
        QVERIFY(form().isModified());
    }

    void newScriptAndOpenScriptAsk_data()
    {
        QTest::addColumn<bool>("newScript");
        QTest::addColumn<SaveAnswer>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addRow("New Script, Cancel") << true << SaveAnswer::Cancel << false;
        QTest::addRow("New Script, Discard") << true << SaveAnswer::Discard << true;
        QTest::addRow("Open Script, Cancel") << false << SaveAnswer::Cancel << false;
        QTest::addRow("Open Script, Discard") << false << SaveAnswer::Discard << true;
    }
    void newScriptAndOpenScriptAsk()
    {
        QFETCH(bool, newScript);
        QFETCH(SaveAnswer, answer);
        QFETCH(bool, replaced);
        // Two unsaved lines, so that the count tells them from a new script, which has one.
        enterScript(form(), {kTone, kTone});
        m_messages->saveAnswers.enqueue(answer);
        const QString other = writeFile(QStringLiteral("other.vns"), kOpened);
        if (newScript) {
            form().NewScript1->trigger();
        } else {
            m_dialogs->openPaths.enqueue(other);
            form().OpenScript1->trigger();
        }
        QCOMPARE(m_messages->saveQuestions, 1);
        // Opening the other file also gives 2 lines, its tone and its end. For Open Script the
        // count therefore cannot tell a replaced script from a kept one; the modified state and
        // the file name do that.
        QCOMPARE(form().lineCount(), replaced ? (newScript ? 1 : 2) : 2);
        QCOMPARE(form().isModified(), !replaced);
        // Cancel asks before the dialog would show: its answer is still queued.
        QCOMPARE(m_dialogs->openPaths.size(), !newScript && !replaced ? 1 : 0);
        if (replaced && !newScript)
            QCOMPARE(form().fileName(), other);
    }

    void appendingDoesNotAsk()
    {
        enterLine(form(), kTone);
        m_dialogs->openPaths.enqueue(writeFile(QStringLiteral("more.vns"), kOpened));
        form().AppendScript1->trigger();
        QCOMPARE(m_messages->saveQuestions, 0);
        // The single line entered above plus the tone and the end of the appended file. The script
        // had no name and does not take that of the appended file.
        QCOMPARE(form().lineCount(), 3);
        QCOMPARE(form().fileName(), QString());
    }

    // A script whose reading stopped at an error is more than its lines: it is not
    // named, so a Save on leaving asks for a name instead of cutting the file short.
    void aScriptReadOnlyInPartIsNotNamed()
    {
        // The pulses value 2.5 is no whole number, so the reading stops at the second tone and the
        // end line is not reached.
        const QByteArray bytes =
            kHeader + "tone 440 5 0 50 100\r\ntone 440 5 2.5 50 100\r\nend\r\n";
        open(writeFile(QStringLiteral("broken.vns"), bytes));
        QCOMPARE(m_messages->errors.size(), 1);
        QCOMPARE(form().fileName(), QString());
        QCOMPARE(form().windowTitle(), QString::fromLatin1(kCaption));
        // The edit makes the lines unsaved, so that Exit asks at all.
        enterLine(form(), kTone);
        m_messages->saveAnswers.enqueue(SaveAnswer::Save);
        // An empty path stands for a cancelled dialog: the editor has to stay open and the broken
        // file has to keep its bytes.
        m_dialogs->savePaths.enqueue(QString());
        form().Exit1->trigger();
        QVERIFY(form().isVisible());
        QCOMPARE(readBytes(pathOf(QStringLiteral("broken.vns"))), bytes);
    }

    void theCommandLineScriptIsNamed()
    {
        const QString path = writeFile(QStringLiteral("given.vns"), kOpened);
        // A script given at the start counts as opened: it is named and unmodified, just as
        // through Open Script.
        form().loadCommandLineScript(path);
        QCOMPARE(form().fileName(), path);
        QCOMPARE(form().windowTitle(), QString::fromLatin1(kCaption) + " - given.vns");
        QVERIFY(!form().isModified());
    }
};

QTEST_MAIN(EditorUnsavedLinesTest)
#include "test_unsavedlines.moc"
