/*
 * Checks the synthesis engine against values worked out in advance: sample values, the pulse gate,
 * the end and restart of a tone, and the limits of the counter and the phase. Most tests build an
 * EngineState through startedTone or startedSweep, override single fields after the start, and
 * then pull samples with fill16 or fill8. The state carries phase, sweep and counter from one fill
 * to the next, so the order and the sizes of the fills are part of each test. Small pure functions
 * such as sign and triangle are called directly, partly from tables of cases.
 */
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

using namespace varnel::engine;

namespace {

// The highest value the sample counter can hold; CounterNeverOverflows starts just below it.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A started constant tone (or sweep) as the derivation leaves it.
EngineState startedTone(std::string_view freq, std::int32_t sampleRate = 44100,
                        std::int32_t samplesPerTone = 132300)
{
    EngineState state;
    state.SampleRate = sampleRate;
    state.SamplesPerTone = samplesPerTone;
    // The sample rate has to be in place first, because the derived ratio is frequency over rate:
    // 1000 / 44100 = 0.0226757. One text serves as all three frequencies, so a constant tone has
    // no sweep range.
    deriveFrequencies(state, false, freq, freq, freq, true);
    startTone(state);
    return state;
}

// Same order as in startedTone: rate and length first, then the frequencies, then the start. Tests
// that need another level, gate or phase change the returned state afterwards.
EngineState startedSweep(std::string_view initial, std::string_view final, bool logarithmic,
                         std::int32_t samplesPerTone, std::int32_t sampleRate = 44100)
{
    EngineState state;
    state.SampleRate = sampleRate;
    state.SamplesPerTone = samplesPerTone;
    deriveFrequencies(state, true, "1000", initial, final, logarithmic);
    startTone(state);
    return state;
}

// The decoded samples of one fill, with what fillBuffer returned: true while the tone goes on,
// false once it has ended.
struct Fill16 {
    std::vector<std::int32_t> samples;
    bool more = false;
};

// Takes a count of samples, while fillBuffer wants bytes, hence the doubling. The caller's state
// moves on, so calling again continues the tone.
Fill16 fill16(EngineState& state, std::int32_t count, const FillSettings& settings)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 2);
    Fill16 result;
    result.more = fillBuffer(state, bytes.data(), count * 2, settings);
    // Samples lie low byte first. The cast to 16 bits brings back the sign: bytes 0x01 and 0x80
    // give 0x8001, which reads as -32767.
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        result.samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return result;
}

// One byte per sample, so count is also the size in bytes. The result of fillBuffer is dropped;
// callers look at the bytes or at the state.
std::vector<std::uint8_t> fill8(EngineState& state, std::int32_t count,
                                const FillSettings& settings)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    fillBuffer(state, bytes.data(), count, settings);
    return bytes;
}

// An empty waveForm is a valid setting and stands for no wave form, which gives the zero line. The
// sweep flag must match the way the state was derived.
FillSettings sixteenBit(std::optional<WaveForm> waveForm = WaveForm::Sine, bool loop = false,
                        bool sweep = false)
{
    return FillSettings{loop, waveForm, sweep, 16};
}

} // namespace

TEST(Synthesis, FirstSamplesOf1000HzAt44100)
{
    EngineState state = startedTone("1000");
    EXPECT_EQ(state.InitialFreqRatio, 0.022675737738609314f);
    EXPECT_DOUBLE_EQ(static_cast<double>(state.InitialFreqRatio), 0.022675737738609314);
    // Extended-precision 2π puts the increment within one unit in the last place of
    // 0.14247586218868769.
    const double expected = 0.14247586218868769;
    const double ulp = std::nextafter(expected, 1.0) - expected;
    // One unit of tolerance is allowed here because the increment is a product rounded to double;
    // the samples below are still compared exactly.
    EXPECT_LE(std::fabs(state.PhaseIncrement - expected), ulp);

    const Fill16 fill = fill16(state, 4, sixteenBit());
    // The phase advances before the sample is taken, so the first value is not 0 but 32767 *
    // sin(0.142476) = 4652.7, rounded to 4653.
    EXPECT_EQ(fill.samples, (std::vector<std::int32_t>{4653, 9211, 13583, 17679}));
    EXPECT_TRUE(fill.more);
    EXPECT_EQ(state.SampleCounter, 4);
    EXPECT_EQ(state.CurrentSample, 17679);
}

struct WaveCase {
    const char* name;
    std::int32_t waveForm; // the wave form's number, as the list or a file gives it
    float levelFactor;
    bool offset;
    std::set<std::int32_t> values; // every sample is one of these, and each occurs
};

