/*
 * Pins down how the texts a user types become the numbers in EngineState, mostly with tables of
 * input and expected result. The readers come first: a strict one that throws ConversionError and
 * lenient ones that salvage what they can. The derivations of sample rate, duty, tone length,
 * sweep and level build on them, and the last tests run the chain through applySignalTexts, which
 * also corrects the texts in place. Sweep terms depend on SampleRate and SamplesPerTone, so tests
 * that call deriveFrequencies directly set those two fields first.
 */
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"
#include "scriptformat/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace varnel::engine;
using varnel::script::ConversionError;

namespace {

// The ends at which the derived sample rate and tone length saturate, and the largest values that
// readInteger still takes whole.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The frequency in Hz that an increment plays at a sample rate.
double hertz(double increment, std::int32_t sampleRate)
{
    // An increment is the phase step in radians per sample, and 2 pi is one cycle. At 44100
    // samples/s a step of pi is therefore 22050 Hz.
    return increment * sampleRate / (2 * 3.14159265358979323846);
}

} // namespace

// ---- IntlStrToFloat -------------------------------------------------------------------

struct FloatCase {
    const char* text;
    std::optional<float> value; // nullopt: a conversion error
};

class IntlStrToFloatTable : public testing::TestWithParam<FloatCase> {};

// isFloatText has to agree with the conversion on each text, as callers may ask the one to predict
// whether the other throws.
TEST_P(IntlStrToFloatTable, ConvertsOrRefuses)
{
    const FloatCase& c = GetParam();
    EXPECT_EQ(isFloatText(c.text), c.value.has_value()) << c.text;
    if (c.value) {
        // Compared exactly: the result must be the float nearest to the text, so "0.1" has to give
        // 0.1f to the last bit.
        EXPECT_EQ(IntlStrToFloat(c.text), *c.value) << c.text;
        return;
    }
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too. It quotes
    // the text as typed, spaces included.
    try {
        IntlStrToFloat(c.text);
        ADD_FAILURE() << "accepted '" << c.text << "'";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(c.text) + "' is not a valid floating point value");
    }
}

// Comma and point are both decimal separators and there is no thousands separator, so "1,000" is 1
// and "1.000,5" is refused. Spaces around the number are accepted, a tab is not. Too small a
// number becomes 0 (1e-50), while one beyond the float range (1e39) is an error rather than
// infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, IntlStrToFloatTable,
    testing::Values(FloatCase{"1000", 1000.0f}, FloatCase{"1,5", 1.5f}, FloatCase{"1.5", 1.5f},
                    FloatCase{"1,000", 1.0f}, FloatCase{"1.000,5", std::nullopt},
                    FloatCase{"5512.5", 5512.5f}, FloatCase{"-2,5", -2.5f}, FloatCase{"+3", 3.0f},
                    FloatCase{".5", 0.5f}, FloatCase{"5.", 5.0f}, FloatCase{"1e3", 1000.0f},
                    FloatCase{"2,5E-1", 0.25f}, FloatCase{"  12  ", 12.0f}, FloatCase{"0.1", 0.1f},
                    FloatCase{"1e-50", 0.0f}, FloatCase{"3.4e38", 3.4e38f},
                    FloatCase{"1e39", std::nullopt}, FloatCase{"-1e39", std::nullopt},
                    FloatCase{"1e99999", std::nullopt}, FloatCase{"", std::nullopt},
                    FloatCase{" ", std::nullopt}, FloatCase{".", std::nullopt},
                    FloatCase{"-", std::nullopt}, FloatCase{"abc", std::nullopt},
                    FloatCase{"12a", std::nullopt}, FloatCase{"1 000", std::nullopt},
                    FloatCase{"$10", std::nullopt}, FloatCase{"0x10", std::nullopt},
                    FloatCase{"inf", std::nullopt}, FloatCase{"nan", std::nullopt},
                    FloatCase{"1e", std::nullopt}, FloatCase{"e5", std::nullopt},
                    FloatCase{"--1", std::nullopt}, FloatCase{"\t5", std::nullopt}));

// ---- lenient readings -------------------------------------------------------------------

struct IntegerCase {
    const char* text;
    std::int32_t value;
};

class ReadIntegerTable : public testing::TestWithParam<IntegerCase> {};

