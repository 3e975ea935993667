/*
 * Opens, appends and saves scripts through the window and compares the records, tabs, messages and
 * written bytes. Paths for the file dialogs are queued in m_dialogs before an action is triggered,
 * and the files lie in the fixture's temporary folder. Loading overwrites just the record fields
 * that a command line carries, so values from earlier scripts can survive in a slot; saving writes
 * a fixed header, the lines and a closing end. In a load, an error stops the reading, while a
 * notice reports trouble that the load got past.
 */
#include "editor/commandline.h"
#include "editor/mainwindow.h"
#include "tests/editor/editordriver.h"
#include "tests/editor/editorfixture.h"
#include "tests/editor/fakeprompts.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace varnel::editor;

class EditorScriptFilesTest : public QObject, protected EditorFixture {
    Q_OBJECT

private:
    // The path has to be queued first, because trigger() runs the whole save before it returns.
    // The file is then read under the name the window should have chosen: "worked" is read from
    // worked.vns.
    QByteArray save(const QString& name)
    {
        m_dialogs->savePaths.enqueue(pathOf(name));
        form().SaveScript1->trigger();
        return readBytes(pathOf(name.endsWith(".vns") ? name : name + ".vns"));
    }
    // Stops at lineCount(), since the slots behind it may still hold records of an earlier script.
    QList<int> commands()
    {
        QList<int> result;
        for (int line = 0; line < form().lineCount(); ++line)
            result << form().LineRecords[line].Command;
        return result;
    }
    bool noMessages() const
    {
        return m_messages->errors.isEmpty() && m_messages->notices.isEmpty();
    }

private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void saveAddsTheExtensionUnlessTheNameEndsInExactlyDotVns_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addRow("no extension") << "test"
                                      << "test.vns";
        QTest::addRow("extension") << "test.vns"
                                   << "test.vns";
        QTest::addRow("upper-case extension") << "test.VNS"
                                              << "test.VNS.vns";
        QTest::addRow("other extension") << "test.txt"
                                         << "test.txt.vns";
    }
    void saveAddsTheExtensionUnlessTheNameEndsInExactlyDotVns()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        m_dialogs->savePaths.enqueue(pathOf(chosen));
        form().SaveScript1->trigger();
        // Comparing the whole folder also proves that no second file was written under the name
        // without its extension.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{written});
        // An untouched window has a single End line, which gives just the header and one end.
        QCOMPARE(readBytes(pathOf(written)),
                 QByteArray("rem Varnel Generator Script for Version 1.42 and 2\r\nend\r\n"));
        // When the extension was added, the dialog must be left with the completed path, not with
        // the name as chosen.
        if (chosen != written)
            QCOMPARE(m_dialogs->keptSavePath, pathOf(written));
        QVERIFY(noMessages());
    }

    void aComposedScriptIsSavedByteForByte()
    {
        // Several lines carry values their command does not use, such as the pulses of the pause.
        // The last tone has 9 in both pulse fields with pulsing off, so leftovers written to the
        // file would show up in the comparison.
        enterScript(form(), {{kCommandTone, "440", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandSweep, "100", "1000", "10", "80", true, true, "4", "50"},
                             {kCommandDelay, "100", "1000", "3", "80", true, true, "4", "50"},
                             {kCommandPause, "100", "1000", "3", "80", true, true, "4", "50"},
                             {kCommandTone, "1000", "1000", "2", "60", true, false, "9", "9"}});
        QCOMPARE(save("worked"), readBytes(QStringLiteral(VARNEL_TEST_DATA "/worked_example.vns")));
        // Saving must leave the window alone: the same five lines, with the last one still
        // current.
        QCOMPARE(form().lineCount(), 5);
        QCOMPARE(form().currentLine(), 4);
    }

    void cancellingADialogChangesNothing()
    {
        enterScript(form(), {{kCommandDelay, "100", "1000", "3", "80", true, true, "4", "50"}});
        const MemoryRecord before = form().LineRecords[0];
        // An empty path stands for a cancelled open dialog. For the save no path is queued at all.
        m_dialogs->openPaths.enqueue(QString());
        form().OpenScript1->trigger();
        form().SaveScript1->trigger();
        QCOMPARE(form().lineCount(), 1);
        QVERIFY(form().LineRecords[0] == before);
        QVERIFY(QDir(m_folder->path()).isEmpty());
        QVERIFY(noMessages());
    }

    void appendingThreeLinesToTwo()
    {
        enterScript(form(), {{kCommandTone, "440", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandEnd, "100", "1000", "3", "100", false, false, "0", "50"}});
        append(writeFile("three.vns", "rem x\r\ndelay 1\r\npause \r\nrepeat \r\n"));
        // The End line already there is neither replaced nor moved to the back: the three new
        // lines follow it at indices 2 to 4. The file closes with repeat instead of end, and no
        // notice is expected for that.
        QCOMPARE(commands(), (QList<int>{kCommandTone, kCommandEnd, kCommandDelay, kCommandPause,
                                         kCommandRepeat}));
        QCOMPARE(tabCaptions(form()), numberedCaptions(5));
        QCOMPARE(deleteEntries(form()), numberedCaptions(5));
        QCOMPARE(form().currentLine(), 0);
        QCOMPARE(tabsOf(form())->currentIndex(), 0);
        QCOMPARE(form().fInit->text(), QStringLiteral("440"));
        QCOMPARE(form().LineRecords[2].Duration, std::string("1"));
        QVERIFY(noMessages());
    }

    void openingReplacesTheLines_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QList<int>>("loaded");
        QTest::addColumn<QStringList>("notices");
        // Reading stops at the first end, so the tone after it is not loaded.
        QTest::addRow("first line end") << QByteArray("end\r\ntone 440 5 0 0 100 \r\nend\r\n")
                                        << QList<int>{kCommandEnd} << QStringList{};
        // The number counts lines of the file: rem is 1, delay 1 is 2 and beep is 3. The bad line
        // gets no record and reading goes on, so three commands are loaded.
        QTest::addRow("invalid command in line 3")
            << QByteArray("rem x\r\ndelay 1\r\nbeep 5\r\ndelay 2\r\nend\r\n")
            << QList<int>{kCommandDelay, kCommandDelay, kCommandEnd}
            << QStringList{"Invalid command in line 3"};
        // Without an end the reader runs past the last line and names the line after it, here 3
        // for a file of two lines. Both lines stay loaded.
        QTest::addRow("no closing end")
            << QByteArray("delay 1\r\ntone 440 5 0 0 100")
            << QList<int>{kCommandDelay, kCommandTone} << QStringList{"Invalid command in line 3"};
        // The window needs at least one line, so a file without commands leaves a single End line.
        QTest::addRow("empty file")
            << QByteArray() << QList<int>{kCommandEnd} << QStringList{"Invalid command in line 1"};
    }
    void openingReplacesTheLines()
    {
        QFETCH(QByteArray, script);
        QFETCH(QList<int>, loaded);
        QFETCH(QStringList, notices);
        // Four lines are more than any row loads, so a tab or delete entry that was not removed
        // would show.
        enterScript(form(), {{kCommandTone, "440", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandTone, "880", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandTone, "990", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandEnd, "100", "1000", "3", "100", false, false, "0", "50"}});
        open(writeFile("script.vns", script));
        QCOMPARE(commands(), loaded);
        QCOMPARE(tabCaptions(form()), numberedCaptions(int(loaded.size())));
        QCOMPARE(deleteEntries(form()), numberedCaptions(int(loaded.size())));
        QCOMPARE(form().currentLine(), 0);
        QCOMPARE(form().Command->currentIndex(), loaded.first());
        QCOMPARE(m_messages->notices, notices);
        QVERIFY(m_messages->errors.isEmpty());
    }

    void negativePulsesLoadUnpulsedAndSaveAsZero()
    {
        // The box keeps the -3 as read, but a negative count leaves pulsing off. An unpulsed line
        // is saved with 0 for both pulse fields, so the 50 is dropped too.
        open(writeFile("pulses.vns", "tone 440 5 -3 50 100 \r\nend\r\n"));
        QVERIFY(!form().PulsedOn->isChecked());
        QVERIFY(!form().Pulses->isEnabled());
        QCOMPARE(form().Pulses->text(), QStringLiteral("-3"));
        QCOMPARE(save("again.vns"),
                 QByteArray("rem Varnel Generator Script for Version 1.42 and 2\r\n"
                            "tone 440 5 0 0 100 \r\nend\r\n"));
        QVERIFY(noMessages());
    }

    void pulsesThatAreNoWholeNumberStopTheReading()
    {
        open(writeFile("pulses.vns", "delay 1\r\ntone 440 5 2.5 50 80 \r\ndelay 2\r\nend\r\n"));
        QCOMPARE(m_messages->errors, QStringList{"'2.5' is not a valid integer value."});
        QVERIFY(m_messages->notices.isEmpty());
        QCOMPARE(commands(), (QList<int>{kCommandDelay, kCommandTone}));
        QCOMPARE(tabCaptions(form()), numberedCaptions(2));
        // The tone line stays current, with what was read before its pulses field.
        QCOMPARE(form().currentLine(), 1);
        QCOMPARE(tabsOf(form())->currentIndex(), 1);
        QCOMPARE(form().fInit->text(), QStringLiteral("440"));
        QCOMPARE(form().Duration->text(), QStringLiteral("5"));
        // The level comes after the pulses in a tone line, so the 80 was never reached and the
        // slot's start value 100 is still there.
        QCOMPARE(form().Amplitude->text(), QStringLiteral("100"));
        QVERIFY(form().FreqBox->isVisibleTo(&form()));
        QVERIFY(form().LineRecords[1] == shownRecord(form()));
    }

    void aToneReadIntoASweepsSlotKeepsItsFinalFrequencyAndFlag()
    {
        enterScript(form(), {{kCommandTone, "440", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandSweep, "20", "5000", "9", "70", true, false, "0", "50"}});
        // Clears the tabs but leaves the sweep in slot 1, which the second tone of the file is
        // then read into.
        form().NewScript1->trigger();
        open(writeFile("tones.vns", "tone 440 5 0 0 100\r\ntone 880 2 0 0 90\r\nend\r\n"));
        // The line "tone 880 2 0 0 90" supplies frequency, duration, pulses, duty cycle and level.
        // The final frequency 5000 and the set Logarithmic flag are left over from the sweep.
        const MemoryRecord tone{kCommandTone, "880", "5000", "2", "90", true, false, "0", "0"};
        QVERIFY(form().LineRecords[1] == tone);
        switchToLine(form(), 1);
        QVERIFY(!form().fFinal->isVisibleTo(&form()));
        // The leftovers stay hidden while the line is a tone and come back into view once it is a
        // sweep again.
        chooseCommand(form(), kCommandSweep);
        QCOMPARE(form().fFinal->text(), QStringLiteral("5000"));
        QVERIFY(form().Logarithmic->isChecked());
        QVERIFY(form().fFinal->isVisibleTo(&form()));
    }

    void commentsAreDroppedOnSave()
    {
        open(writeFile("comments.vns", "rem Varnel Generator Script for Version 1.42 and 2\r\n"
                                       "rem first a tone\r\nTONE 440 5 4 25 100 \r\n"
                                       "rem then wait\r\nDelay 3\r\nsweep 1 2 3 0 0 4 yes \r\n"));
        QCOMPARE(m_messages->notices, QStringList{"Invalid command in line 7"});
        // Commands are read in any case and written in lower case. The flag "yes" does not count
        // as set and becomes 0, and the save adds the end that the file lacked.
        QCOMPARE(save("comments.vns"),
                 QByteArray("rem Varnel Generator Script for Version 1.42 and 2\r\n"
                            "tone 440 5 4 25 100 \r\ndelay 3\r\nsweep 1 2 3 0 0 4 0 \r\nend\r\n"));
    }

    void aFileThatCannotBeOpenedLeavesTheLines()
    {
        enterScript(form(), {{kCommandTone, "440", "1000", "5", "100", false, false, "0", "50"},
                             {kCommandDelay, "440", "1000", "5", "100", false, false, "0", "50"}});
        open(pathOf("missing.vns"));
        QCOMPARE(m_messages->errors,
                 QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                                 .arg(pathOf("missing.vns"))});
        // The old lines may be given up only once the file is open; otherwise a mistyped path
        // would cost the user the script.
        QCOMPARE(commands(), (QList<int>{kCommandTone, kCommandDelay}));
        QCOMPARE(tabCaptions(form()), numberedCaptions(2));
    }

    void aFailedSaveIsReported()
    {
        // The parent folder does not exist and is not created by the save, so the file cannot be
        // written.
        m_dialogs->savePaths.enqueue(pathOf("no such folder/script.vns"));
        form().SaveScript1->trigger();
        QCOMPARE(m_messages->errors,
                 QStringList{QStringLiteral("Cannot write file \"%1\". No such file or directory.")
                                 .arg(pathOf("no such folder/script.vns"))});
        QCOMPARE(form().lineCount(), 1);
    }

    // A line past the reader's limit stops the load with its number; the lines before
    // it stay.
    void anOverlongLineStopsTheLoad()
    {
        open(writeFile("long.vns",
                       "delay 2\r\nrem\r\n" + QByteArray(1024 * 1024 + 1, 'x') + "\r\nend\r\n"));
        // The rem line counts here although it gives no record: the overlong line is number 3
        // while only one command was loaded. As this is an error, the reading does not go on to
        // the end line.
        QCOMPARE(m_messages->errors, QStringList{"Line 3 is too long."});
        QCOMPARE(commands(), QList<int>{kCommandDelay});
    }

    void linesBeyondTheHundredthAreReported()
    {
        QByteArray script;
        for (int i = 1; i <= 120; ++i)
            script += "delay " + QByteArray::number(i) + "\r\n";
        script += "end\r\n";
        open(writeFile("long.vns", script));
        QCOMPARE(form().lineCount(), 100);
        // The closing end takes the last line, so a saved-back script still ends there.
        QCOMPARE(form().LineRecords[99].Command, kCommandEnd);
        QCOMPARE(form().LineRecords[98].Duration, std::string("99"));
        QCOMPARE(m_messages->notices,
                 QStringList{"21 script lines were not loaded: the editor holds at most 100 lines. "
                             "The closing end line was kept as line 100."});
        append(writeFile("more.vns", "delay 1\r\nend\r\n"));
        QCOMPARE(form().lineCount(), 100);
        // Delay 100 was read into this slot before the end took over its command, so its duration
        // is still there. Had the append written to the full script, it would be 1.
        QCOMPARE(form().LineRecords[99].Duration, std::string("100"));
        // Both appended lines are refused, the end included, so the sentence about a kept closing
        // end is missing.
        QCOMPARE(
            m_messages->notices.last(),
            QStringLiteral("2 script lines were not loaded: the editor holds at most 100 lines."));
    }

    void theCommandLinePathIsJoinedAndLoaded()
    {
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("my scripts")));
        // Two spaces in a row make split() return an empty part between them. Joining has to keep
        // that part, or the path would come back with a single space and the file would not be
        // found.
        const QString path = writeFile("my scripts/two  words.vns", "delay 4\r\npause \r\nend\r\n");
        form().loadCommandLineScript(scriptPathFromArguments(path.split(u' ')));
        QCOMPARE(commands(), (QList<int>{kCommandDelay, kCommandPause, kCommandEnd}));
        QCOMPARE(form().Duration->text(), QStringLiteral("4"));
        QVERIFY(noMessages());
    }

    void aMissingCommandLineFileIsIgnored()
    {
        // Unlike the open action, which reports a missing file, the command line passes over a
        // missing file and a folder silently and keeps the start line.
        form().loadCommandLineScript(pathOf("missing.vns"));
        form().loadCommandLineScript(m_folder->path());
        QCOMPARE(commands(), QList<int>{kCommandEnd});
        QVERIFY(noMessages());
    }

    // In these rows a text that ends in a letter gets a full stop, while one that ends in a full
    // stop, a quote or a space stays as it is. Only the last character matters: the quotes around
    // 2.5 do not prevent the full stop.
    void errorTextsEndWithAFullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addRow("plain") << "File access denied"
                               << "File access denied.";
        QTest::addRow("full stop") << "Done."
                                   << "Done.";
        QTest::addRow("quote") << "'2.5' is not a valid integer value"
                               << "'2.5' is not a valid integer value.";
        QTest::addRow("ends in a quote") << "name 'x'"
                                         << "name 'x'";
        QTest::addRow("ends in a space") << "text "
                                         << "text ";
        QTest::addRow("letter above ASCII") << "Größe"
                                            << "Größe.";
        // There is no last character to look at, so the text must stay empty.
        QTest::addRow("empty") << ""
                               << "";
    }
    void errorTextsEndWithAFullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(text), shown);
    }
};

QTEST_MAIN(EditorScriptFilesTest)
#include "test_scriptfiles.moc"