class WaveValues : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveValues, TakeOnlyTheseValues)
{
    const WaveCase& c = GetParam();
    EngineState state = startedTone("1000");
    state.LevelFactor = c.levelFactor;
    state.OffsetEnabled = c.offset;
    // 4410 samples at 44100 per second are 100 periods of 1000 Hz, enough for both halves of a
    // square to occur. Comparing sets fails on an unexpected value as well as on a missing one.
    const Fill16 fill = fill16(state, 4410, sixteenBit(waveFormOfItem(c.waveForm)));
    const std::set<std::int32_t> seen(fill.samples.begin(), fill.samples.end());
    EXPECT_EQ(seen, c.values);
}

// Level 94 scales by about 0.501, so 32767 becomes 16422. With offset the zero line moves to 16384
// and the low side of a full square to 1. The numbers -1 and kWaveFormItems lie just outside the
// list at either end and must both give the zero line.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveValues,
    testing::Values(WaveCase{"SquareFullScale", 1, 1.0f, false, {-32767, 32767}},
                    WaveCase{"SquareWithOffset", 1, 1.0f, true, {1, 32767}},
                    WaveCase{"SquareHalfLevel", 1, levelFactorForLevel(94), false, {-16422, 16422}},
                    WaveCase{"SineLevel0", 0, levelFactorForLevel(0), false, {0}},
                    WaveCase{"SineLevel0Offset", 0, levelFactorForLevel(0), true, {16384}},
                    WaveCase{"SquareLevel0", 1, levelFactorForLevel(0), false, {0}},
                    WaveCase{"TriangleLevel0", 2, levelFactorForLevel(0), false, {0}},
                    WaveCase{"NoWaveForm", -1, 1.0f, false, {0}},
                    WaveCase{"NoWaveFormOffset", -1, 1.0f, true, {16384}},
                    WaveCase{"UnknownWaveForm", kWaveFormItems, 1.0f, false, {0}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Synthesis, SineAndTrianglePeaksAtFullScale)
{
    // 11025 Hz at 44100 puts samples on the quarter periods of both waves.
    for (const WaveForm waveForm : {WaveForm::Sine, WaveForm::Triangle}) {
        EngineState state = startedTone("11025", 44100);
        const Fill16 fill = fill16(state, 8, sixteenBit(waveForm));
        // Each step is a quarter period and is taken before the sample, so index 0 is the positive
        // peak and index 2 the negative one. The samples between them lie at the zero crossings
        // and are not compared.
        EXPECT_EQ(fill.samples[0], 32767) << waveFormName(waveForm);
        EXPECT_EQ(fill.samples[2], -32767) << waveFormName(waveForm);
    }
}

struct MappingCase {
    std::int32_t input;
    std::int32_t output;
};

class PositiveOffsetMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(PositiveOffsetMapping, HalvesAndShifts)
{
    EXPECT_EQ(positiveOffset(GetParam().input), GetParam().output) << GetParam().input;
}

// The half is cut toward zero before 16384 is added: -3 gives -1 and so 16383, while -1 gives 0
// and so 16384. Full scale ends up in 1 to 32767.
INSTANTIATE_TEST_SUITE_P(Table, PositiveOffsetMapping,
                         testing::Values(MappingCase{-32767, 1}, MappingCase{-3, 16383},
                                         MappingCase{-1, 16384}, MappingCase{0, 16384},
                                         MappingCase{32767, 32767}));

class EightBitConversion : public testing::TestWithParam<MappingCase> {};

TEST_P(EightBitConversion, TruncatesTowardZero)
{
    EXPECT_EQ(eightBitByte(GetParam().input), GetParam().output) << GetParam().input;
}

// The input is divided by 256, cut toward zero, and 128 is added. So -255 to 255 all become 128,
// and -256 is the first value to give 127.
INSTANTIATE_TEST_SUITE_P(Table, EightBitConversion,
                         testing::Values(MappingCase{-32767, 1}, MappingCase{-256, 127},
                                         MappingCase{-255, 128}, MappingCase{-1, 128},
                                         MappingCase{255, 128}, MappingCase{256, 129},
                                         MappingCase{16384, 192}, MappingCase{32767, 255}));

TEST(Synthesis, SignIsPositiveAtZero)
{
    EXPECT_EQ(sign(-1e-300), -1);
    EXPECT_EQ(sign(-2.0), -1);
    EXPECT_EQ(sign(0.0), 1);
    // Negative zero compares equal to zero, so it counts as positive too; the result is 1 or -1
    // and not 0.
    EXPECT_EQ(sign(-0.0), 1);
    EXPECT_EQ(sign(1e-300), 1);
}

TEST(Synthesis, TriangleIsArcsineOfSine)
{
    const auto pi = static_cast<float>(kPi);
    EXPECT_EQ(triangle(0.0f), 0.0f);
    EXPECT_EQ(triangle(pi / 2), 1.0f);
    EXPECT_EQ(triangle(-pi / 2), -1.0f);
    // The value is arcsin(sin x) * 2 / π. Both π/6 and 5π/6 have the arcsine π/6, which gives 1/3
    // on the rising and on the falling side.
    EXPECT_NEAR(triangle(pi / 6), 1.0f / 3, 1e-6f);
    EXPECT_NEAR(triangle(5 * pi / 6), 1.0f / 3, 1e-6f);
    EXPECT_NEAR(triangle(pi / 4), 0.5f, 1e-6f);
    EXPECT_NEAR(triangle(7 * pi / 4), -0.5f, 1e-6f);
}

struct GateCase {
    const char* name;
    std::int32_t sampleRate;
    std::int32_t pulsesPerSecond;
    float duty;
    std::int32_t span;      // counter values looked at: 0 .. span - 1
    std::int32_t openCount; // how many of them open the gate, all at the start
};

class PulseGate : public testing::TestWithParam<GateCase> {};

TEST_P(PulseGate, OpensForTheDutyPartOfEachPeriod)
{
    const GateCase& c = GetParam();
    EngineState state;
    state.SampleRate = c.sampleRate;
    state.PulsesPerSecond = c.pulsesPerSecond;
    state.DutyFraction = c.duty;
    // The gate must be open for exactly the first openCount counters, with no gap and no late
    // opening.
    for (std::int32_t counter = 0; counter < c.span; ++counter)
        ASSERT_EQ(gateOpen(state, counter), counter < c.openCount) << "counter " << counter;
    // The pattern starts again with the next period.
    if (c.openCount > 0 && c.openCount < c.span) {
        EXPECT_TRUE(gateOpen(state, c.span));
    }
}

// At 10 pulses per second a period is 4410 samples, so half duty opens counters 0 to 2204. The
// thirty percent case has 1324 rather than 1323, because 0.3f is slightly above 0.3 and counter
// 1323 still falls below it. In the last case the rate divided by the pulse rate would be
// 2147483648, one more than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Table, PulseGate,
    testing::Values(GateCase{"Half", 44100, 10, 0.5f, 4410, 2205},
                    GateCase{"ThirtyPercent", 44100, 10, 0.3f, 4410, 1324},
                    GateCase{"DutyZero", 44100, 10, 0.0f, 4410, 0},
                    GateCase{"DutyOne", 44100, 10, 1.0f, 4410, 4410},
                    GateCase{"DutyAboveOne", 44100, 10, 1.5f, 4410, 4410},
                    GateCase{"Continuous", 44100, 0, 0.0f, 100, 100},
                    GateCase{"NegativeRate", 44100, -10, 0.5f, 4410, 0},
                    // A rate above the sample rate has no whole period: the gate
                    // follows the duty alone.
                    GateCase{"RateAboveSampleRate", 44100, 50000, 0.5f, 100, 100},
                    GateCase{"RateAboveSampleRateDutyZero", 44100, 50000, 0.0f, 100, 0},
                    GateCase{"NegativeRateBelowSampleRate", 44100, -50000, 0.5f, 100, 0},
                    GateCase{"ExtremeValues", std::numeric_limits<std::int32_t>::min(), -1, 0.5f,
                             10, 10}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Synthesis, PulsedSixteenBitClosedGateIsTheZeroLine)
{
    for (const bool offset : {false, true}) {
        EngineState state = startedTone("1000");
        state.PulsesPerSecond = 10;
        state.DutyFraction = 0.5f;
        state.OffsetEnabled = offset;
        const std::int32_t zero = offset ? 16384 : 0;
        // Two whole pulse periods. A square is used because its open samples never equal the zero
        // line, with or without offset; a sine could touch it and look closed.
        const Fill16 fill = fill16(state, 8820, sixteenBit(WaveForm::Square));
        for (std::size_t i = 0; i < fill.samples.size(); ++i) {
            const bool open = i % 4410 < 2205;
            ASSERT_EQ(fill.samples[i] != zero, open) << "sample " << i << " offset " << offset;
        }
    }
}

TEST(Synthesis, PulsedEightBitHoldsTheLastOpenSampleAndStopsTheOscillator)
{
    EngineState state = startedTone("1000");
    state.PulsesPerSecond = 10;
    state.DutyFraction = 0.5f;
    const FillSettings settings{false, WaveForm::Sine, false, 8};
    // The two fills split one period of 4410 exactly where the gate closes, so the phase saved
    // between them is that of the last open sample.
    const std::vector<std::uint8_t> open = fill8(state, 2205, settings);
    const double phase = state.Phase;
    const std::vector<std::uint8_t> closed = fill8(state, 2205, settings);
    for (const std::uint8_t byte : closed)
        ASSERT_EQ(byte, open.back());
    EXPECT_EQ(state.Phase, phase);

    // The next open part continues from where the oscillator stood.
    EngineState expected = state;
    // The step is taken on a copy, so the fill below still starts from the held phase. The counter
    // is now 4410, the start of the next period, and the gate is open again.
    const std::int32_t next = NextSample(expected, WaveForm::Sine, false);
    EXPECT_EQ(fill8(state, 1, settings).front(), eightBitByte(next));
}

TEST(Synthesis, NegativePulseRateIsSilent)
{
    EngineState state = startedTone("1000");
    state.PulsesPerSecond = -10;
    state.DutyFraction = 0.5f;
    // 5000 samples cover more than one period of 4410, and any open sample of a square would show
    // up as nonzero.
    const Fill16 fill = fill16(state, 5000, sixteenBit(WaveForm::Square));
    EXPECT_EQ(std::set<std::int32_t>(fill.samples.begin(), fill.samples.end()),
              std::set<std::int32_t>{0});
}

TEST(Synthesis, ToneEndsInThe33rdFillOf4096Samples)
{
    const FillSettings settings = sixteenBit(WaveForm::Sine, false, true);
    EngineState whole = startedSweep("100", "10000", true, 132300);
    // One fill of exactly the tone's length gives the values to compare with. It already returns
    // false, since the end is reported by the fill that writes the last sample.
    const Fill16 reference = fill16(whole, 132300, settings);
    EXPECT_FALSE(reference.more);

    EngineState state = startedSweep("100", "10000", true, 132300);
    for (int fill = 1; fill <= 32; ++fill)
        ASSERT_TRUE(fill16(state, 4096, settings).more) << "fill " << fill;
    const Fill16 last = fill16(state, 4096, settings);
    EXPECT_FALSE(last.more);
    // 32 fills make 131072 samples, which leaves 132300 - 131072 = 1228 for the 33rd; the rest of
    // that buffer repeats the last sample.
    for (std::size_t i = 0; i < 1228; ++i)
        ASSERT_EQ(last.samples[i], reference.samples[131072 + i]) << "sample " << 131072 + i;
    for (std::size_t i = 1228; i < 4096; ++i)
        ASSERT_EQ(last.samples[i], reference.samples[132299]) << "held sample " << i;

    // Later fills hold the last sample and compute nothing.
    const double phase = state.Phase;
    const Fill16 after = fill16(state, 4096, settings);
    EXPECT_FALSE(after.more);
    EXPECT_EQ(std::set<std::int32_t>(after.samples.begin(), after.samples.end()),
              std::set<std::int32_t>{reference.samples[132299]});
    EXPECT_EQ(state.Phase, phase);
}

TEST(Synthesis, LoopRestartsCounterAndSweepButNotPhase)
{
    const FillSettings settings = sixteenBit(WaveForm::Sine, true, true);
    EngineState state = startedSweep("100", "10000", true, 1000);
    const double initialIncrement = state.PhaseIncrement;

    std::vector<double> firstPass;
    // Single-sample fills make the increment visible after each step. The loop stops one short of
    // 1000, so that the restart falls in the separate fill below.
    for (int i = 0; i < 999; ++i) {
        ASSERT_TRUE(fill16(state, 1, settings).more);
        firstPass.push_back(state.PhaseIncrement);
    }
    EXPECT_EQ(state.SampleCounter, 999);
    EXPECT_GT(state.PhaseIncrement, initialIncrement);
    fill16(state, 1, settings);
    EXPECT_EQ(state.SampleCounter, 0);
    EXPECT_EQ(state.PhaseIncrement, initialIncrement);
    EXPECT_NE(state.Phase, 0.0);

    // The next pass sweeps exactly as the first, continuing the phase.
    const double phase = state.Phase;
    for (std::size_t i = 0; i < firstPass.size(); ++i) {
        fill16(state, 1, settings);
        // Exact equality is right here: the restart puts back the very same starting increment, so
        // the same steps round in the same way.
        ASSERT_EQ(state.PhaseIncrement, firstPass[i]) << "sample " << i;
    }
    EXPECT_NE(state.Phase, phase);
}

class ToneWithoutSamples : public testing::TestWithParam<std::int32_t> {};

TEST_P(ToneWithoutSamples, EndsAtOnceWithoutLoop)
{
    EngineState state = startedTone("1000", 44100, GetParam());
    // Set after the start so that it survives as the held value. A tone of zero or negative length
    // must repeat it without computing a sample.
    state.CurrentSample = 1234;
    for (int fill = 0; fill < 3; ++fill) {
        const Fill16 result = fill16(state, 64, sixteenBit());
        EXPECT_FALSE(result.more);
        EXPECT_EQ(std::set<std::int32_t>(result.samples.begin(), result.samples.end()),
                  std::set<std::int32_t>{1234});
    }
    EXPECT_EQ(state.Phase, 0.0);
}

TEST_P(ToneWithoutSamples, RestartsAfterEverySampleWithLoop)
{
    EngineState state = startedSweep("100", "10000", true, GetParam());
    state.PulsesPerSecond = 10;
    state.DutyFraction = 0.5f;
    const double initialIncrement = state.PhaseIncrement;
    const FillSettings settings = sixteenBit(WaveForm::Square, true, true);
    // The counter returns to 0 after each sample, where the gate is open. A counter that ran on
    // would close the gate after 2205 samples, well within these 5000.
    for (int i = 0; i < 5000; ++i) {
        const Fill16 result = fill16(state, 1, settings);
        ASSERT_TRUE(result.more);
        ASSERT_NE(result.samples[0], 0) << "the gate stays open";
        ASSERT_EQ(state.PhaseIncrement, initialIncrement) << "the sweep stays put";
        ASSERT_EQ(state.SampleCounter, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ToneWithoutSamples, testing::Values(0, -5));

TEST(Synthesis, CounterNeverOverflows)
{
    EngineState state = startedTone("1000", 44100, kMax);
    state.SampleCounter = kMax - 2;
    // Two samples are left before the end. The other eight are held ones and must not move the
    // counter past its maximum.
    EXPECT_FALSE(fill16(state, 10, sixteenBit()).more);
    EXPECT_EQ(state.SampleCounter, kMax);
    EXPECT_EQ(fill8(state, 10, FillSettings{false, WaveForm::Sine, false, 8}).size(), 10u);
    EXPECT_EQ(state.SampleCounter, kMax);

    state.SampleCounter = kMax - 2;
    EXPECT_TRUE(fill16(state, 3, sixteenBit(WaveForm::Sine, true)).more);
    // The second sample reaches the end and sets the counter back to 0, so the third leaves it at
    // 1.
    EXPECT_EQ(state.SampleCounter, 1);
}

TEST(Synthesis, FillWritesOnlyWholeSamplesInsideTheBuffer)
{
    EngineState state = startedTone("1000");
    std::vector<std::uint8_t> bytes(8, 0xAA);
    fillBuffer(state, bytes.data(), 0, sixteenBit());
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(8, 0xAA));
    EXPECT_EQ(state.SampleCounter, 0);

    // Five bytes hold two samples and a spare byte. The spare one is set to 0, and the 0xAA after
    // it shows that nothing is written past the given size.
    fillBuffer(state, bytes.data(), 5, sixteenBit());
    EXPECT_EQ(state.SampleCounter, 2);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 0xAA);
    EXPECT_EQ(static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8)), 9211);
}