// readInteger reports no error: text it cannot use yields 0 or the part read so far, so a caller
// cannot tell "abc" from "0".
TEST_P(ReadIntegerTable, ReadsWhatFits)
{
    EXPECT_EQ(readInteger(GetParam().text), GetParam().value) << GetParam().text;
}

// A minus sign takes effect only if the whole text is read: "-3" is -3, but "-3x" is 3. A number
// that does not fit loses the digits from the first that overflows, so 2147483648 gives 214748364
// and $FFFFFFFF keeps seven of its eight digits. $, x and 0x start a hexadecimal number, also
// after a sign.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadIntegerTable,
    testing::Values(IntegerCase{"12", 12}, IntegerCase{"-3", -3}, IntegerCase{"+7", 7},
                    IntegerCase{"   42", 42}, IntegerCase{"", 0}, IntegerCase{"abc", 0},
                    IntegerCase{"-", 0}, IntegerCase{"12.5%", 12}, IntegerCase{"-3x", 3},
                    IntegerCase{"1 ", 1}, IntegerCase{"$1F", 31}, IntegerCase{"x10", 16},
                    IntegerCase{"X1f", 31}, IntegerCase{"0x10", 16}, IntegerCase{"0X1A", 26},
                    IntegerCase{"-$10", -16}, IntegerCase{"$1G", 1}, IntegerCase{"$", 0},
                    IntegerCase{"0xyz", 0}, IntegerCase{"2147483647", kMax},
                    IntegerCase{"-2147483648", kMin}, IntegerCase{"2147483648", 214748364},
                    IntegerCase{"-2147483649", 214748364}, IntegerCase{"-2147483648x", 214748364},
                    IntegerCase{"99999999999", 999999999}, IntegerCase{"$FFFFFFFF", 0xFFFFFFF}));

struct RealCase {
    const char* text;
    // Kept in long double so that the comparison is made at the precision readReal returns, before
    // any rounding to float.
    long double value;
};

class ReadRealTable : public testing::TestWithParam<RealCase> {};

TEST_P(ReadRealTable, ReadsWhatFits)
{
    EXPECT_EQ(readReal(GetParam().text), GetParam().value) << GetParam().text;
}

// A stray character at the end costs the number its sign, decimal point and exponent, leaving the
// bare digits: "-12.5%" is 125 and "1.5e1x" is 151. The comma is such a stop as well, so "3,5" is
// 3 here but 3.5 in IntlStrToFloat. Overflow gives infinity instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadRealTable,
    testing::Values(RealCase{"50", 50}, RealCase{"12.5", 12.5L}, RealCase{"12.5%", 125},
                    RealCase{"-12.5%", 125}, RealCase{"-12.5", -12.5L}, RealCase{"+30", 30},
                    RealCase{"  30", 30}, RealCase{"", 0}, RealCase{"abc", 0}, RealCase{"-", 0},
                    RealCase{"1e2", 100}, RealCase{"2.5E-1", 0.25L}, RealCase{"1.5e1x", 151},
                    RealCase{"5e", 5}, RealCase{"3,5", 3}, RealCase{"50%", 50},
                    RealCase{".5", 0.5L}, RealCase{"1e99999", INFINITY}, RealCase{"1e-99999", 0}));

// ---- fEditExit steps -------------------------------------------------------------------

TEST(Derivation, SampleRateIsTwiceTheBandwidth)
{
    // Twice 5512.5 is exactly 11025. The bandwidth goes through the strict reading, so a decimal
    // comma works and an empty text throws, whereas a value too large for 32 bits saturates.
    EXPECT_EQ(deriveSampleRate("5512.5"), 11025);
    EXPECT_EQ(deriveSampleRate("11025"), 22050);
    EXPECT_EQ(deriveSampleRate("22050"), 44100);
    EXPECT_EQ(deriveSampleRate("24000"), 48000);
    EXPECT_EQ(deriveSampleRate("48000"), 96000);
    EXPECT_EQ(deriveSampleRate("5512,5"), 11025);
    EXPECT_EQ(deriveSampleRate("3e38"), kMax);
    EXPECT_THROW(deriveSampleRate(""), ConversionError);
}

