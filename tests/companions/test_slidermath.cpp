/*
 * Table-driven tests of the slider's number work: position to frequency and back, the rightmost
 * position for a sample rate, floats read from and written as text, and the client height limits.
 * Each table row becomes a test of its own, and most checks stream the input so that a failure
 * names its row. The expected values fit frequency = 2 * 10^(position / 1000) and its inverse,
 * both rounded to whole numbers, so a change of scale has to be carried through the frequency,
 * position and maximum tables together. The tests share no state and can run in any order.
 */
#include "generator/companions/slidermath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace varnel::companions;

// --- the logarithmic scale ---------------------------------------------------

struct ScaleCase {
    // May be negative, since position 0 already stands for 2 Hz. Position -301 gives 2 *
    // 10^-0.301, about 1.00, hence 1, and -1000 gives 0.2, which rounds to 0.
    int position;
    std::int64_t frequency;
};

class SliderFrequencyTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(SliderFrequencyTest, RoundsTheExtendedPower)
{
    EXPECT_EQ(sliderFrequency(GetParam().position), GetParam().frequency)
        << "position " << GetParam().position;
}

// The right ends of the five output rates, the decades, 1000 Hz and the neighbours of
// 440 Hz (f(2343) is 440.59 before rounding).
INSTANTIATE_TEST_SUITE_P(Table, SliderFrequencyTest,
                         testing::Values(ScaleCase{0, 2}, ScaleCase{1000, 20}, ScaleCase{2000, 200},
                                         ScaleCase{3000, 2000}, ScaleCase{4000, 20000},
                                         ScaleCase{2699, 1000}, ScaleCase{2342, 440},
                                         ScaleCase{2343, 441}, ScaleCase{1699, 100},
                                         ScaleCase{3398, 5001}, ScaleCase{3440, 5508},
                                         ScaleCase{3741, 11016}, ScaleCase{4042, 22031},
                                         ScaleCase{4079, 23990}, ScaleCase{4380, 47977},
                                         ScaleCase{-301, 1}, ScaleCase{-1000, 0}));

struct PositionCase {
    float frequency;
    int position;
};

class SliderPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(SliderPositionTest, RoundsTheExtendedLogarithm)
{
    EXPECT_EQ(sliderPosition(GetParam().frequency), GetParam().position)
        << "frequency " << GetParam().frequency;
}

// The two directions do not undo each other exactly, because each one rounds. 5000 Hz gives 1000 *
// log10(2500) = 3397.94, so 3398, yet position 3398 stands for 5000.69 Hz, which is 5001 in the
// frequency table.
INSTANTIATE_TEST_SUITE_P(Table, SliderPositionTest,
                         testing::Values(PositionCase{2.0F, 0}, PositionCase{20.0F, 1000},
                                         PositionCase{200.0F, 2000}, PositionCase{440.0F, 2342},
                                         PositionCase{1000.0F, 2699}, PositionCase{100.0F, 1699},
                                         PositionCase{5000.0F, 3398}, PositionCase{30000.0F, 4176},
                                         PositionCase{25.3F, 1102}, PositionCase{1.0F, -301},
                                         PositionCase{0.5F, -602}));

TEST(SliderPosition, RefusesFrequenciesWithoutALogarithm)
{
    // Both zeros share one message, as -0.0 compares equal to 0.0, while negative numbers, NaN and
    // infinity share the other. The messages are compared character by character, so rewording
    // them breaks this test.
    const struct {
        float frequency;
        const char* message;
    } cases[] = {{0.0F, "Floating point division by zero"},
                 {-0.0F, "Floating point division by zero"},
                 {-5.0F, "Invalid floating point operation"},
                 {std::nanf(""), "Invalid floating point operation"},
                 {INFINITY, "Invalid floating point operation"}};
    for (const auto& c : cases) {
        try {
            sliderPosition(c.frequency);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // inputs are still tried.
            ADD_FAILURE() << "accepted " << c.frequency;
        } catch (const FloatingPointError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.frequency;
        }
    }
}

TEST(SliderPosition, TheSmallestFloatsStillGiveAPosition)
{
    // 1e-45F is stored as the smallest positive float, 2^-149. Half of it is 2^-150, and 1000
    // times its logarithm is -45154.4993, just short of rounding to -45155. Halving in 32 bits
    // would give 0, which has no logarithm, so the calculation needs a wider type.
    EXPECT_EQ(sliderPosition(1e-45F), -45154);
    EXPECT_EQ(sliderFrequency(-45154), 0);
}

// --- the right end for each output rate ----------------------------------------

struct MaximumCase {
    int sampleRate;
    int maximum;
    // The frequency of the rounded maximum, not half the rate itself: 44100 halves to 22050, whose
    // position 4042.38 rounds to 4042, and that stands for 22031 Hz.
    std::int64_t rightEndFrequency;
};

class SliderMaximumTest : public testing::TestWithParam<MaximumCase> {};

TEST_P(SliderMaximumTest, LiesNearHalfTheRate)
{
    const auto& c = GetParam();
    EXPECT_EQ(sliderMaximum(c.sampleRate), c.maximum);
    EXPECT_EQ(sliderFrequency(c.maximum), c.rightEndFrequency);
}

// Bandwidths 5512.5, 11025, 22050, 24000 and 48000.
INSTANTIATE_TEST_SUITE_P(Bandwidths, SliderMaximumTest,
                         testing::Values(MaximumCase{11025, 3440, 5508},
                                         MaximumCase{22050, 3741, 11016},
                                         MaximumCase{44100, 4042, 22031},
                                         MaximumCase{48000, 4079, 23990},
                                         MaximumCase{96000, 4380, 47977}));

