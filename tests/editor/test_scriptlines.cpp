/*
 * Checks how script text becomes the editor's line records and how those records become script
 * text again. The loading tests send a string through TextLineReader into loadScriptLines,
 * starting at a chosen slot, then look at the table and at the returned line count, failed line,
 * error and notices. Some slots are filled with kOldSweep first, so a field that loading leaves
 * alone shows up as a leftover sweep value. The saving tests go through scriptLinesFromRecords and
 * scriptFileLines, and the last one reads the text back with the generator's splitting and
 * matching functions.
 */
#include "editor/scriptlines.h"
#include "scriptformat/conversion.h"
#include "scriptformat/scriptfile.h"
#include "scriptformat/scriptline.h"
#include "scriptformat/textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varnel::editor;
using varnel::script::GeneratorFieldStore;
using varnel::script::matchScriptCommand;
using varnel::script::ScriptCommand;
using varnel::script::scriptFileLines;
using varnel::script::ScriptLineValues;
using varnel::script::ScriptVariant;
using varnel::script::splitScriptLine;
using varnel::script::strToInt;
using varnel::script::TextLineReader;

namespace {

// A logarithmic, pulsed sweep left in a slot by an earlier script.
const MemoryRecord kOldSweep{kCommandSweep, "20", "20000", "60", "90", true, true, "8", "30"};

// lineCount is the number of lines already in use, so the first command line read goes to
// table[lineCount]: 0 loads from the top, 1 leaves slot 0 alone.
ScriptLoadResult load(LineRecordTable& table, int lineCount, const std::string& text)
{
    TextLineReader reader(text);
    return loadScriptLines(table, lineCount, reader);
}

} // namespace

struct MappingCase {
    const char* line;
    MemoryRecord expected; // read into a slot that held kOldSweep
};

class LineMappingTest : public testing::TestWithParam<MappingCase> {};

// The appended end line lets the reading finish without a notice. It goes to slot 1, so slot 0
// shows the tested line alone.
TEST_P(LineMappingTest, SetsTheCommandsFieldsAndLeavesTheOthersAsTheSlotHeldThem)
{
    LineRecordTable table;
    table[0] = kOldSweep;
    const ScriptLoadResult result = load(table, 0, std::string(GetParam().line) + "\r\nend\r\n");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.notices, std::vector<std::string>{});
    EXPECT_EQ(table[0], GetParam().expected) << GetParam().line;
}

// Script text and record order their fields differently. "TONE 440 5 4 25 70" gives frequency 440,
// duration 5, pulses 4, duty cycle 25 and amplitude 70, while the final frequency 20000 and the
// logarithmic flag stay from the old sweep. Pulses of 4 switch pulsing on; 0 and -3 switch it off,
// though "-3" is still stored. A sweep is logarithmic for "1" but not for "0" or "yes". A delay
// sets its duration, and pause, repeat and end set the command alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, LineMappingTest,
    testing::Values(
        MappingCase{"tone 440 5 0 0 100 ",
                    {kCommandTone, "440", "20000", "5", "100", true, false, "0", "0"}},
        MappingCase{"TONE 440 5 4 25 70",
                    {kCommandTone, "440", "20000", "5", "70", true, true, "4", "25"}},
        MappingCase{"Tone 1000 2 -3 50 60 ",
                    {kCommandTone, "1000", "20000", "2", "60", true, false, "-3", "50"}},
        MappingCase{"sweep 100 1000 10 4 50 80 1 ",
                    {kCommandSweep, "100", "1000", "10", "80", true, true, "4", "50"}},
        MappingCase{"sweep 100 1000 10 0 0 80 0 ",
                    {kCommandSweep, "100", "1000", "10", "80", false, false, "0", "0"}},
        MappingCase{"sweep 100 1000 10 0 0 80 yes",
                    {kCommandSweep, "100", "1000", "10", "80", false, false, "0", "0"}},
        MappingCase{"delay 3", {kCommandDelay, "20", "20000", "3", "90", true, true, "8", "30"}},
        MappingCase{"pause ", {kCommandPause, "20", "20000", "60", "90", true, true, "8", "30"}},
        MappingCase{"Repeat", {kCommandRepeat, "20", "20000", "60", "90", true, true, "8", "30"}},
        MappingCase{"end", {kCommandEnd, "20", "20000", "60", "90", true, true, "8", "30"}}));

// "tone 440" has no pulses field: an empty one, which is not a whole number.
TEST(ScriptLoad, AnEmptyPulsesFieldStopsTheReading)
{
    LineRecordTable table;
    const ScriptLoadResult result = load(table, 0, "tone 440\r\nend\r\n");
    EXPECT_EQ(result.error, "'' is not a valid integer value");
    // The failing line is counted too, so the count is 1 while failedLine is its slot, 0.
    EXPECT_EQ(result.lineCount, 1);
    EXPECT_EQ(result.failedLine, 0);
}

struct StopCase {
    const char* text;
    int lineCount;
    std::vector<std::string> notices;
};

class ReadingStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(ReadingStopTest, StopsAfterEndOrRepeatAndAtAnEmptyCommandWord)
{
    LineRecordTable table;
    const ScriptLoadResult result = load(table, 0, GetParam().text);
    EXPECT_EQ(result.lineCount, GetParam().lineCount);
    EXPECT_EQ(result.notices, GetParam().notices);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.failedLine, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadingStopTest,
    testing::Values(
        StopCase{"end\r\ntone 440 5 0 0 100 \r\nend\r\n", 1, {}},
        StopCase{"rem header\r\ndelay 1\r\nrepeat \r\ndelay 2\r\n", 2, {}},
        StopCase{
            "delay 1\r\ndelay 2\r\nbeep 5\r\ndelay 3\r\nend\r\n", 4, {"Invalid command in line 3"}},
        StopCase{"delay 1\r\ndelay 2\r\n", 2, {"Invalid command in line 3"}},
        StopCase{"delay 1\r\n\r\ndelay 2\r\nend\r\n", 1, {"Invalid command in line 2"}},
        StopCase{"delay 1\r\n tone 440 5 0 0 100\r\nend\r\n", 1, {"Invalid command in line 2"}},
        StopCase{"", 0, {"Invalid command in line 1"}},
        StopCase{"rem only a comment\r\n", 0, {"Invalid command in line 2"}}));

TEST(ScriptLoad, APulsesFieldThatIsNoWholeNumberKeepsWhatWasRead)
{
    LineRecordTable table;
    table[2] = kOldSweep;
    const ScriptLoadResult result =
        load(table, 1, "delay 7\r\ntone 440 5 2.5 50 80 \r\ndelay 9\r\nend\r\n");
    EXPECT_EQ(result.error, "'2.5' is not a valid integer value");
    // One line was in use, the delay took slot 1 and the tone slot 2, so the count is 3 with the
    // failing line included.
    EXPECT_EQ(result.lineCount, 3);
    EXPECT_EQ(result.failedLine, 2);
    EXPECT_EQ(table[1].Command, kCommandDelay);
    EXPECT_EQ(table[1].Duration, "7");
    // The tone line has its frequency and duration; the rest is what its slot held.
    const MemoryRecord partial{kCommandTone, "440", "20000", "5", "90", true, true, "8", "30"};
    // Fields are stored in the order of the text up to the faulty one, so the amplitude 80 behind
    // "2.5" is not reached and 90 stays.
    EXPECT_EQ(table[2], partial);
    EXPECT_EQ(table[3], MemoryRecord{});
}

TEST(ScriptLoad, CommandLinesBeyondTheHundredthAreCountedNotWritten)
{
    std::string text = "rem many lines\r\n";
    for (int i = 1; i <= 105; ++i)
        text += "delay " + std::to_string(i) + "\r\n";
    text += "beep\r\nend\r\n";
    LineRecordTable table;
    // This is the first slot past the limit; its old content would change if a line were written
    // there.
    table[100] = kOldSweep;
    const ScriptLoadResult result = load(table, 0, text);
    EXPECT_EQ(result.lineCount, 100);
    // The closing end takes the last line, in place of the 100th delay, so the script
    // still ends there; the slot keeps the values the end line does not set.
    EXPECT_EQ(table[98].Duration, "99");
    EXPECT_EQ(table[99].Duration, "100");
    EXPECT_EQ(table[99].Command, kCommandEnd);
    EXPECT_EQ(table[100], kOldSweep);
    // Six delays did not fit.
    EXPECT_EQ(result.notices,
              (std::vector<std::string>{"Invalid command in line 107",
                                        "6 script lines were not loaded: the editor holds at most "
                                        "100 lines. The closing end line was kept as line 100."}));
    // The table also has a slot at index -1, apart from the script's lines, and loading must not
    // touch it.
    EXPECT_EQ(table[-1].Command, kNothingCopied);

    // With all 100 lines in use nothing can be loaded, so the delay and the end both count as lost
    // and the message has no sentence about a kept closing line.
    const ScriptLoadResult appended = load(table, 100, "delay 1\r\nend\r\n");
    EXPECT_EQ(appended.lineCount, 100);
    EXPECT_EQ(table[99].Duration, "100");
    EXPECT_EQ(appended.notices.back(), linesNotLoadedMessage(2));
    EXPECT_EQ(linesNotLoadedMessage(1),
              "1 script line was not loaded: the editor holds at most 100 lines.");
}

TEST(ScriptLoad, AppendThatDoesNotFitKeepsItsClosingRepeat)
{
    LineRecordTable table;
    const ScriptLoadResult result =
        load(table, 98, "tone 440 1 0 50 100\r\ndelay 1\r\ndelay 2\r\nrepeat\r\n");
    EXPECT_EQ(result.lineCount, 100);
    EXPECT_EQ(table[98].Command, kCommandTone);
    EXPECT_EQ(table[99].Command, kCommandRepeat);
    // Both delays are lost: the second did not fit, the repeat took the first one's place.
    EXPECT_EQ(result.notices,
              (std::vector<std::string>{linesNotLoadedMessage(2, ScriptCommand::Repeat)}));
    EXPECT_EQ(result.notices.back(), "2 script lines were not loaded: the editor holds at most 100 "
                                     "lines. The closing repeat line was kept as line 100.");
}