TEST(Derivation, DutyFractionIsPercentOverHundredInFloat)
{
    EXPECT_EQ(deriveDutyFraction("50"), 0.5f);
    EXPECT_EQ(deriveDutyFraction("30"), 0.3f);
    // Widening to double shows the exact float. A quotient kept in double would be 0.3 and fail
    // here.
    EXPECT_EQ(static_cast<double>(deriveDutyFraction("30")), 0.30000001192092896);
    // The duty uses the lenient reading, in which "12.5%" is 125. The fraction is not limited to
    // 1, so later code has to cope with 1.25 and, as below, with infinity.
    EXPECT_EQ(deriveDutyFraction("12.5%"), 1.25f);
    EXPECT_EQ(deriveDutyFraction("abc"), 0.0f);
    EXPECT_TRUE(std::isinf(deriveDutyFraction("1e300")));
}

struct RangeCase {
    const char* fEdit;
    const char* fInit;
    const char* fFinal;
    std::int32_t sampleRate;
    bool inRange;
};

class FrequencyRange : public testing::TestWithParam<RangeCase> {};

// Each of the three frequencies must lie above 0 and below half the sample rate, with both ends
// excluded, whichever of them the tone will use.
TEST_P(FrequencyRange, IsStrictOnBothSides)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(frequenciesInRange(c.fEdit, c.fInit, c.fFinal, c.sampleRate), c.inRange)
        << c.fEdit << " " << c.fInit << " " << c.fFinal << " at " << c.sampleRate;
}

INSTANTIATE_TEST_SUITE_P(Table, FrequencyRange,
                         testing::Values(RangeCase{"1000", "100", "10000", 44100, true},
                                         RangeCase{"22049", "100", "10000", 44100, true},
                                         RangeCase{"22050", "100", "10000", 44100, false},
                                         RangeCase{"0", "100", "10000", 44100, false},
                                         RangeCase{"-1", "100", "10000", 44100, false},
                                         RangeCase{"0,001", "100", "10000", 44100, true},
                                         RangeCase{"1000", "100", "22050", 44100, false},
                                         RangeCase{"1000", "0", "10000", 44100, false},
                                         RangeCase{"5512.4", "100", "5000", 11025, true},
                                         RangeCase{"5512,5", "100", "5000", 11025, false},
                                         RangeCase{"1000", "100", "10000", 11025, false},
                                         RangeCase{"abc", "100", "10000", 44100, false}));

TEST(Derivation, SamplesPerToneIsClampedTo32Bits)
{
    EXPECT_EQ(deriveSamplesPerTone("3", 44100), 132300);
    EXPECT_EQ(deriveSamplesPerTone("0", 44100), 0);
    EXPECT_EQ(deriveSamplesPerTone("abc", 44100), 0);
    EXPECT_EQ(deriveSamplesPerTone("-1", 44100), -44100);
    // 22369 s times 96000 is 2147424000, which still fits in 32 bits. One second more makes
    // 2147520000, past the maximum of 2147483647, and is clamped instead of wrapping to a negative
    // count.
    EXPECT_EQ(deriveSamplesPerTone("22369", 96000), 2147424000);
    EXPECT_EQ(deriveSamplesPerTone("22370", 96000), kMax);
    EXPECT_EQ(deriveSamplesPerTone("-22370", 96000), kMin);
    EXPECT_EQ(deriveSamplesPerTone("2147483647", 96000), kMax);
}

struct SweepCase {
    const char* name;
    const char* fInit;
    const char* fFinal;
    bool logarithmic;
    double endHertz; // the frequency after SamplesPerTone - 1 updates
    double tolerance;
};

class SweepDerivation : public testing::TestWithParam<SweepCase> {};

// Runs the real per-sample update over the whole tone, so that rounding in the sweep terms builds
// up as it does in playback.
TEST_P(SweepDerivation, EndsNearTheFinalFrequency)
{
    const SweepCase& c = GetParam();
    EngineState state;
    // Both fields must be set before deriveFrequencies, which spreads the sweep over
    // SamplesPerTone at this rate.
    state.SampleRate = 44100;
    state.SamplesPerTone = 132300;
    deriveFrequencies(state, true, "1000", c.fInit, c.fFinal, c.logarithmic);
    // The first sample sounds the initial frequency, so 132300 samples leave 132299 steps to reach
    // the final one.
    for (std::int32_t i = 0; i < state.SamplesPerTone - 1; ++i)
        NextSample(state, std::nullopt, true);
    EXPECT_NEAR(hertz(state.PhaseIncrement, 44100), c.endHertz, c.tolerance);
}

