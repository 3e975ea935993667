/*
 * Checks the table of line records without a window: its start values, the indices it accepts and
 * how removing a line shifts the records. The tests label records through InitFreq, so each one
 * can be followed as it moves. The table reaches up to slot 255 while a script has at most 100
 * lines, so old records can lie behind the last line and move into view.
 */
#include "editor/linerecords.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace varnel::editor;

namespace {

MemoryRecord named(const std::string& name)
{
    MemoryRecord record;
    record.Command = kCommandTone;
    record.InitFreq = name;
    return record;
}

} // namespace

TEST(LineRecordTable, StartsWithTheStartValuesAndAnEmptyCopyBuffer)
{
    const LineRecordTable table;
    const MemoryRecord start{kCommandEnd, "100", "1000", "3", "100", false, false, "0", "50"};
    for (int index = 0; index <= LineRecordTable::kLastSlot; ++index)
        ASSERT_EQ(table[index], start) << "slot " << index;
    MemoryRecord buffer = start;
    buffer.Command = kNothingCopied;
    EXPECT_EQ(table[LineRecordTable::kCopyBuffer], buffer);
}

TEST(LineRecordTable, RefusesIndicesOutsideTheTable)
{
    LineRecordTable table;
    EXPECT_THROW(table[-2], std::out_of_range);
    EXPECT_THROW(table[256], std::out_of_range);
    EXPECT_NO_THROW(table[255]);
    // The second argument is the line count: with 3 lines the last valid index is 2, and a count
    // of 101 is more than a script can have.
    EXPECT_THROW(table.removeLine(3, 3), std::out_of_range);
    EXPECT_THROW(table.removeLine(0, 101), std::out_of_range);
}

struct RemoveCase {
    int line;
    std::vector<std::string> expected; // slots 0..3 after removing from lines A, B, C (+ D beyond)
};

class RemoveLineTest : public testing::TestWithParam<RemoveCase> {};

// Three lines A, B, C; slot 3, just after the last line, holds D from an earlier script.
TEST_P(RemoveLineTest, MovesTheFollowingRecordsDownIncludingTheSlotAfterTheLast)
{
    LineRecordTable table;
    table[0] = named("A");
    table[1] = named("B");
    table[2] = named("C");
    table[3] = named("D");
    table[4] = named("E");
    table[-1] = named("buffer");
    table.removeLine(GetParam().line, 3);
    for (std::size_t slot = 0; slot < GetParam().expected.size(); ++slot)
        EXPECT_EQ(table[static_cast<int>(slot)].InitFreq, GetParam().expected[slot])
            << "slot " << slot;
    EXPECT_EQ(table[4].InitFreq, "E");
    EXPECT_EQ(table[-1].InitFreq, "buffer");
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoveLineTest,
                         testing::Values(RemoveCase{0, {"B", "C", "D", "D"}},
                                         RemoveCase{1, {"A", "C", "D", "D"}},
                                         RemoveCase{2, {"A", "B", "D", "D"}}));

TEST(LineRecordTable, RemovingFromAFullScriptReadsTheSlotAfterLine100)
{
    LineRecordTable table;
    table[99] = named("last");
    table[100] = named("beyond");
    // Slot 99 is filled from slot 100, so the table must reach past the 100 lines.
    table.removeLine(0, LineRecordTable::kMaxLines);
    EXPECT_EQ(table[98].InitFreq, "last");
    EXPECT_EQ(table[99].InitFreq, "beyond");
}
