/*
 * Checks how the text of one script line becomes values, for two readers with different rules.
 * splitScriptLine cuts the line into a GeneratorFieldStore, which keeps older fields, or into
 * EditorFields, which are emptied first. matchScriptCommand turns the first field into a command,
 * and applyEditorLine or the line views then give the other fields their meaning. Stores and slots
 * are often filled with old values beforehand, because what survives a line is part of the rules.
 */
#include "scriptformat/conversion.h"
#include "scriptformat/scriptline.h"
#include "tests/scriptformat/printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varnel::script;

namespace {

// Copies the store into a list so that one comparison covers all nine fields. Field numbers run
// from 1 up to and including kCapacity.
std::vector<std::string> generatorFields(const GeneratorFieldStore& store)
{
    std::vector<std::string> fields;
    for (int i = 1; i <= GeneratorFieldStore::kCapacity; ++i)
        fields.push_back(store.field(i));
    return fields;
}

// Does the same for the 25 fields of the editor.
std::vector<std::string> editorFields(const EditorFields& store)
{
    std::vector<std::string> fields;
    for (int i = 1; i <= EditorFields::kCapacity; ++i)
        fields.push_back(store.field(i));
    return fields;
}

// `first` followed by empty fields up to `count`.
std::vector<std::string> padded(std::vector<std::string> first, std::size_t count)
{
    // Growing the list adds empty strings. It would also cut a longer list, so an expectation must
    // not have more than `count` entries.
    first.resize(count);
    return first;
}

// Numbers the words from 1, so words(3, "p") gives "p1 p2 p3". There is no space at either end,
// since a space there could add an empty field for the editor.
std::string words(int count, const char* prefix)
{
    std::string line;
    for (int i = 1; i <= count; ++i)
        line += (i > 1 ? " " : "") + std::string(prefix) + std::to_string(i);
    return line;
}

} // namespace

// Each line is split into stores that an earlier line filled completely, so the table
// shows which fields the generator keeps and which the editor empties.
struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> generator; // all nine fields
    std::vector<std::string> editor;    // the first fields; the rest must be empty
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsAsEachReaderDoes)
{
    const auto& c = GetParam();
    GeneratorFieldStore store;
    // The filler texts name their own position: p7 in a result means that field 7 was left alone.
    splitScriptLine(words(9, "p"), store);
    EditorFields fields;
    splitScriptLine(words(25, "q"), fields);

    // Splits into the same two objects again, so the result shows the old content and the new line
    // together.
    splitScriptLine(c.line, store);
    splitScriptLine(c.line, fields);
    EXPECT_EQ(generatorFields(store), c.generator);
    // Padding the expectation to full length makes any leftover q text fail the comparison.
    EXPECT_EQ(editorFields(fields), padded(c.editor, EditorFields::kCapacity));
}