// LogUp stops at 9999.6 because the factor is rounded to float: it falls about 3e-10 short of the
// ideal 100^(1/132299), and over 132299 multiplications that grows to 4e-5, or 0.4 Hz at 10000.
// The linear sweep adds its step and stays much closer, hence the tighter tolerance.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepDerivation,
    testing::Values(SweepCase{"LogUp", "100", "10000", true, 9999.6, 0.05},
                    SweepCase{"LinearUp", "100", "10000", false, 10000.0, 0.001},
                    SweepCase{"LogDown", "10000", "100", true, 100.0, 0.05},
                    SweepCase{"LinearDown", "10000", "100", false, 100.0, 0.001}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Derivation, SweepTermsOf100To10000HzOver3s)
{
    EngineState state;
    state.SampleRate = 44100;
    state.SamplesPerTone = 132300;
    deriveFrequencies(state, true, "1000", "100", "10000", true);
    // The 132299th root of 10000/100, rounded to float. A logarithmic sweep multiplies by it and
    // leaves the addend at 0; a linear one adds and leaves the factor at 1, so the term not in use
    // has no effect.
    EXPECT_EQ(static_cast<double>(state.SweepFactor), 1.0000348091125488);
    EXPECT_EQ(state.SweepAddend, 0.0f);
    EXPECT_EQ(state.InitialFreqRatio, 100.0f / 44100.0f);

    deriveFrequencies(state, true, "1000", "100", "10000", false);
    EXPECT_EQ(state.SweepFactor, 1.0f);
    // 2 pi * 9900 / 44100 is the whole change of the increment, 1.41051 radians; divided by 132299
    // steps it is 1.06615e-05.
    EXPECT_FLOAT_EQ(state.SweepAddend, 1.0661539e-05f);
    // About half a float step at this size, so much tighter than EXPECT_FLOAT_EQ, which accepts
    // four steps.
    EXPECT_NEAR(static_cast<double>(state.SweepAddend), 1.0661539e-05, 5e-13);

    // The constant page clears both sweep terms.
    deriveFrequencies(state, false, "1000", "100", "10000", false);
    EXPECT_EQ(state.SweepFactor, 1.0f);
    EXPECT_EQ(state.SweepAddend, 0.0f);
    // On the constant page the start ratio comes from the first frequency text, 1000, and no
    // longer from the initial 100.
    EXPECT_EQ(state.InitialFreqRatio, 1000.0f / 44100.0f);
}

// With no samples the step count SamplesPerTone - 1 is -1, and the formulas are applied as they
// are: the factor is 100^-1 = 0.01, and the linear step is -9900 Hz, which takes 100 Hz to -9800.
TEST(Derivation, SweepWithoutDurationUsesTheDivisorMinusOne)
{
    EngineState state;
    state.SampleRate = 44100;
    state.SamplesPerTone = 0;
    deriveFrequencies(state, true, "1000", "100", "10000", true);
    EXPECT_NEAR(state.SweepFactor, 0.01f, 1e-6f);
    deriveFrequencies(state, true, "1000", "100", "10000", false);
    EXPECT_NEAR(hertz(state.PhaseIncrement + state.SweepAddend, 44100), -9800.0, 0.01);

    // A single sample has nothing to sweep.
    state.SamplesPerTone = 1;
    deriveFrequencies(state, true, "1000", "100", "10000", true);
    EXPECT_EQ(state.SweepFactor, 1.0f);
    deriveFrequencies(state, true, "1000", "100", "10000", false);
    EXPECT_EQ(state.SweepAddend, 0.0f);
}

// ---- level --------------------------------------------------------------------------

struct LevelCase {
    std::int32_t level;
    float factor;
    std::int32_t peak;
};

class LevelTable : public testing::TestWithParam<LevelCase> {};

// The factor is 10^((level - 100) / 20): level 94 is 6 dB down, 0.5011872, and peaks at 16422 of
// 32767.
TEST_P(LevelTable, OneDecibelPerStep)
{
    const LevelCase& c = GetParam();
    const float factor = levelFactorForLevel(c.level);
    EXPECT_FLOAT_EQ(factor, c.factor) << c.level;
    EXPECT_EQ(std::nearbyint(32767.0L * factor), c.peak) << c.level;
}

