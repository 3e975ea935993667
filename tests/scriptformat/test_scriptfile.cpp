/*
 * Checks that scripts are written exactly as both readers need them. The ScriptFile tests compare
 * whole files on disk, including saves that must fail and leave the target as it was. The table
 * checks the text of the lines without touching the disk. ReadBackTest writes one list of
 * commands, then decodes the file once with the editor's functions and once with the generator's
 * cursor, and compares the result with the list.
 */
#include "scriptformat/conversion.h"
#include "scriptformat/scriptcursor.h"
#include "scriptformat/scriptfile.h"
#include "tests/scriptformat/printers.h"
#include "tests/scriptformat/tempfolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace varnel::script;

namespace {

using SC = ScriptCommand;

// Fills the members by position, so the order here must follow the order in ScriptLineValues; as
// nearly all of them are strings, a swap would still compile. The level comes before the pulse
// pair here, although a written tone line has it last. A tone has no final frequency and is not
// logarithmic.
ScriptLineValues tone(std::string frequency, std::string duration, std::string level,
                      std::string pulses = "0", std::string dutyCycle = "0", bool pulsed = false)
{
    return {SC::Tone,
            std::move(frequency),
            "",
            std::move(duration),
            std::move(level),
            std::move(pulses),
            std::move(dutyCycle),
            pulsed,
            false};
}

// The logarithmic flag is a required argument in the middle of the list but the last member of the
// struct.
ScriptLineValues sweep(std::string from, std::string to, std::string duration, std::string level,
                       bool logarithmic, std::string pulses = "0", std::string dutyCycle = "0",
                       bool pulsed = false)
{
    return {SC::Sweep,        std::move(from),   std::move(to),        std::move(duration),
            std::move(level), std::move(pulses), std::move(dutyCycle), pulsed,
            logarithmic};
}

// Serves the commands that carry a duration at most; all other members keep their defaults.
ScriptLineValues command(ScriptCommand command, std::string duration = "")
{
    ScriptLineValues line;
    line.command = command;
    line.duration = std::move(duration);
    return line;
}

// The five lines of the documented example.
std::vector<ScriptLineValues> workedExample()
{
    // Neither the header nor the closing end is listed, because writing adds both.
    return {tone("440", "5", "100"), sweep("100", "1000", "10", "80", true, "4", "50", true),
            command(SC::Delay, "3"), command(SC::Pause), tone("1000", "2", "60")};
}

} // namespace

TEST(ScriptFile, WritesWorkedExampleByteForByte)
{
    TempFolder folder;
    const auto path = folder / "example.vns";
    writeScriptFile(path, workedExample());
    // Both files are read as raw bytes, so line endings and trailing spaces count too.
    EXPECT_EQ(readBytes(path),
              readBytes(std::filesystem::path(VARNEL_TEST_DATA) / "worked_example.vns"));
}

TEST(ScriptFile, ReplacesExistingFile)
{
    TempFolder folder;
    const auto path = folder / "script.vns";
    // The new script has 57 bytes, far fewer than 500, so any tail left from the old file would
    // show.
    writeBytes(path, std::string(500, 'x'));
    writeScriptFile(path, {command(SC::End)});
    EXPECT_EQ(readBytes(path), "rem Varnel Generator Script for Version 1.42 and 2\r\nend\r\n");
}

// Only the commands of a script line can be written, and a refused list leaves the old
// file as it was.
TEST(ScriptFile, RefusesCommandsThatAreNoLines)
{
    TempFolder folder;
    const auto path = folder / "script.vns";
    writeBytes(path, "old");
    // The valid tone ahead of the rem shows that the list is refused as a whole: nothing of it
    // reaches the file.
    EXPECT_THROW(writeScriptFile(path, {tone("440", "5", "100"), command(SC::Rem)}),
                 std::invalid_argument);
    EXPECT_THROW(writeScriptFile(path, {command(SC::None)}), std::invalid_argument);
    EXPECT_EQ(readBytes(path), "old");
}

TEST(ScriptFile, FailedSaveOverFolderThrowsFileError)
{
    TempFolder folder;
    // A folder that already has the target's name makes the save fail, and it must still be a
    // folder afterwards.
    std::filesystem::create_directory(folder / "script.vns");
    EXPECT_THROW(writeScriptFile(folder / "script.vns", workedExample()), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "script.vns"));
}

struct LinesCase {
    const char* name;
    std::vector<ScriptLineValues> lines;
    std::vector<std::string> text; // after the header
};

class ScriptLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(ScriptLinesTest, WritesLines)
{
    const auto& c = GetParam();
    // The header is expected in every case, even for an empty list, which gives the header alone
    // and no end.
    std::vector<std::string> expected{"rem Varnel Generator Script for Version 1.42 and 2"};
    expected.insert(expected.end(), c.text.begin(), c.text.end());
    EXPECT_EQ(scriptFileLines(c.lines), expected);
}

