// The fast fill against the extended-precision reference: the table of tones (short
// runs with frequent loop restarts; test_fastfill_long runs them for 100 million
// samples), unusual states and changes between fills, and the fallback where a cheap
// value sits on a rounding boundary.

#include "generator/engine/engine.h"
#include "tests/engine/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace varnel::engine;

namespace {

constexpr std::int64_t kShortRun = 40000;
constexpr std::int32_t kShortTone = 9973; // samples per tone: several restarts per run
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ToneTable : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneTable, SameBytesAndStateAsReference)
{
    const ToneCase& tone = GetParam();
    EngineState state = startedTone(tone);
    std::int64_t samples = kShortRun;
    if (tone.loop)
        state.SamplesPerTone = std::min(state.SamplesPerTone, kShortTone);
    else
        samples = state.SamplesPerTone + 5000; // the tone ends inside the run
    FillCounters counters;
    EXPECT_TRUE(sameAsReference(state, settingsOf(tone), samples, &counters));
    if (!tone.loop) {
        EXPECT_GE(state.SampleCounter, state.SamplesPerTone);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ToneTable, testing::ValuesIn(kToneCases), toneCaseName);

// The table above holds every wave form at both widths, so that a new wave form fails
// here until its tones are compared too.
TEST(FastFill, ToneTableHasEveryWaveFormAtBothWidths)
{
    for (const WaveForm waveForm : kWaveForms) {
        for (const std::int32_t bits : {16, 8}) {
            EXPECT_TRUE(std::any_of(kToneCases.begin(), kToneCases.end(),
                                    [&](const ToneCase& tone) {
                                        return tone.waveForm == waveForm &&
                                               tone.quantization == bits;
                                    }))
                << waveFormName(waveForm) << ", " << bits << " bits";
        }
    }
}

// A started 1000 Hz tone at 44100 samples/s, for the unusual states below.
EngineState plainTone()
{
    ToneCase tone = kToneCases.front();
    tone.fEdit = "1000";
    return startedTone(tone);
}

struct OddCase {
    const char* name;
    void (*change)(EngineState&, FillSettings&);
};

class OddStates : public testing::TestWithParam<OddCase> {};

TEST_P(OddStates, SameBytesAndStateAsReference)
{
    for (const std::int32_t bits : {16, 8}) {
        for (const WaveForm waveForm : kWaveForms) {
            EngineState state = plainTone();
            FillSettings settings{true, waveForm, false, bits};
            GetParam().change(state, settings);
            EXPECT_TRUE(sameAsReference(state, settings, 3000))
                << bits << " bits, " << waveFormName(waveForm);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddStates,
    testing::Values(
        OddCase{"CounterBeyondToneWithLoop",
                [](EngineState& s, FillSettings&) { s.SampleCounter = s.SamplesPerTone + 5; }},
        OddCase{"NoSamplesPerToneWithLoop",
                [](EngineState& s, FillSettings&) { s.SamplesPerTone = 0; }},
        OddCase{"NegativeSamplesPerToneWithoutLoop",
                [](EngineState& s, FillSettings& f) {
                    s.SamplesPerTone = -5;
                    f.loop = false;
                }},
        OddCase{"ToneEndsAtLargestCounter",
                [](EngineState& s, FillSettings& f) {
                    s.SamplesPerTone = kMax;
                    s.SampleCounter = kMax - 1000;
                    f.loop = false;
                }},
        OddCase{"RestartAtLargestCounter",
                [](EngineState& s, FillSettings&) {
                    s.SamplesPerTone = kMax;
                    s.SampleCounter = kMax - 1000;
                }},
        OddCase{"NegativeCounterPulsed",
                [](EngineState& s, FillSettings&) {
                    s.SampleCounter = -1234;
                    s.PulsesPerSecond = 100;
                    s.DutyFraction = 0.5f;
                }},
        OddCase{"PulseRateAboveSampleRate",
                [](EngineState& s, FillSettings&) {
                    s.PulsesPerSecond = 50000;
                    s.DutyFraction = 0.5f;
                }},
        OddCase{"NegativePulseRateNegativeDuty",
                [](EngineState& s, FillSettings&) {
                    s.PulsesPerSecond = -100;
                    s.DutyFraction = -0.25f;
                }},
        OddCase{"ShortPulses",
                [](EngineState& s, FillSettings&) {
                    s.PulsesPerSecond = 11025;
                    s.DutyFraction = 0.75f;
                }},
        OddCase{"DutyAboveOne",
                [](EngineState& s, FillSettings&) {
                    s.PulsesPerSecond = 10;
                    s.DutyFraction = 1.5f;
                }},
        OddCase{"DutyNaN",
                [](EngineState& s, FillSettings&) {
                    s.PulsesPerSecond = 10;
                    s.DutyFraction = std::numeric_limits<float>::quiet_NaN();
                }},
        OddCase{"NoWaveForm",
                [](EngineState&, FillSettings& f) { f.waveForm = waveFormOfItem(-1); }},
        OddCase{"UnknownWaveFormWithOffset",
                [](EngineState& s, FillSettings& f) {
                    f.waveForm = waveFormOfItem(7);
                    s.OffsetEnabled = true;
                }},
        OddCase{"PhaseNaN", [](EngineState& s, FillSettings&) { s.Phase = kNaN; }},
        OddCase{"PhaseHuge", [](EngineState& s, FillSettings&) { s.Phase = 1e300; }},
        OddCase{"PhaseNegative", [](EngineState& s, FillSettings&) { s.Phase = -7.5; }},
        OddCase{"IncrementNegative",
                [](EngineState& s, FillSettings&) { s.PhaseIncrement = -0.3; }},
        OddCase{"IncrementLargerThanPi",
                [](EngineState& s, FillSettings&) { s.PhaseIncrement = 5.9; }},
        OddCase{"SweepOverflows",
                [](EngineState& s, FillSettings& f) {
                    f.sweepPageActive = true;
                    s.SweepFactor = 3e38f;
                }},
        OddCase{"LevelAboveOne", [](EngineState& s, FillSettings&) { s.LevelFactor = 2.5f; }},
        OddCase{"LevelHuge", [](EngineState& s, FillSettings&) { s.LevelFactor = 1e30f; }},
        OddCase{"LevelNegative", [](EngineState& s, FillSettings&) { s.LevelFactor = -0.7f; }},
        OddCase{"LevelNaN",
                [](EngineState& s, FillSettings&) {
                    s.LevelFactor = std::numeric_limits<float>::quiet_NaN();
                }},
        OddCase{"LevelTiny", [](EngineState& s, FillSettings&) { s.LevelFactor = 1e-30f; }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Changes the window makes between two fills while a tone plays: a re-derivation
// that returns the sweep to its start or shortens the tone below the counter, the
// level, Loop, the wave form, the page and the sample width.
TEST(FastFill, ChangesBetweenFillsAsReference)
{
    ToneCase tone = kToneCases.front();
    tone.sweep = true;
    tone.fInit = "200";
    tone.fFinal = "15000";
    tone.logarithmic = true;
    tone.pulses = "4";
    EngineState state = startedTone(tone);
    FillSettings settings = settingsOf(tone);
    const double initialIncrement = state.PhaseIncrement;

    std::vector<void (*)(EngineState&, FillSettings&, double)> changes = {
        [](EngineState& s, FillSettings&, double initial) { s.PhaseIncrement = initial; },
        [](EngineState& s, FillSettings&, double) { s.SamplesPerTone = s.SampleCounter / 2; },
        [](EngineState& s, FillSettings&, double) { s.SamplesPerTone = 100000; },
        [](EngineState& s, FillSettings&, double) { s.LevelFactor = 0.0223872f; },
        [](EngineState&, FillSettings& f, double) { f.waveForm = WaveForm::Triangle; },
        [](EngineState&, FillSettings& f, double) { f.sweepPageActive = false; },
        [](EngineState&, FillSettings& f, double) { f.quantization = 8; },
        [](EngineState& s, FillSettings&, double) { s.OffsetEnabled = true; },
        [](EngineState&, FillSettings& f, double) { f.waveForm = WaveForm::Square; },
        [](EngineState&, FillSettings& f, double) { f.loop = false; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        ASSERT_TRUE(sameAsReference(state, settings, 20000)) << "before change " << i;
        changes[i](state, settings, initialIncrement);
    }
    EXPECT_TRUE(sameAsReference(state, settings, 20000));
}

// Arbitrary states, a few hundred samples each: what the fuzz driver does with
// arbitrary bytes, here with values near those the program uses.
TEST(FastFill, RandomStatesAsReference)
{
    std::mt19937_64 random(20261216);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto pick = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    for (int i = 0; i < 300; ++i) {
        EngineState state;
        state.SampleRate = std::vector<std::int32_t>{11025, 44100, 48000, 96000}[pick(0, 3)];
        state.PulsesPerSecond = pick(0, 3) == 0 ? pick(-5, 200) : 0;
        state.DutyFraction = static_cast<float>(uniform(-0.1, 1.2));
        state.SamplesPerTone = pick(-2, 3000);
        state.InitialFreqRatio = static_cast<float>(uniform(0.0, 0.5));
        state.Phase = uniform(-0.5, 6.5);
        state.PhaseIncrement = uniform(0.0, 3.2);
        state.SweepFactor = static_cast<float>(uniform(0.999, 1.001));
        state.SweepAddend = static_cast<float>(uniform(-1e-4, 1e-4));
        state.LevelFactor = static_cast<float>(std::pow(10.0, uniform(-5.0, 0.0)));
        state.OffsetEnabled = pick(0, 1) == 1;
        state.SampleCounter = pick(0, 3500);
        state.CurrentSample = pick(-32767, 32767);
        // Every wave form, none, and a number that is no wave form's.
        const FillSettings settings{pick(0, 1) == 1, waveFormOfItem(pick(-1, kWaveFormItems)),
                                    pick(0, 1) == 1, pick(0, 1) == 1 ? 16 : 8};
        ASSERT_TRUE(sameAsReference(state, settings, 700)) << "state " << i;
    }
}

// Samples whose cheap value sits exactly on a rounding boundary, or too close to one
// for its error bound: the fill must take the extended-precision value, and say so.
struct BoundaryCase {
    const char* name;
    WaveForm waveForm;
    double phase; // the phase of the sample
};

class Fallback : public testing::TestWithParam<BoundaryCase> {};

TEST_P(Fallback, TakenOnARoundingBoundary)
{
    const BoundaryCase& c = GetParam();
    EngineState state = plainTone();
    state.Phase = 0.0;
    state.PhaseIncrement = c.phase;
    state.LevelFactor = 1.0f;
    EngineState reference = state;
    const FillSettings settings{true, c.waveForm, false, 16};

    FillCounters counters;
    std::uint8_t fast[2];
    std::uint8_t expected[2];
    fillBuffer(state, fast, 2, settings, &counters);
    fillBufferReference(reference, expected, 2, settings);
    EXPECT_EQ(counters.evaluated, 1);
    EXPECT_EQ(counters.fallbacks, 1);
    EXPECT_EQ(fast[0], expected[0]);
    EXPECT_EQ(fast[1], expected[1]);
    EXPECT_TRUE(sameState(state, reference));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fallback,
    testing::Values(
        // sin(π/6) × 32767 is 16383.5 within 1e-12: either neighbour, as the
        // extended sine decides.
        BoundaryCase{"SineHalfwayBetweenTwoSamples", WaveForm::Sine, 0.52359877559829882},
        // Phase exactly 0: the sine is exactly 0 and the square positive.
        BoundaryCase{"SquareAtAZeroOfTheSine", WaveForm::Square, 0.0},
        // The phase rounded to float is π/4 as a float, whose triangle is exactly
        // 0.5f, so T × 32767 is 16383.5 exactly: the tie goes to the even 16384.
        BoundaryCase{"TriangleOnATie", WaveForm::Triangle,
                     static_cast<double>(static_cast<float>(kPi / 4))}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// 1 + (2^-53 + 2^-105) rounds to 1 + 2^-52 in one step, but to the midpoint 1 + 2^-53
// in 64 bits and from there to the even 1 in 53: the double step cannot prove this
// one and the extended-precision step must take it.
TEST(FastFill, PhaseStepRoundedTwiceAsInExtendedPrecision)
{
    EngineState state = plainTone();
    state.Phase = 1.0;
    state.PhaseIncrement = 0x1.0000000000001p-53;
    EngineState reference = state;
    const FillSettings settings{true, WaveForm::Sine, false, 16};
    FillCounters counters;
    std::uint8_t fast[2];
    std::uint8_t expected[2];
    fillBuffer(state, fast, 2, settings, &counters);
    fillBufferReference(reference, expected, 2, settings);
    EXPECT_EQ(state.Phase, 1.0);
    EXPECT_EQ(counters.extendedSteps, 1);
    EXPECT_TRUE(sameState(state, reference));
    EXPECT_EQ(fast[0], expected[0]);
    EXPECT_EQ(fast[1], expected[1]);
}

TEST(FastFill, TriangleTieGoesToEven)
{
    EngineState state = plainTone();
    state.Phase = 0.0;
    state.PhaseIncrement = static_cast<double>(static_cast<float>(kPi / 4));
    state.LevelFactor = 1.0f;
    ASSERT_EQ(triangle(static_cast<float>(kPi / 4)), 0.5f);
    std::uint8_t bytes[2];
    fillBuffer(state, bytes, 2, FillSettings{true, WaveForm::Triangle, false, 16});
    EXPECT_EQ(static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)), 16384);
}

// Everyday tones need the extended-precision value only rarely; a bound or a check
// that had gone wrong would send many samples there (and still pass the equality).
TEST(FastFill, FallbacksAreRare)
{
    for (const ToneCase& tone : kToneCases) {
        if (std::string(tone.level) == "1")
            continue; // nothing to evaluate at level 1: every sample rounds to 0
        EngineState state = startedTone(tone);
        FillCounters counters;
        std::vector<std::uint8_t> bytes(64536);
        for (int fill = 0; fill < 4; ++fill)
            fillBuffer(state, bytes.data(), 64536, settingsOf(tone), &counters);
        ASSERT_GT(counters.evaluated, 0) << tone.name;
        // The triangle has two float roundings to prove, on a finer grid than the
        // final integer.
        const double limit = tone.waveForm == WaveForm::Triangle ? 0.005 : 0.00001;
        EXPECT_LT(static_cast<double>(counters.fallbacks) / static_cast<double>(counters.evaluated),
                  limit)
            << tone.name;
    }
}

} // namespace