// Level 0 is 100 dB down and not a factor of 0. It is silent at 16 bits because its peak, 0.33,
// rounds to 0, as does that of level 1.
INSTANTIATE_TEST_SUITE_P(Table, LevelTable,
                         testing::Values(LevelCase{100, 1.0f, 32767},
                                         LevelCase{94, 0.5011872f, 16422},
                                         LevelCase{80, 0.1f, 3277}, LevelCase{60, 0.01f, 328},
                                         LevelCase{40, 0.001f, 33}, LevelCase{20, 0.0001f, 3},
                                         LevelCase{1, 0.000011220184f, 0},
                                         LevelCase{0, 0.00001f, 0}));

struct TextCase {
    const char* text;
    // For amplitudeTextCorrection nullopt means that the text may stay as it is. amplitudeExitText
    // gives a text in each of its cases, even an unchanged one.
    std::optional<std::string> result;
};

class AmplitudeCorrection : public testing::TestWithParam<TextCase> {};

// Works on the float reading: no number becomes "100", a value above 100 becomes "100" and one
// below 0 becomes "0". Fractions within the limits pass, so "50.5" is left for the exit step to
// cut.
TEST_P(AmplitudeCorrection, LimitsTheText)
{
    EXPECT_EQ(amplitudeTextCorrection(GetParam().text), GetParam().result) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, AmplitudeCorrection,
                         testing::Values(TextCase{"150", "100"}, TextCase{"-3", "0"},
                                         TextCase{"", "100"}, TextCase{"abc", "100"},
                                         TextCase{"1e3", "100"}, TextCase{"-0,5", "0"},
                                         TextCase{"100,5", "100"}, TextCase{"50", std::nullopt},
                                         TextCase{"50.5", std::nullopt},
                                         TextCase{"0", std::nullopt},
                                         TextCase{"100", std::nullopt}));

class AmplitudeExit : public testing::TestWithParam<TextCase> {};

// Works on the lenient integer reading, then limits to 0..100. The two steps treat garbage
// differently: "abc" is "0" here but "100" in amplitudeTextCorrection.
TEST_P(AmplitudeExit, RewritesAsWholeLevel)
{
    EXPECT_EQ(amplitudeExitText(GetParam().text), GetParam().result) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, AmplitudeExit,
                         testing::Values(TextCase{"50.5", "50"}, TextCase{"150", "100"},
                                         TextCase{"-3", "0"}, TextCase{"abc", "0"},
                                         TextCase{"", "0"}, TextCase{"$20", "32"},
                                         TextCase{"75", "75"}));

// levelFactorForText is strict and takes whole numbers, so a text such as 50.5 has to go through
// amplitudeExitText before it gets here.
TEST(Level, TextThatIsNotAWholeNumberIsAnError)
{
    EXPECT_EQ(levelFactorForText("80"), levelFactorForLevel(80));
    try {
        levelFactorForText("50.5");
        ADD_FAILURE() << "accepted 50.5";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'50.5' is not a valid integer value");
    }
}

struct TypedLevelCase {
    const char* typed;
    const char* finalText;
};

class TypedLevel : public testing::TestWithParam<TypedLevelCase> {};

// The results are those of the correction followed by the exit step: "abc" becomes "100" and stays
// so, where the reverse order would give "0". The returned text and the stored factor must match,
// so that the field shows the level that sounds.
TEST_P(TypedLevel, EndsAsTheWindowLeavesIt)
{
    EngineState state;
    EXPECT_EQ(applyAmplitudeText(state, GetParam().typed), GetParam().finalText);
    EXPECT_EQ(state.LevelFactor, levelFactorForText(GetParam().finalText));
}

INSTANTIATE_TEST_SUITE_P(Table, TypedLevel,
                         testing::Values(TypedLevelCase{"50.5", "50"}, TypedLevelCase{"150", "100"},
                                         TypedLevelCase{"-3", "0"}, TypedLevelCase{"", "100"},
                                         TypedLevelCase{"abc", "100"}, TypedLevelCase{"94", "94"}));

// While the user types, only a text that the level field takes as it stands changes the
// level: a whole number in both readings.
struct WholeLevelCase {
    const char* text;
    bool whole;
};

class WholeLevelText : public testing::TestWithParam<WholeLevelCase> {};