// The two numbers before a tone's level are pulses and duty cycle: 7 and 30 are written only when
// the pulsed flag is true, otherwise "0 0". An end is added unless the last command is already an
// end or a repeat; one in the middle does not count. Texts go out unchanged, so the leading space
// in " 1 000,5" and the empty duration each show as two spaces in a row. Tone, sweep, pause and
// repeat lines end in a space, delay and end lines do not.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLinesTest,
    testing::Values(
        LinesCase{"SingleTone", {tone("440", "5", "100")}, {"tone 440 5 0 0 100 ", "end"}},
        LinesCase{"UnpulsedWritesZeroPair",
                  {tone("440", "5", "100", "7", "30", false)},
                  {"tone 440 5 0 0 100 ", "end"}},
        LinesCase{"PulsedWritesItsPair",
                  {tone("440", "5", "100", "7", "30", true)},
                  {"tone 440 5 7 30 100 ", "end"}},
        LinesCase{"LinearSweep",
                  {sweep("100", "1000", "10", "80", false, "4", "50", false)},
                  {"sweep 100 1000 10 0 0 80 0 ", "end"}},
        LinesCase{
            "TextsAsTyped", {tone(" 1 000,5", "", "abc")}, {"tone  1 000,5  0 0 abc ", "end"}},
        LinesCase{"LastDelay", {command(SC::Delay, "3")}, {"delay 3", "end"}},
        LinesCase{"LastPause", {command(SC::Pause)}, {"pause ", "end"}},
        LinesCase{"LastRepeat",
                  {tone("440", "5", "100"), command(SC::Repeat)},
                  {"tone 440 5 0 0 100 ", "repeat "}},
        LinesCase{"LastEnd", {command(SC::End)}, {"end"}},
        LinesCase{"EndInTheMiddle",
                  {command(SC::End), command(SC::Delay, "1")},
                  {"end", "delay 1", "end"}},
        LinesCase{"Empty", {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// What either program reads back from a written script equals what was written.
class ReadBackTest : public testing::Test {
protected:
    // Runs before each test on a new fixture object, so both tests read a file of their own in a
    // folder of their own.
    void SetUp() override
    {
        m_path = m_folder / "script.vns";
        writeScriptFile(m_path, m_lines);
    }

    // Pulse texts of unpulsed lines are written as "0 0", so they start out that way.
    const std::vector<ScriptLineValues> m_lines{
        tone("440", "5", "100"),    sweep("100", "1000,5", "10", "80", true, "4", "50.5", true),
        command(SC::Delay, "3"),    tone("12.5", "2", "60", "$10", "25", true),
        command(SC::Pause),         sweep("20000", "20", "30", "0", false),
        tone("\xc3\xa4", "1", "1"), // ä goes through the code page and back
        command(SC::Repeat)};
    TempFolder m_folder;
    std::filesystem::path m_path;
};

TEST_F(ReadBackTest, EditorReadsWhatWasWritten)
{
    auto reader = TextLineReader::openFile(m_path);
    std::vector<ScriptLineValues> read;
    EditorFields fields;
    for (int line = 1; line < 100; ++line) {
        splitScriptLine(reader.readLine(), fields);
        // applyEditorLine sets only what the command carries, so the other members start out as
        // the matching entry of the list has them. A line beyond the list starts from defaults and
        // still makes the two lists differ in length.
        ScriptLineValues values =
            read.size() < m_lines.size() ? m_lines[read.size()] : ScriptLineValues();
        const auto command = applyEditorLine(fields, values);
        if (command == SC::None)
            break;
        // The header is skipped, so read.size() stays the index of the next expected entry.
        if (command != SC::Rem)
            read.push_back(values);
        // This comes after the push because the repeat is itself the last entry of the list.
        if (command == SC::Repeat || command == SC::End)
            break;
    }
    EXPECT_EQ(read, m_lines);
}

TEST_F(ReadBackTest, GeneratorReadsWhatWasWritten)
{
    auto cursor = GeneratorScriptCursor::openFile(m_path);
    EXPECT_EQ(cursor.nextLine().command, SC::Rem);
    for (const auto& written : m_lines) {
        const auto step = cursor.nextLine();
        const auto& f = step.fields;
        ScriptLineValues values = written; // the fields a command lacks stay as written
        values.command = step.command;
        // The store may still hold fields of an earlier, longer line, so only the positions of the
        // current command are read. In a sweep the final frequency takes field 3 and moves
        // everything behind it one place up compared with a tone.
        if (step.command == SC::Tone) {
            values.frequency = f.field(2);
            values.duration = f.field(3);
            values.pulses = f.field(4);
            values.dutyCycle = f.field(5);
            values.level = f.field(6);
            // The file has no flag for pulsed; it follows from the number. "$10" is 16 and gives
            // true, "0" gives false.
            values.pulsed = strToInt(f.field(4)) > 0;
        } else if (step.command == SC::Sweep) {
            values.frequency = f.field(2);
            values.finalFrequency = f.field(3);
            values.duration = f.field(4);
            values.pulses = f.field(5);
            values.dutyCycle = f.field(6);
            values.level = f.field(7);
            values.pulsed = strToInt(f.field(5)) > 0;
            // Only the exact text "1" means logarithmic.
            values.logarithmic = f.field(8) == "1";
        } else if (step.command == SC::Delay) {
            values.duration = f.field(2);
        }
        EXPECT_EQ(values, written) << "line " << step.lineNumber;
    }
    // The repeat sends the generator back to the header.
    const auto again = cursor.nextLine();
    EXPECT_EQ(again.command, SC::Rem);
    EXPECT_EQ(again.lineNumber, 1);
}
