/*
 * Steps a GeneratorScriptCursor through small scripts and compares the command, line number and
 * fields of each step. The cursor keeps one field store across lines, so an expected field often
 * comes from an earlier line than the one just read. The table works on scripts in memory; the
 * last test opens a real file.
 */
#include "scriptformat/scriptcursor.h"
#include "tests/scriptformat/printers.h"
#include "tests/scriptformat/tempfolder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varnel::script;

namespace {

using SC = ScriptCommand;

// What a test expects of one step: command, line number and some fields from field 2 on.
struct Expected {
    ScriptCommand command;
    int lineNumber;
    // Only the entries listed here are compared, so an empty list says nothing about the fields of
    // that step.
    std::vector<std::string> fields;
};

struct CursorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string script;
    std::vector<Expected> steps;
};

} // namespace

class CursorTest : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorTest, WalksAsTheGeneratorPlays)
{
    const auto& c = GetParam();
    GeneratorScriptCursor cursor{TextLineReader(c.script)};
    EXPECT_EQ(cursor.lineNumber(), 0);
    for (const auto& expected : c.steps) {
        const auto step = cursor.nextLine();
        EXPECT_EQ(step.command, expected.command) << "line " << expected.lineNumber;
        EXPECT_EQ(step.lineNumber, expected.lineNumber);
        // The cursor's own line number and fields must agree with the step it has just returned.
        EXPECT_EQ(cursor.lineNumber(), expected.lineNumber);
        EXPECT_EQ(step.fields, cursor.fields());
        // Field 1 is the command word, so entry i belongs to field i + 2: the first entry is field
        // 2.
        for (std::size_t i = 0; i < expected.fields.size(); ++i)
            EXPECT_EQ(step.fields.field(static_cast<int>(i) + 2), expected.fields[i])
                << "line " << expected.lineNumber << " field " << i + 2;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorTest,
    testing::Values(
        // After the repeat, line 1 is read again with the fields the store kept.
        CursorCase{"RepeatKeepsFieldStore",
                   "tone 440\r\ntone 1000 3 0 50 80 \r\nrepeat \r\n",
                   {{SC::Tone, 1, {"440", "", "", "", ""}},
                    {SC::Tone, 2, {"1000", "3", "0", "50", "80"}},
                    {SC::Repeat, 3, {}},
                    {SC::Tone, 1, {"440", "3", "0", "50", "80"}},
                    {SC::Tone, 2, {"1000", "3", "0", "50", "80"}},
                    {SC::Repeat, 3, {}},
                    {SC::Tone, 1, {"440"}}}},
        CursorCase{"CountsEveryPhysicalLine",
                   "rem Varnel Generator Script for Version 1.42 and 2\r\nrem\r\n"
                   "delay 2\r\n  sweep 1 2 3 0 0 50 1 \t\r\nend\r\ntone 1\r\n",
                   {{SC::Rem, 1, {"Varnel"}},
                    {SC::Rem, 2, {"Varnel"}},
                    {SC::Delay, 3, {"2", "Generator"}},
                    {SC::Sweep, 4, {"1", "2", "3", "0", "0", "50", "1", "2"}},
                    {SC::End, 5, {"1"}},
                    {SC::Tone, 6, {"1"}}}},
        CursorCase{"NoEndReadsEmptyLines",
                   "tone 440 5 0 0 100",
                   {{SC::Tone, 1, {"440"}}, {SC::None, 2, {"440"}}, {SC::None, 3, {}}}},
        CursorCase{"EmptyFile", "", {{SC::None, 1, {}}, {SC::None, 2, {}}}},
        CursorCase{
            "BlankLineIsInvalid", "rem\r\n\r\nend\r\n", {{SC::Rem, 1, {}}, {SC::None, 2, {}}}},
        CursorCase{"CapitalIsInvalid", "Tone 440 5 0 0 100 \r\n", {{SC::None, 1, {"440"}}}},
        CursorCase{"CtrlZEndsScript",
                   "tone 440\x1a\r\nend\r\n",
                   {{SC::Tone, 1, {"440"}}, {SC::None, 2, {}}}},
        CursorCase{"LoneCrDropped", "en\rd\r\n", {{SC::End, 1, {}}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(GeneratorScriptCursor, ReadsFile)
{
    TempFolder folder;
    writeBytes(folder / "s.vns", "delay 1\r\nrepeat \r\n");
    auto cursor = GeneratorScriptCursor::openFile(folder / "s.vns");
    EXPECT_EQ(cursor.nextLine().command, SC::Delay);
    EXPECT_EQ(cursor.nextLine().command, SC::Repeat);
    const auto step = cursor.nextLine();
    EXPECT_EQ(step.command, SC::Delay);
    EXPECT_EQ(step.lineNumber, 1);
    // A missing file is reported on opening, before any line is asked for.
    EXPECT_THROW(GeneratorScriptCursor::openFile(folder / "missing.vns"), FileError);
}