// The generator drops spaces and control characters at both ends of the line before it splits; the
// editor splits the line as it is. So "  tone 440" puts "tone" in the generator's field 1 but in
// the editor's field 3, after two empty fields. Only a space separates: a tab inside the line
// stays part of its field. Two spaces in a row make an empty field, which does overwrite an older
// text. Words beyond the ninth or the twenty-fifth are dropped and are not joined to the last
// field.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitTest,
    testing::Values(
        SplitCase{"Full",
                  "tone 440 5 0 0 100",
                  {"tone", "440", "5", "0", "0", "100", "p7", "p8", "p9"},
                  {"tone", "440", "5", "0", "0", "100"}},
        SplitCase{"AsWritten",
                  "tone 440 5 0 0 100 ",
                  {"tone", "440", "5", "0", "0", "100", "p7", "p8", "p9"},
                  {"tone", "440", "5", "0", "0", "100", ""}},
        SplitCase{"ShortLineKeepsOlderFields",
                  "tone 880",
                  {"tone", "880", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
                  {"tone", "880"}},
        SplitCase{"TwoSpaces",
                  "tone  440 5",
                  {"tone", "", "440", "5", "p5", "p6", "p7", "p8", "p9"},
                  {"tone", "", "440", "5"}},
        SplitCase{"TrailingSpace",
                  "delay 3 ",
                  {"delay", "3", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
                  {"delay", "3", ""}},
        SplitCase{"TabIsPartOfField",
                  "tone\t440 5",
                  {"tone\t440", "5", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
                  {"tone\t440", "5"}},
        SplitCase{"LeadingSpaces",
                  "  tone 440",
                  {"tone", "440", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
                  {"", "", "tone", "440"}},
        SplitCase{"ControlCharactersTrimmed",
                  "\t\x01tone 440\t\r",
                  {"tone", "440", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
                  {"\t\x01tone", "440\t\r"}},
        SplitCase{"Empty", "", {"", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}, {""}},
        SplitCase{"OnlySpaces",
                  "   ",
                  {"", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
                  {"", "", "", ""}},
        SplitCase{"Header",
                  "rem Varnel Generator Script for Version 1.42 and 2",
                  {"rem", "Varnel", "Generator", "Script", "for", "Version", "1.42", "and", "2"},
                  {"rem", "Varnel", "Generator", "Script", "for", "Version", "1.42", "and", "2"}},
        SplitCase{"MoreThanNine",
                  words(11, "w"),
                  {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"},
                  {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10", "w11"}},
        SplitCase{"MoreThanTwentyFive",
                  words(30, "w") + "  ",
                  {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"},
                  {"w1",  "w2",  "w3",  "w4",  "w5",  "w6",  "w7",  "w8",  "w9",
                   "w10", "w11", "w12", "w13", "w14", "w15", "w16", "w17", "w18",
                   "w19", "w20", "w21", "w22", "w23", "w24", "w25"}},
        SplitCase{"NinthFieldEmptiedBySpace",
                  "a b c d e f g h ",
                  {"a", "b", "c", "d", "e", "f", "g", "h", "p9"},
                  {"a", "b", "c", "d", "e", "f", "g", "h", ""}},
        SplitCase{"NinthFieldEmptiedBeforeIgnoredTail",
                  "a b c d e f g h  j",
                  {"a", "b", "c", "d", "e", "f", "g", "h", ""},
                  {"a", "b", "c", "d", "e", "f", "g", "h", "", "j"}}),
    [](const auto& test) { return std::string(test.param.name); });

// A field the earlier line reached keeps its text only until a later line reaches it.
TEST(GeneratorFieldStore, LinesBuildOnEachOther)
{
    // The sweep fills fields 1 to 8 and the tone replaces only 1 to 3. Field 4 is therefore still
    // the sweep's duration "10" and field 8 its flag "1". Numbers outside 1 to 9 give an empty
    // text, as 0 and 10 show.
    GeneratorFieldStore store;
    splitScriptLine("sweep 100 1000 10 0 50 80 1 ", store);
    splitScriptLine("tone 440 5", store);
    EXPECT_EQ(store.field(2), "440");
    EXPECT_EQ(store.field(3), "5");
    EXPECT_EQ(store.field(4), "10");
    EXPECT_EQ(store.field(8), "1");
    EXPECT_EQ(store.field(0), "");
    EXPECT_EQ(store.field(10), "");
}

struct MatchCase {
    const char* word;
    ScriptCommand generator;
    ScriptCommand editor;
};

class MatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, MatchesAsEachReaderDoes)
{
    const auto& c = GetParam();
    // The same word goes through both variants, so a difference in the rules shows up in one row.
    EXPECT_EQ(matchScriptCommand(c.word, ScriptVariant::Generator), c.generator) << c.word;
    EXPECT_EQ(matchScriptCommand(c.word, ScriptVariant::Editor), c.editor) << c.word;
}

using SC = ScriptCommand;
// The generator accepts lower case only, while the editor ignores case. Both compare the whole
// word: "ton", "tones" and "tone" with a tab behind it give None, and so does an empty word.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchTest,
    testing::Values(MatchCase{"tone", SC::Tone, SC::Tone}, MatchCase{"sweep", SC::Sweep, SC::Sweep},
                    MatchCase{"delay", SC::Delay, SC::Delay},
                    MatchCase{"pause", SC::Pause, SC::Pause},
                    MatchCase{"repeat", SC::Repeat, SC::Repeat}, MatchCase{"end", SC::End, SC::End},
                    MatchCase{"rem", SC::Rem, SC::Rem}, MatchCase{"TONE", SC::None, SC::Tone},
                    MatchCase{"Tone", SC::None, SC::Tone}, MatchCase{"sWeEp", SC::None, SC::Sweep},
                    MatchCase{"REM", SC::None, SC::Rem}, MatchCase{"End", SC::None, SC::End},
                    MatchCase{"", SC::None, SC::None}, MatchCase{"tones", SC::None, SC::None},
                    MatchCase{"ton", SC::None, SC::None}, MatchCase{"tone\t", SC::None, SC::None},
                    MatchCase{"beep", SC::None, SC::None},
                    MatchCase{"T\xc3\x96NE", SC::None, SC::None})); // TÖNE: only A to Z fold

// The editor's reading of one line into a slot that held a logarithmic sweep.
struct EditorLineCase {
    const char* name;
    const char* line;
    ScriptCommand command;
    ScriptLineValues values;
};

// All its texts differ and both flags are true, so a value that was kept, lost or put into the
// wrong member can be told apart. The order is command, frequency, final frequency, duration,
// level, pulses, duty cycle, pulsed, logarithmic.
const ScriptLineValues kSlot{SC::Sweep, "20", "20000", "30", "90", "7", "25", true, true};

class EditorLineTest : public testing::TestWithParam<EditorLineCase> {};

TEST_P(EditorLineTest, SetsTheValuesOfItsCommand)
{
    const auto& c = GetParam();
    EditorFields fields;
    splitScriptLine(c.line, fields);
    // A fresh copy per case, because applyEditorLine changes the values in place.
    ScriptLineValues values = kSlot;
    EXPECT_EQ(applyEditorLine(fields, values), c.command);
    EXPECT_EQ(values, c.values);
}

// Members that a command does not carry keep the slot's values: a tone leaves the final frequency
// at 20000 and the logarithmic flag at true. Pulsed is true only for a number above zero, so "-3"
// is stored as text but gives false, and "$10", which is 16, gives true. The sweep flag counts
// only as the exact text "1"; "01" means linear. A delay without a field sets an empty duration. A
// leading space makes field 1 empty, so that line is invalid and the slot stays untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorLineTest,
    testing::Values(
        EditorLineCase{"Tone",
                       "tone 440 5 4 50 100 ",
                       SC::Tone,
                       {SC::Tone, "440", "20000", "5", "100", "4", "50", true, true}},
        EditorLineCase{"UpperCaseToneNegativePulses",
                       "TONE 440 5 -3 50 100",
                       SC::Tone,
                       {SC::Tone, "440", "20000", "5", "100", "-3", "50", false, true}},
        EditorLineCase{"HexPulses",
                       "tone 440 5 $10 50 100",
                       SC::Tone,
                       {SC::Tone, "440", "20000", "5", "100", "$10", "50", true, true}},
        EditorLineCase{"SweepLinear",
                       "sweep 100 1000 10 0 0 80 0 ",
                       SC::Sweep,
                       {SC::Sweep, "100", "1000", "10", "80", "0", "0", false, false}},
        EditorLineCase{"SweepFlagOtherThanOne",
                       "Sweep 100 1000 10 4 50 80 01",
                       SC::Sweep,
                       {SC::Sweep, "100", "1000", "10", "80", "4", "50", true, false}},
        EditorLineCase{"Delay",
                       "delay 3",
                       SC::Delay,
                       {SC::Delay, "20", "20000", "3", "90", "7", "25", true, true}},
        EditorLineCase{"DelayWithoutField",
                       "delay",
                       SC::Delay,
                       {SC::Delay, "20", "20000", "", "90", "7", "25", true, true}},
        EditorLineCase{
            "Pause", "pause ", SC::Pause,
            ScriptLineValues{SC::Pause, "20", "20000", "30", "90", "7", "25", true, true}},
        EditorLineCase{
            "Repeat", "REPEAT", SC::Repeat,
            ScriptLineValues{SC::Repeat, "20", "20000", "30", "90", "7", "25", true, true}},
        EditorLineCase{"End", "end", SC::End,
                       ScriptLineValues{SC::End, "20", "20000", "30", "90", "7", "25", true, true}},
        EditorLineCase{"RemTouchesNothing", "rem tone 1 2 3", SC::Rem, kSlot},
        EditorLineCase{"InvalidTouchesNothing", "beep 5", SC::None, kSlot},
        EditorLineCase{"LeadingSpaceIsInvalid", " tone 440 5 0 0 100", SC::None, kSlot}),
    [](const auto& test) { return std::string(test.param.name); });

// A pulses field that is no whole number stops the reading; the values before it are set.
struct BadPulsesCase {
    const char* line;
    // The text that the exception's message must quote; it is empty when the line ends before this
    // field.
    const char* pulses;
    ScriptLineValues values;
};

class BadPulsesTest : public testing::TestWithParam<BadPulsesCase> {};

TEST_P(BadPulsesTest, SetsValuesBeforeThePulsesField)
{
    const auto& c = GetParam();
    EditorFields fields;
    splitScriptLine(c.line, fields);
    ScriptLineValues values = kSlot;
    try {
        applyEditorLine(fields, values);
        ADD_FAILURE() << "accepted " << c.line;
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(c.pulses) + "' is not a valid integer value");
    }
    // Checked after the exception because the slot is not rolled back: a caller that catches the
    // error finds it partly changed.
    EXPECT_EQ(values, c.values);
}

// The first line sets the command, frequency 440 and duration 5, then stops at "2.5". Its level
// 100 is not taken over, so the slot's 90 stays, as do pulses 7, duty cycle 25 and both flags.
// "tone 440" fails as well: its missing pulses field reads as an empty text, which is no number,
// and by then the missing duration has already emptied the slot's "30".
INSTANTIATE_TEST_SUITE_P(
    Table, BadPulsesTest,
    testing::Values(
        BadPulsesCase{"tone 440 5 2.5 50 100", "2.5",
                      ScriptLineValues{SC::Tone, "440", "20000", "5", "90", "7", "25", true, true}},
        BadPulsesCase{"tone 440", "",
                      ScriptLineValues{SC::Tone, "440", "20000", "", "90", "7", "25", true, true}},
        BadPulsesCase{"sweep 1 2 3 x 50 80 1", "x",
                      ScriptLineValues{SC::Sweep, "1", "2", "3", "90", "7", "25", true, true}}));

// The named values of a line read through either program's fields. Every field holds a
// text of its own, so a value read from a neighbouring position shows.
struct LineViewCase {
    const char* name;
    const char* line;
    std::vector<std::string> values; // in the order the views below list them
    // Compared only for sweeps, so the rows of other commands leave it at its default.
    bool logarithmic = false;
};

// A template because the views can be built on either reader's fields. The values come back in the
// order they have in the line, with the level last. A command without a view gives an empty list.
template <typename Fields>
std::vector<std::string> namedValues(ScriptCommand command, const Fields& fields)
{
    switch (command) {
    case SC::Tone: {
        const ToneLineFields tone(fields);
        return {tone.frequency(), tone.duration(), tone.pulses(), tone.dutyCycle(), tone.level()};
    }
    case SC::Sweep: {
        const SweepLineFields sweep(fields);
        return {sweep.initialFrequency(), sweep.finalFrequency(), sweep.duration(),
                sweep.pulses(),           sweep.dutyCycle(),      sweep.level()};
    }
    case SC::Delay:
        return {DelayLineFields(fields).duration()};
    default:
        return {};
    }
}

class LineViewTest : public testing::TestWithParam<LineViewCase> {};

TEST_P(LineViewTest, NamesEachFieldOfItsCommand)
{
    const auto& c = GetParam();
    GeneratorFieldStore store;
    splitScriptLine(c.line, store);
    EditorFields fields;
    splitScriptLine(c.line, fields);
    // The command is matched once, from the generator's store, and used for both readers. That
    // works because the lines in the table are in lower case and have no leading space, so both
    // readers see the same first field.
    const ScriptCommand command = matchScriptCommand(store.field(1), ScriptVariant::Generator);
    EXPECT_EQ(namedValues(command, store), c.values);
    EXPECT_EQ(namedValues(command, fields), c.values);
    if (command == SC::Sweep) {
        EXPECT_EQ(SweepLineFields(store).logarithmic(), c.logarithmic);
        EXPECT_EQ(SweepLineFields(fields).logarithmic(), c.logarithmic);
    }
}

// The views hand out texts and check no numbers: "1000,5" and "2e3" come back as they stand. In
// "tone 440  7 50 100" the double space gives an empty duration, and the pulses are still found in
// field 4, so a gap does not shift the later values.
INSTANTIATE_TEST_SUITE_P(
    Table, LineViewTest,
    testing::Values(
        LineViewCase{"Tone", "tone 1000,5 3 5 25 80", {"1000,5", "3", "5", "25", "80"}},
        LineViewCase{"ToneEmptyField", "tone 440  7 50 100", {"440", "", "7", "50", "100"}},
        LineViewCase{"LogSweep",
                     "sweep 20 20000 10 4 30 90 1",
                     {"20", "20000", "10", "4", "30", "90"},
                     true},
        LineViewCase{
            "LinearSweep", "sweep 1.5 2e3 9 0 0 70 0", {"1.5", "2e3", "9", "0", "0", "70"}, false},
        LineViewCase{"SweepFlagOtherThanOne",
                     "sweep 20 200 5 0 0 60 01",
                     {"20", "200", "5", "0", "0", "60"},
                     false},
        LineViewCase{"Delay", "delay 12", {"12"}}),
    [](const auto& test) { return std::string(test.param.name); });

// A short line of the generator leaves its later fields to the line before; the views
// hand out what the store holds.
TEST(LineViews, GeneratorShortLineKeepsTheFieldsBefore)
{
    GeneratorFieldStore store;
    splitScriptLine("sweep 20 20000 10 4 30 90 1", store);
    // This line has three fields, so it replaces the command and both frequencies. Fields 4 to 8
    // stay from the first sweep, which is why the duration is still "10", the level "90" and the
    // flag "1".
    splitScriptLine("sweep 50 500", store);
    const SweepLineFields sweep(store);
    EXPECT_EQ(sweep.initialFrequency(), "50");
    EXPECT_EQ(sweep.finalFrequency(), "500");
    EXPECT_EQ(sweep.duration(), "10");
    EXPECT_EQ(sweep.level(), "90");
    EXPECT_TRUE(sweep.logarithmic());
}

TEST(ScriptMessages, InvalidCommand)
{
    // The text is compared in full, so a change to its wording or to the place of the line number
    // fails here.
    EXPECT_EQ(invalidScriptCommandMessage(12), "An invalid script command was found in line 12");
}
