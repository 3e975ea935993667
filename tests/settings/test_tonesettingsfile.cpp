/*
 * Checks how four memory presets are written to and read from a text file of 48 lines, twelve for
 * each slot, and how a stored wave form number is recalled. The tests take the lines of a known
 * defaults file, change, drop or add some, join them into bytes and load them over a table that
 * usually holds other values in each field. Fields a load did not reach can then be told from
 * those it did, which matters because a failed load leaves its partial result in the table.
 * PositiveOffset has no line in the file, so the expected tables set it by hand.
 */
#include "generator/settings/memorypresets.h"
#include "generator/settings/tonesettingsfile.h"
#include "scriptformat/conversion.h"
#include "scriptformat/textfile.h"
#include "tests/scriptformat/tempfolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

using namespace varnel::settings;
using varnel::script::ConversionError;
using varnel::script::FileError;
using varnel::script::TextLineReader;

namespace fs = std::filesystem;

// Beside the type, where GoogleTest looks for it.
namespace varnel::settings {

void PrintTo(const MemoryRecord& preset, std::ostream* out)
{
    *out << "{'" << preset.Name << "', '" << preset.fEdit << "', '" << preset.InitFreq << "', '"
         << preset.FinalFreq << "', '" << preset.ActivePage << "', '" << preset.Duration << "', '"
         << preset.Amplitude << "', " << preset.WaveForm << ", " << preset.Loop << ", '"
         << preset.Pulses << "', '" << preset.DutyCycle << "', " << preset.Logarithmic << ", "
         << preset.PositiveOffset << "}";
}

} // namespace varnel::settings

namespace {

const fs::path kDefaultsFile = fs::path(VARNEL_TEST_DATA) / "defaults.vnp";

// The presets as the generator fills them at start.
MemoryPresetTable defaultPresets()
{
    MemoryPresetTable presets;
    // Counted from 1 with a post-increment, so slot index 0 is "Memory 1" and index 3 is "Memory
    // 4".
    int number = 1;
    for (MemoryRecord& preset : presets)
        preset = {"Memory " + std::to_string(number++),
                  "1000",
                  "100",
                  "10000",
                  "constant",
                  "3",
                  "100",
                  0,
                  true,
                  "0",
                  "50",
                  true,
                  false};
    return presets;
}

// Presets that differ from the defaults in every field, so that a field left alone by
// a load shows.
MemoryPresetTable otherPresets()
{
    MemoryPresetTable presets;
    int number = 1;
    for (MemoryRecord& preset : presets)
        preset = {"Old " + std::to_string(number++),
                  "440",
                  "20",
                  "20000",
                  "sweep",
                  "9",
                  "50",
                  2,
                  false,
                  "7",
                  "25",
                  false,
                  true};
    return presets;
}

// The 48 lines of the defaults file.
std::vector<std::string> defaultLines()
{
    std::vector<std::string> lines;
    TextLineReader reader = TextLineReader::openFile(kDefaultsFile);
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

// The last line gets its line end too, so dropping an element yields a file that ends cleanly
// after the line before it.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Errors pass through to the caller, and the table is filled in place, so after an exception it
// holds whatever was read until then.
void load(const std::string& bytes, MemoryPresetTable& presets)
{
    TextLineReader reader(bytes);
    readToneSettings(reader, presets);
}

} // namespace

TEST(ToneSettingsFile, DefaultsWriteTheWorkedExample)
{
    // Compared with bytes kept on disk and not with a round trip, since a reader and writer
    // changed in the same way would still agree with each other.
    EXPECT_EQ(encodeToneSettings(defaultPresets()), readBytes(kDefaultsFile));
    EXPECT_EQ(defaultLines().size(), 48u);
}

TEST(ToneSettingsFile, DefaultsRoundTripAndOffsetIsNeverTouched)
{
    MemoryPresetTable presets = otherPresets();
    readToneSettingsFile(kDefaultsFile, presets);
    MemoryPresetTable expected = defaultPresets();
    for (MemoryRecord& preset : expected)
        preset.PositiveOffset = true; // as it was before the load
    EXPECT_EQ(presets, expected);
}

TEST(ToneSettingsFile, SaveReplacesAnExistingFile)
{
    TempFolder folder;
    const fs::path path = folder / "presets.vnp";
    // 5000 bytes are more than the four presets take, so a save that did not cut off the old
    // content would leave a visible tail of x.
    writeBytes(path, std::string(5000, 'x'));
    MemoryPresetTable presets = otherPresets();
    presets[2].Name = "";
    // The literal is split after \x9f because the "e" that follows would otherwise be read as
    // another hexadecimal digit.
    presets[0].Name = "Gr\xc3\xb6\xc3\x9f"
                      "e \xe2\x82\xac \xe5\x90\x8d";
    writeToneSettingsFile(path, presets);

    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes, encodeToneSettings(presets));
    // The UTF-8 name is saved with one byte per character, as in Windows-1252: the euro sign
    // becomes \x80, and the last character, which has no place there, becomes a question mark.
    // With the line end that makes 11 bytes.
    EXPECT_EQ(bytes.substr(0, 11), "Gr\xf6\xdf"
                                   "e \x80 ?\r\n");
    // Slot 3's name is an empty line.
    EXPECT_NE(bytes.find("\r\n25\r\n\r\n440\r\n"), std::string::npos);