TEST(ScriptSave, RecordsMapToScriptLinesOneToOne)
{
    LineRecordTable table;
    table[0] = kOldSweep;
    // The texts all differ, so two fields swapped on the way would show. They are carried over
    // even where a delay line does not use them.
    table[1] = {kCommandDelay, "1", "2", "3", "4", false, false, "5", "6"};
    table[2] = kOldSweep; // not a line
    const std::vector<ScriptLineValues> lines = scriptLinesFromRecords(table, 2);
    ASSERT_EQ(lines.size(), 2u);
    // ScriptLineValues has pulses and duty cycle before the two flags, MemoryRecord has them
    // after.
    const ScriptLineValues sweep{
        ScriptCommand::Sweep, "20", "20000", "60", "90", "8", "30", true, true};
    EXPECT_EQ(lines[0], sweep);
    const ScriptLineValues delay{ScriptCommand::Delay, "1", "2", "3", "4", "5", "6", false, false};
    EXPECT_EQ(lines[1], delay);
}

// What the editor saves, the generator reads back to the same values: every line that
// the generator's reader takes splits into the fields of the record it came from.
TEST(ScriptSave, TheGeneratorReadsWhatTheEditorWrote)
{
    LineRecordTable table;
    table[0] = {kCommandTone, "440", "1", "5", "100", false, false, "0", "50"};
    table[1] = {kCommandSweep, "100", "1000", "10", "80", true, true, "4", "50"};
    table[2] = {kCommandDelay, "440", "1000", "3", "80", true, true, "4", "50"};
    table[3] = {kCommandPause, "", "", "", "", false, false, "", ""};
    // Pulses "9" and duty cycle "10" are stored with pulsing off, so both must be written as 0.
    table[4] = {kCommandSweep, "2000", "20", "7", "55", false, false, "9", "10"};
    // Frequency and duty cycle travel as text: the comma in "1000,5" and the fraction in "12.5"
    // must come back unchanged.
    table[5] = {kCommandTone, "1000,5", "1", "2", "60", true, true, "3", "12.5"};
    const int count = 6;
    const std::vector<std::string> text = scriptFileLines(scriptLinesFromRecords(table, count));
    // The two extra lines are the rem header in front and the closing end, which saving adds
    // because no record here is an end line. The record in slot n is therefore text[n + 1].
    ASSERT_EQ(text.size(), static_cast<std::size_t>(count + 2));

    GeneratorFieldStore fields;
    splitScriptLine(text[0], fields);
    EXPECT_EQ(matchScriptCommand(fields.field(1), ScriptVariant::Generator), ScriptCommand::Rem);
    for (int line = 0; line < count; ++line) {
        const MemoryRecord& record = table[line];
        splitScriptLine(text[static_cast<std::size_t>(line) + 1], fields);
        const ScriptCommand command = matchScriptCommand(fields.field(1), ScriptVariant::Generator);
        const std::string pulses = record.PulsedOn ? record.Pulses : "0";
        const std::string duty = record.PulsedOn ? record.DutyCycle : "0";
        switch (record.Command) {
        case kCommandTone:
            EXPECT_EQ(command, ScriptCommand::Tone);
            EXPECT_EQ(fields.field(2), record.InitFreq);
            EXPECT_EQ(fields.field(3), record.Duration);
            EXPECT_EQ(fields.field(4), pulses);
            EXPECT_EQ(fields.field(5), duty);
            EXPECT_EQ(fields.field(6), record.Amplitude);
            break;
        case kCommandSweep:
            EXPECT_EQ(command, ScriptCommand::Sweep);
            EXPECT_EQ(fields.field(2), record.InitFreq);
            EXPECT_EQ(fields.field(3), record.FinalFreq);
            EXPECT_EQ(fields.field(4), record.Duration);
            EXPECT_EQ(fields.field(5), pulses);
            EXPECT_EQ(fields.field(6), duty);
            EXPECT_EQ(fields.field(7), record.Amplitude);
            EXPECT_EQ(fields.field(8) == "1", record.Logarithmic);
            break;
        case kCommandDelay:
            EXPECT_EQ(command, ScriptCommand::Delay);
            EXPECT_EQ(strToInt(fields.field(2)), 3);
            break;
        // Only the pause record gets here; it has no values to compare.
        default:
            EXPECT_EQ(command, ScriptCommand::Pause);
        }
    }
    splitScriptLine(text.back(), fields);
    EXPECT_EQ(matchScriptCommand(fields.field(1), ScriptVariant::Generator), ScriptCommand::End);
}
