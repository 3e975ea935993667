/*
 * Checks the conversion between UTF-8 and Windows-1252 with two tables and one round trip over all
 * byte values. The first table is run in both directions. The second is run only towards
 * Windows-1252, because a question mark cannot be turned back into what it replaced.
 */
#include "scriptformat/codepage.h"

#include <gtest/gtest.h>

using namespace varnel::script;

// Characters Windows-1252 holds, in both directions.
struct CodePageCase {
    const char* utf8;
    const char* bytes;
};

class CodePageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, ConvertsBothWays)
{
    const auto& c = GetParam();
    // Both texts are C strings and end at their first zero byte, so byte 0 is covered only by the
    // round trip at the end.
    EXPECT_EQ(windows1252ToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(utf8ToWindows1252(c.utf8), c.bytes);
}

// Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1, so most rows lie there or at its
// edges. A byte without a character, such as 0x81, becomes the code point of the same number,
// U+0081, and so can be written back unchanged.
INSTANTIATE_TEST_SUITE_P(Table, CodePageTest,
                         testing::Values(CodePageCase{"tone 440 5 0 0 100 ", "tone 440 5 0 0 100 "},
                                         CodePageCase{"\xc3\xa4", "\xe4"},     // ä
                                         CodePageCase{"\xc3\xbf", "\xff"},     // ÿ
                                         CodePageCase{"\xc2\xa0", "\xa0"},     // no-break space
                                         CodePageCase{"\xe2\x82\xac", "\x80"}, // €
                                         CodePageCase{"\xe2\x80\x9a", "\x82"}, // ‚
                                         CodePageCase{"\xc5\x92", "\x8c"},     // Œ
                                         CodePageCase{"\xe2\x80\x98", "\x91"}, // ‘
                                         CodePageCase{"\xe2\x84\xa2", "\x99"}, // ™
                                         CodePageCase{"\xc5\xb8", "\x9f"},     // Ÿ
                                         CodePageCase{"\xc2\x81\xc2\x9d",
                                                      "\x81\x9d"}, // undefined bytes
                                         CodePageCase{"\x01\x7f", "\x01\x7f"}));

// Characters it cannot hold and malformed UTF-8 are written as "?".
struct UnwritableCase {
    const char* utf8;
    const char* bytes;
};

class UnwritableTest : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableTest, BecomesQuestionMark)
{
    EXPECT_EQ(utf8ToWindows1252(GetParam().utf8), GetParam().bytes);
}

// A well-formed character costs one mark however long it is: the four bytes between a and z give
// "a?z". A sequence cut short also gives one, and the z after E2 82 is kept. Sequences that are
// not allowed at all give one mark per byte, hence three for the surrogate and four for the value
// above U+10FFFF.
INSTANTIATE_TEST_SUITE_P(Table, UnwritableTest,
                         testing::Values(UnwritableCase{"\xce\xa9", "?"},             // Ω
                                         UnwritableCase{"a\xf0\x9f\x8e\xb5z", "a?z"}, // 🎵
                                         UnwritableCase{"\xc2\x80", "?"}, // U+0080 is not €
                                         UnwritableCase{"\xc3", "?"},     // cut short
                                         UnwritableCase{"\xe2\x82z", "?z"},
                                         UnwritableCase{"\xc0\xaf", "??"},      // overlong
                                         UnwritableCase{"\xed\xa0\x80", "???"}, // surrogate
                                         UnwritableCase{"\xf4\x90\x80\x80", "????"},
                                         UnwritableCase{"\xff", "?"}));

TEST(CodePage, EveryByteSurvivesReadAndWrite)
{
    std::string all;
    // The counter is an int because a byte-sized one could not reach 256 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // Equality needs a different character for each of the 256 bytes; a single question mark on
    // the way would break it.
    EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(all)), all);
}