    MemoryPresetTable loaded = defaultPresets();
    readToneSettingsFile(path, loaded);
    // The question mark cannot be turned back, so the expected name has it too; the other
    // characters return as UTF-8.
    presets[0].Name = "Gr\xc3\xb6\xc3\x9f"
                      "e \xe2\x82\xac ?";
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // The table loaded into started from the defaults, whose offset is false, and the load
        // leaves that alone, while the saved presets had true.
        presets[i].PositiveOffset = false;
        EXPECT_EQ(loaded[i], presets[i]) << "slot " << i + 1;
    }
}

TEST(ToneSettingsFile, FailedSaveAndMissingFileThrowFileError)
{
    TempFolder folder;
    MemoryPresetTable presets = otherPresets();
    EXPECT_THROW(writeToneSettingsFile(folder / "missing" / "presets.vnp", presets), FileError);
    try {
        readToneSettingsFile(folder / "missing.vnp", presets);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
    // Neither the failed save nor the failed open may alter the caller's table.
    EXPECT_EQ(presets, otherPresets());
}

// One line of slot 1 replaced (line numbers 1 to 12 within the block); either the
// values it loads as, or the message of the error it fails with.
struct LineCase {
    const char* name;
    int line;
    std::string text;
    // Left empty, the value of the defaults file is expected, true here and 0 for the wave form
    // below.
    std::optional<bool> loop;
    std::optional<std::int32_t> waveForm;
    // Null means that the load is expected to succeed.
    const char* error;
};

class ReplacedLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ReplacedLineTest, LoadsOrFails)
{
    const auto& c = GetParam();
    std::vector<std::string> lines = defaultLines();
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    MemoryPresetTable presets = otherPresets();
    if (c.error == nullptr) {
        load(joinLines(lines), presets);
        EXPECT_EQ(presets[0].Loop, c.loop.value_or(true));
        EXPECT_EQ(presets[0].WaveForm, c.waveForm.value_or(0));
        // The rest of the file is read as usual.
        EXPECT_EQ(presets[0].Logarithmic, true);
        EXPECT_EQ(presets[0].Pulses, "0");
        EXPECT_EQ(presets[3].DutyCycle, "50");
        return;
    }
    try {
        // FAIL returns from the test, so the checks after the catch run only when the load has
        // thrown. Catching the common base class lets one test cover both messages.
        load(joinLines(lines), presets);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), c.error);
    }
    // The failing slot holds what was read before the failing line; the others are as
    // they were.
    EXPECT_EQ(presets[0].Name, "Memory 1");
    EXPECT_EQ(presets[0].Amplitude, "100");
    EXPECT_EQ(presets[0].WaveForm, c.line == 8 ? 2 : 0);
    EXPECT_EQ(presets[0].Loop, false);
    // The old "7" shows that reading stopped at the failing line.
    EXPECT_EQ(presets[0].Pulses, "7");
    EXPECT_EQ(presets[1], otherPresets()[1]);
}

constexpr const char* kNotBoolean =
    "Could not convert variant of type (String) into type (Boolean)";
constexpr const char* kNotNumber = "Invalid numeric input";

