/*
 * Runs strToInt over a table of texts, each paired with its number or with nullopt where the text
 * must be refused. A refusal has to be a ConversionError whose message quotes the text unchanged.
 */
#include "scriptformat/conversion.h"

#include <gtest/gtest.h>

#include <optional>

using namespace varnel::script;

struct StrToIntCase {
    const char* text;
    std::optional<std::int32_t> value; // nullopt: the conversion fails
};

class StrToIntTest : public testing::TestWithParam<StrToIntCase> {};

TEST_P(StrToIntTest, ConvertsOrRefuses)
{
    const auto& c = GetParam();
    if (c.value) {
        EXPECT_EQ(strToInt(c.text), *c.value) << c.text;
    } else {
        // The exception is caught by hand so that its message can be compared. Reaching the line
        // after the call means that the text was accepted, which is reported as a failure.
        try {
            strToInt(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

// Leading spaces are skipped, but a trailing space or a leading tab is refused. The prefixes $, x
// and 0x mean hexadecimal: $1F is 1 * 16 + 15 = 31, and a sign may stand before them. Hexadecimal
// has the same upper limit as decimal, so $80000000 is refused and does not wrap to a negative
// number. The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int
// literal.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntTest,
    testing::Values(
        StrToIntCase{"0", 0}, StrToIntCase{"42", 42}, StrToIntCase{"+7", 7}, StrToIntCase{"-5", -5},
        StrToIntCase{"   12", 12}, StrToIntCase{"$1F", 31}, StrToIntCase{"x10", 16},
        StrToIntCase{"X10", 16}, StrToIntCase{"0x1a", 26}, StrToIntCase{"0X1A", 26},
        StrToIntCase{"-$10", -16}, StrToIntCase{"007", 7}, StrToIntCase{"2147483647", 2147483647},
        StrToIntCase{"-2147483648", -2147483647 - 1}, StrToIntCase{"$7FFFFFFF", 2147483647},
        StrToIntCase{"", std::nullopt}, StrToIntCase{"   ", std::nullopt},
        StrToIntCase{"12 ", std::nullopt}, StrToIntCase{"2.5", std::nullopt},
        StrToIntCase{"50.5", std::nullopt}, StrToIntCase{"abc", std::nullopt},
        StrToIntCase{"-", std::nullopt}, StrToIntCase{"$", std::nullopt},
        StrToIntCase{"0x", std::nullopt}, StrToIntCase{"\t5", std::nullopt},
        StrToIntCase{"1e3", std::nullopt}, StrToIntCase{"2147483648", std::nullopt},
        StrToIntCase{"-2147483649", std::nullopt}, StrToIntCase{"$80000000", std::nullopt},
        StrToIntCase{"99999999999999999999", std::nullopt}));