TEST_P(WholeLevelText, OnlyWholeNumbersApply)
{
    const auto& c = GetParam();
    EXPECT_EQ(isWholeLevelText(c.text), c.whole) << c.text;
    if (!c.whole)
        return;
    // A whole text is never replaced as no number, and converts without an error.
    const std::optional<std::string> corrected = amplitudeTextCorrection(c.text);
    // A correction is allowed only as a limit, such as "150" to "100". Anything else would mean
    // that isWholeLevelText accepts a text the float reading rejects.
    EXPECT_TRUE(!corrected || IntlStrToFloat(c.text) > 100 || IntlStrToFloat(c.text) < 0);
    EXPECT_NO_THROW(levelFactorForText(corrected.value_or(c.text)));
}

// Each refused text fails at least one reading or is not whole: "$20" is no float, "1e2" no plain
// integer, and 99999999999 does not fit in 32 bits. A leading space or sign is fine, a trailing
// space is not. Values outside 0..100 still count as whole, since limiting them is a separate
// step.
INSTANTIATE_TEST_SUITE_P(Table, WholeLevelText,
                         testing::Values(WholeLevelCase{"", false}, WholeLevelCase{"-", false},
                                         WholeLevelCase{"+", false}, WholeLevelCase{"50.", false},
                                         WholeLevelCase{"50.5", false}, WholeLevelCase{"1e", false},
                                         WholeLevelCase{"1e2", false},
                                         WholeLevelCase{"0x10", false},
                                         WholeLevelCase{"$20", false}, WholeLevelCase{"abc", false},
                                         WholeLevelCase{"50 ", false},
                                         WholeLevelCase{"99999999999", false},
                                         WholeLevelCase{"50", true}, WholeLevelCase{" 50", true},
                                         WholeLevelCase{"+50", true}, WholeLevelCase{"-5", true},
                                         WholeLevelCase{"150", true}, WholeLevelCase{"0", true}));

// ---- frequency texts and PulsedOn ------------------------------------------------------

TEST(FrequencyTexts, NotANumberBecomesTheDefault)
{
    EXPECT_EQ(frequencyTextOnChange("abc", kDefaultFEdit), "1000");
    EXPECT_EQ(frequencyTextOnChange("1.000,5", kDefaultFFinal), "10000");
    // An empty text is left alone while it is being edited, so the user can clear the field and
    // type anew. validFrequencyText, below, does replace it, because a derivation needs a number.
    EXPECT_EQ(frequencyTextOnChange("", kDefaultFInit), std::nullopt);
    EXPECT_EQ(frequencyTextOnChange("1,5", kDefaultFInit), std::nullopt);
    EXPECT_EQ(validFrequencyText("", kDefaultFInit), "100");
    EXPECT_EQ(validFrequencyText("x", kDefaultFFinal), "10000");
    EXPECT_EQ(validFrequencyText("440,5", kDefaultFEdit), "440,5");
}

TEST(FrequencyTexts, PulsesTextFollowsTheCheckMark)
{
    EXPECT_EQ(pulsesTextForPulsedOn(true, "0"), "1");
    EXPECT_EQ(pulsesTextForPulsedOn(true, "5"), "5");
    // The check is on the text and not its value: "00" also means no pulses but is not the exact
    // "0" that gets replaced.
    EXPECT_EQ(pulsesTextForPulsedOn(true, "00"), "00");
    EXPECT_EQ(pulsesTextForPulsedOn(false, "5"), "0");
    EXPECT_EQ(pulsesTextForPulsedOn(false, "0"), "0");
}

// ---- the whole chain -----------------------------------------------------------------

struct PulsedCase {
    bool pulsedOn;
    const char* pulses;
    bool pulsedOnAfter;
    const char* pulsesAfter;
    std::int32_t pulsesPerSecond;
};

class PulsedOnInterplay : public testing::TestWithParam<PulsedCase> {};

// The mark and the text are passed in by reference and may both come back changed. In the end the
// count decides: a positive one sets the mark, any other clears it.
TEST_P(PulsedOnInterplay, KeepsMarkAndTextConsistent)
{
    const PulsedCase& c = GetParam();
    EngineState state;
    SignalTexts texts;
    texts.pulsed = c.pulsedOn;
    texts.pulses = c.pulses;
    EXPECT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    EXPECT_EQ(texts.pulsed, c.pulsedOnAfter);
    EXPECT_EQ(texts.pulses, c.pulsesAfter);
    EXPECT_EQ(state.PulsesPerSecond, c.pulsesPerSecond);
}