// A loop value may be a word in any case or a number, where zero is false: " -0.00 " gives false,
// "2.5e-3" true. Blanks are accepted around the number but not after the word. A wave form is read
// from the start of its line, so "2 and text" gives 2 and "$10" is hexadecimal 16. It is not
// limited to the list, hence -7 loads, but 2147483648 is one past the 32-bit range and fails. Of
// the long row of digits just the first 32 characters count, which leaves out the final 2 and
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplacedLineTest,
    testing::Values(LineCase{"LoopLowerCase", 9, "true", true, {}, nullptr},
                    LineCase{"LoopOne", 9, "1", true, {}, nullptr},
                    LineCase{"LoopMixedCaseFalse", 9, "fALSE", false, {}, nullptr},
                    LineCase{"LoopZeroFraction", 9, " -0.00 ", false, {}, nullptr},
                    LineCase{"LoopNumberWithExponent", 9, "2.5e-3", true, {}, nullptr},
                    LineCase{"LoopYes", 9, "yes", {}, {}, kNotBoolean},
                    LineCase{"LoopEmpty", 9, "", {}, {}, kNotBoolean},
                    LineCase{"LoopTrailingBlank", 9, "True ", {}, {}, kNotBoolean},
                    LineCase{"LoopHex", 9, "$1", {}, {}, kNotBoolean},
                    LineCase{"WaveFormWithText", 8, "2 and text", true, 2, nullptr},
                    LineCase{"WaveFormLeadingBlanks", 8, " \t1", true, 1, nullptr},
                    LineCase{"WaveFormOutOfRange", 8, "-7", true, -7, nullptr},
                    LineCase{"WaveFormHex", 8, "$10", true, 16, nullptr},
                    LineCase{"WaveFormWord", 8, "two", {}, {}, kNotNumber},
                    LineCase{"WaveFormTooLarge", 8, "2147483648", {}, {}, kNotNumber},
                    LineCase{"WaveFormLongerThan32", 8, "000000000000000000000000000000012", true,
                             1, nullptr},
                    // A blank wave form line: the number is looked for on the next line.
                    LineCase{"WaveFormBlank", 8, "  ", {}, {}, kNotNumber}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ToneSettingsFile, FileOf47LinesLoadsCompletely)
{
    std::vector<std::string> lines = defaultLines();
    lines.pop_back();
    MemoryPresetTable presets = otherPresets();
    load(joinLines(lines), presets);
    MemoryPresetTable expected = defaultPresets();
    for (MemoryRecord& preset : expected)
        preset.PositiveOffset = true;
    // The dropped line is the last slot's duty cycle, a text field, so the end of the file reads
    // as an empty string and not as an error.
    expected[3].DutyCycle = "";
    EXPECT_EQ(presets, expected);
}

TEST(ToneSettingsFile, FileEndingAfterSlot2FailsAtSlot3Loop)
{
    std::vector<std::string> lines = defaultLines();
    // 24 lines are two slots of twelve. In slot 3 the text fields then read as empty and the wave
    // form as 0; the first field that cannot be taken from nothing is the loop switch.
    lines.resize(24);
    MemoryPresetTable presets = otherPresets();
    try {
        load(joinLines(lines), presets);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), kNotBoolean);
    }
    const MemoryPresetTable before = otherPresets();
    for (int slot : {0, 1}) {
        MemoryRecord expected = defaultPresets()[slot];
        expected.PositiveOffset = true;
        EXPECT_EQ(presets[slot], expected);
    }
    // Starts from the old slot, so the fields after the failing one keep their old values in the
    // expectation.
    MemoryRecord slot3 = before[2];
    slot3.Name = slot3.fEdit = slot3.InitFreq = slot3.FinalFreq = slot3.ActivePage =
        slot3.Duration = slot3.Amplitude = "";
    slot3.WaveForm = 0;
    EXPECT_EQ(presets[2], slot3);
    EXPECT_EQ(presets[3], before[3]);
}

TEST(ToneSettingsFile, ReadsOnlyFortyEightLinesWithEitherLineEnd)
{
    std::vector<std::string> lines = defaultLines();
    lines.push_back("not a preset");
    std::string bytes = joinLines(lines);
    std::erase(bytes, '\r');
    // A fresh table is used, and its offset stays at its initial value, which has to be the false
    // of the defaults for the comparison to hold.
    MemoryPresetTable presets;
    load(bytes, presets);
    EXPECT_EQ(presets, defaultPresets());
}

struct RecallCase {
    std::int32_t stored;
    int item;
};

class RecalledWaveFormTest : public testing::TestWithParam<RecallCase> {};

// Loading keeps numbers outside the list, so the recall has to deal with them: 5 is still an item,
// while 6, -1 and the smallest 32-bit number all give item 0.
TEST_P(RecalledWaveFormTest, OutsideTheListRecallsAsSine)
{
    MemoryRecord preset;
    preset.WaveForm = GetParam().stored;
    EXPECT_EQ(recalledWaveFormItem(preset), GetParam().item);
}

INSTANTIATE_TEST_SUITE_P(Table, RecalledWaveFormTest,
                         testing::Values(RecallCase{0, 0}, RecallCase{1, 1}, RecallCase{2, 2},
                                         RecallCase{3, 3}, RecallCase{5, 5}, RecallCase{6, 0},
                                         RecallCase{-1, 0}, RecallCase{INT32_MIN, 0}));