// --- the end fields' plain number conversion -------------------------------------

struct PlainCase {
    const char* text;
    // Empty when the text must be refused.
    std::optional<float> value;
};

class PlainStrToFloatTest : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainStrToFloatTest, ConvertsOrRefuses)
{
    const auto& c = GetParam();
    const auto value = plainStrToFloat(c.text);
    // Fatal on purpose: if only one side held a value, the comparison below could read an empty
    // optional.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (value) {
        // Compared without tolerance, so "25.3" must give the very float that the literal 25.3F
        // does.
        EXPECT_EQ(*value, *c.value) << "'" << c.text << "'";
    }
}

// Leading spaces and a single sign are accepted, a leading tab or a trailing space is not. Digits
// may be missing on one side of the point but not on both, and an exponent needs at least one
// digit. 1e39 is well formed but exceeds the largest float, about 3.4e38, so it is refused as
// well.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainStrToFloatTest,
    testing::Values(PlainCase{"20", 20.0F}, PlainCase{"11025", 11025.0F}, PlainCase{"25.3", 25.3F},
                    PlainCase{"  100", 100.0F}, PlainCase{"+5", 5.0F}, PlainCase{"-5", -5.0F},
                    PlainCase{"1e3", 1000.0F}, PlainCase{"1.5E+2", 150.0F},
                    PlainCase{"2.5e-1", 0.25F}, PlainCase{".5", 0.5F}, PlainCase{"7.", 7.0F},
                    PlainCase{"0", 0.0F}, PlainCase{"12,5", std::nullopt},
                    PlainCase{"", std::nullopt}, PlainCase{"   ", std::nullopt},
                    PlainCase{".", std::nullopt}, PlainCase{"-", std::nullopt},
                    PlainCase{"1e", std::nullopt}, PlainCase{"1e+", std::nullopt},
                    PlainCase{"e5", std::nullopt}, PlainCase{"100 ", std::nullopt},
                    PlainCase{"1.2.3", std::nullopt}, PlainCase{"abc", std::nullopt},
                    PlainCase{"$10", std::nullopt}, PlainCase{"0x10", std::nullopt},
                    PlainCase{"inf", std::nullopt}, PlainCase{"nan", std::nullopt},
                    PlainCase{"1e39", std::nullopt}, PlainCase{"++1", std::nullopt},
                    PlainCase{"\t5", std::nullopt}));

TEST(PlainStrToFloat, RoundsTo32BitFloat)
{
    // 0.1 is not exact in binary: the result is the float nearest to it, not the double.
    const auto value = plainStrToFloat("0.1");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 0.1F);
    EXPECT_NE(static_cast<double>(*value), 0.1);
}

// --- the general float format ------------------------------------------------------

struct GeneralCase {
    float value;
    const char* text;
};

class GeneralFloatTextTest : public testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralFloatTextTest, ShortestFormUpTo15Digits)
{
    EXPECT_EQ(generalFloatText(GetParam().value, '.'), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeneralFloatTextTest,
    testing::Values(
        GeneralCase{25.3F, "25.2999992370605"}, GeneralCase{25.0F, "25"},
        GeneralCase{25.5F, "25.5"}, GeneralCase{100.0F, "100"}, GeneralCase{5000.0F, "5000"},
        GeneralCase{0.0F, "0"}, GeneralCase{0.1F, "0.100000001490116"}, GeneralCase{0.5F, "0.5"},
        GeneralCase{0.00001F, "9.99999974737875E-6"}, GeneralCase{0.0001F, "0.0000999999974737875"},
        GeneralCase{0.25F, "0.25"}, GeneralCase{1e-6F, "9.99999997475243E-7"},
        GeneralCase{1e15F, "999999986991104"}, GeneralCase{1e16F, "1.00000002725642E16"},
        GeneralCase{-2.5F, "-2.5"}, GeneralCase{16777216.0F, "16777216"},
        GeneralCase{1.5e20F, "1.50000003006132E20"}, GeneralCase{0x1p-20F, "9.5367431640625E-7"}));

TEST(GeneralFloatText, UsesTheGivenDecimalSeparator)
{
    EXPECT_EQ(generalFloatText(25.3F, ','), "25,2999992370605");
    EXPECT_EQ(generalFloatText(0.5F, ','), "0,5");
    EXPECT_EQ(generalFloatText(1e-6F, ','), "9,99999997475243E-7");
    EXPECT_EQ(generalFloatText(25.0F, ','), "25");
}

// --- the window's height -----------------------------------------------------

struct HeightCase {
    int frame;
    HeightLimits limits;
};

class SliderHeightTest : public testing::TestWithParam<HeightCase> {};

TEST_P(SliderHeightTest, WholeWindowWithinItsLimitsWhileTheFieldsFit)
{
    // The rows follow 79 - frame and 105 - frame, held at no less than 55 and 71. Frame 24 gives
    // 55 and 81; frame 34 would give 45 and 71, so its lower limit stays at 55.
    EXPECT_EQ(sliderClientHeightLimits(GetParam().frame), GetParam().limits)
        << "frame " << GetParam().frame;
}

// No frame (offscreen); a small caption; openbox's caption and borders; Qt's own
// decorations, whose 60 pixels would leave the fields 19 to 45 pixels of client area.
INSTANTIATE_TEST_SUITE_P(Table, SliderHeightTest,
                         testing::Values(HeightCase{0, {79, 105}}, HeightCase{8, {71, 97}},
                                         HeightCase{24, {55, 81}}, HeightCase{34, {55, 71}},
                                         HeightCase{60, {55, 71}}));