TEST(Synthesis, PhaseWrapsOnceAboveTwoPi)
{
    EngineState state = startedTone("1000");
    state.Phase = 6.2;
    state.PhaseIncrement = 0.1;
    NextSample(state, WaveForm::Sine, false);
    // 6.2 + 0.1 = 6.3 lies above 2π, so one turn is taken off and about 0.0168 remains.
    EXPECT_NEAR(state.Phase, 6.3 - 2 * 3.14159265358979323846, 1e-12);

    // The compare is against the extended 2π: the double nearest 2π lies below it and
    // stays, the next double above wraps.
    const double below = static_cast<double>(kTwoPi);
    // This holds only where long double is more precise than double; the two cases below depend on
    // that difference.
    ASSERT_LT(static_cast<long double>(below), kTwoPi);
    state.Phase = 0.0;
    state.PhaseIncrement = below;
    NextSample(state, WaveForm::Sine, false);
    EXPECT_EQ(state.Phase, below);
    state.Phase = 0.0;
    state.PhaseIncrement = std::nextafter(below, 7.0);
    NextSample(state, WaveForm::Sine, false);
    EXPECT_GT(state.Phase, 0.0);
    // Doubles near 2π are about 8.9e-16 apart, and the nearest one lies about 2.4e-16 below 2π.
    // The next one up therefore leaves about 6.4e-16 after the wrap.
    EXPECT_LT(state.Phase, 1e-15);
}