// A negative count depends on the mark it starts with. Unmarked, "-3" stays and reaches the state
// as -3; marked, the mark is cleared, which in turn rewrites the text to "0". "7x" keeps its text,
// while the lenient reading takes 7 from it.
INSTANTIATE_TEST_SUITE_P(
    Table, PulsedOnInterplay,
    testing::Values(PulsedCase{false, "-3", false, "-3", -3}, PulsedCase{false, "0", false, "0", 0},
                    PulsedCase{false, "5", true, "5", 5}, PulsedCase{true, "0", false, "0", 0},
                    PulsedCase{true, "-3", false, "0", 0}, PulsedCase{true, "abc", false, "0", 0},
                    PulsedCase{true, "10", true, "10", 10},
                    PulsedCase{false, "7x", true, "7x", 7}));

// The untouched texts must give the same numbers as the direct derivation above: 3 s at 44100 is
// 132300 samples, with the same factor for 100 to 10000 Hz.
TEST(SignalTexts, DerivesTheDefaultSweep)
{
    EngineState state;
    SignalTexts texts;
    ASSERT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    EXPECT_EQ(state.SampleRate, 44100);
    EXPECT_EQ(state.PulsesPerSecond, 0);
    EXPECT_EQ(state.DutyFraction, 0.5f);
    EXPECT_EQ(state.SamplesPerTone, 132300);
    EXPECT_EQ(static_cast<double>(state.SweepFactor), 1.0000348091125488);
    EXPECT_EQ(state.InitialFreqRatio, 100.0f / 44100.0f);
}

// The sweep's texts are repaired even with the sweep off, since the range check reads all three.
// Without that, the empty initial frequency would make a usable constant tone fail.
TEST(SignalTexts, ReplacesFrequencyTextsThatAreNotNumbers)
{
    EngineState state;
    SignalTexts texts;
    texts.frequency = "1.000,5";
    texts.initialFrequency = "";
    texts.finalFrequency = "abc";
    texts.sweep = false;
    ASSERT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    EXPECT_EQ(texts.frequency, "1000");
    EXPECT_EQ(texts.initialFrequency, "100");
    EXPECT_EQ(texts.finalFrequency, "10000");
    EXPECT_EQ(state.InitialFreqRatio, 1000.0f / 44100.0f);
}

TEST(SignalTexts, OutOfRangeKeepsDurationAndFrequencies)
{
    EngineState state;
    SignalTexts texts;
    texts.sweep = false;
    // A first successful run gives the state real values, so that the comparison with the copy
    // shows what the refused run leaves untouched.
    ASSERT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    const EngineState before = state;

    // Constant page, but fFinal is beyond 5512.5 Hz: steps up to 7 apply, the rest not.
    texts.bandwidth = "5512.5";
    texts.frequency = "440";
    texts.duration = "7";
    texts.pulses = "4";
    texts.dutyCycle = "25";
    texts.positiveOffset = true;
    EXPECT_EQ(applySignalTexts(state, texts), DeriveOutcome::FrequencyOutOfRange);
    EXPECT_EQ(state.SampleRate, 11025);
    EXPECT_EQ(state.PulsesPerSecond, 4);
    EXPECT_TRUE(texts.pulsed);
    EXPECT_EQ(state.DutyFraction, 0.25f);
    EXPECT_TRUE(state.OffsetEnabled);
    // Seven seconds at the new rate would be 77175 samples. The range check comes before the
    // duration, so the earlier 132300 stays.
    EXPECT_EQ(state.SamplesPerTone, before.SamplesPerTone);
    EXPECT_EQ(state.InitialFreqRatio, before.InitialFreqRatio);
    EXPECT_EQ(state.PhaseIncrement, before.PhaseIncrement);
    // Being out of range does not make a text invalid: 10000 is a number, so it is not replaced
    // and the user still sees what has to change.
    EXPECT_EQ(texts.finalFrequency, "10000");
}

// Unlike a frequency, the bandwidth has no default to fall back on, so the strict reading's error
// reaches the caller.
TEST(SignalTexts, EmptyBandwidthIsAnError)
{
    EngineState state;
    SignalTexts texts;
    texts.bandwidth = "";
    EXPECT_THROW(applySignalTexts(state, texts), ConversionError);
}
