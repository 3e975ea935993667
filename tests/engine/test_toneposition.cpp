#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"
#include "generator/engine/toneposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace varnel::engine;

namespace {

struct ToneCase {
    std::string name;
    bool sweep;
    bool logarithmic;
    bool loop;
    std::int32_t quantization;
    std::int32_t pulsesPerSecond;
    // Set the increment the tone starts with apart from its initial frequency, as a
    // start after a rejected frequency does: the first pass keeps what the last tone
    // left, a restart returns to the initial frequency.
    double leftoverIncrement;
    std::vector<std::uint64_t> frames; // ascending
};

constexpr std::int32_t kRate = 8000;
constexpr std::int32_t kLength = 3 * kRate;

EngineState startOf(const ToneCase& c)
{
    EngineState state;
    state.SampleRate = kRate;
    state.SamplesPerTone = kLength;
    state.PulsesPerSecond = c.pulsesPerSecond;
    state.DutyFraction = 0.3f;
    deriveFrequencies(state, c.sweep, "1234.5", "100", "3900", c.logarithmic);
    if (c.leftoverIncrement != 0)
        state.PhaseIncrement = c.leftoverIncrement;
    startTone(state);
    return state;
}

FillSettings settingsOf(const ToneCase& c)
{
    return FillSettings{c.loop, WaveForm::Sine, c.sweep, c.quantization};
}

// The reference engine run for `frames` samples: its increment is then the one it
// computes sample `frames` with. Without Loop, a tone that has ended stands at its
// last computed sample.
EngineState filledFor(EngineState state, const FillSettings& settings, std::uint64_t frames)
{
    if (!settings.loop)
        frames = std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(kLength - 1));
    const std::int32_t width = settings.quantization == 16 ? 2 : 1;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(frames) * width);
    fillBufferReference(state, buffer.data(), static_cast<std::int32_t>(buffer.size()), settings);
    return state;
}

class TonePositions : public testing::TestWithParam<ToneCase> {};

TEST_P(TonePositions, FollowTheEngineSampleBySample)
{
    const ToneCase& c = GetParam();
    const EngineState start = startOf(c);
    const FillSettings settings = settingsOf(c);
    TonePosition previous;
    bool havePrevious = false;
    for (const std::uint64_t frame : c.frames) {
        SCOPED_TRACE(frame);
        const EngineState engine = filledFor(start, settings, frame);
        const TonePosition fresh = tonePositionAt(start, settings, frame);
        EXPECT_EQ(fresh.phaseIncrement, engine.PhaseIncrement);
        EXPECT_EQ(frequencyHz(fresh.phaseIncrement, kRate),
                  frequencyHz(engine.PhaseIncrement, kRate));
        if (c.loop) {
            EXPECT_EQ(fresh.sampleCounter, engine.SampleCounter);
            EXPECT_EQ(fresh.pass, static_cast<std::int64_t>(frame / kLength));
        } else {
            EXPECT_EQ(fresh.sampleCounter, std::min<std::uint64_t>(frame, kLength));
            EXPECT_EQ(fresh.pass, 0);
        }
        // Moving on from the last answer gives the same answer.
        const TonePosition onward =
            tonePositionAt(start, settings, frame, havePrevious ? &previous : nullptr);
        EXPECT_EQ(onward.phaseIncrement, fresh.phaseIncrement);
        EXPECT_EQ(onward.sampleCounter, fresh.sampleCounter);
        EXPECT_EQ(onward.pass, fresh.pass);
        previous = onward;
        havePrevious = true;
    }
}

// The same samples, asked from a state part-way through the tone (the state a later
// fill begins with): its counter and increment carry on, its passes count from its own.
TEST_P(TonePositions, FollowTheEngineFromAStatePartWay)
{
    const ToneCase& c = GetParam();
    const EngineState start = startOf(c);
    const FillSettings settings = settingsOf(c);
    const std::uint64_t partWay = c.frames.front() / 2;
    const EngineState state = filledFor(start, settings, partWay);
    for (const std::uint64_t frame : c.frames) {
        SCOPED_TRACE(frame);
        const TonePosition fromStart = tonePositionAt(start, settings, frame);
        const TonePosition fromState = tonePositionAt(state, settings, frame - partWay);
        EXPECT_EQ(fromState.phaseIncrement, fromStart.phaseIncrement);
        EXPECT_EQ(fromState.sampleCounter, fromStart.sampleCounter);
        EXPECT_EQ(fromState.pass, fromStart.pass - static_cast<std::int64_t>(partWay / kLength));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TonePositions,
    testing::Values(
        ToneCase{"Constant", false, false, false, 16, 0, 0, {0, 1, 5000, kLength - 1, kLength + 9}},
        ToneCase{"LogSweep",
                 true,
                 true,
                 false,
                 16,
                 0,
                 0,
                 {0, 1, 2, 4000, 4001, 12345, kLength - 1, kLength, kLength + 500}},
        ToneCase{"LinearSweep", true, false, false, 16, 0, 0, {0, 7, 9000, kLength - 1, kLength}},
        ToneCase{"LogSweepLoopRestart",
                 true,
                 true,
                 true,
                 16,
                 0,
                 0,
                 {kLength - 2, kLength - 1, kLength, kLength + 1, 2 * kLength + 77}},
        ToneCase{"LinearSweepLoopRestart",
                 true,
                 false,
                 true,
                 16,
                 0,
                 0,
                 {100, kLength - 1, kLength, kLength + 3000, 2 * kLength - 1, 2 * kLength}},
        ToneCase{"LeftoverIncrementUntilTheFirstRestart",
                 true,
                 true,
                 true,
                 16,
                 0,
                 0.5,
                 {0, 10, kLength - 1, kLength, kLength + 10}},
        ToneCase{"EightBitPulsedSweepStandsWhileTheGateIsShut",
                 true,
                 true,
                 false,
                 8,
                 7,
                 0,
                 {0, 300, 400, 5000, kLength - 1, kLength + 1}},
        ToneCase{
            "SixteenBitPulsedSweepRunsOn", true, false, true, 16, 7, 0, {300, 400, kLength + 400}}),
    [](const testing::TestParamInfo<ToneCase>& row) { return row.param.name; });

// A looping sweep whose fields change while it plays: the window derives new
// frequencies and a new length into the running state, and the fills go on from there.
TEST(TonePosition, FollowsATonesFieldsChangedWhileItPlays)
{
    struct Change {
        const char* name;
        bool logarithmic;
        const char* initial;
        const char* final;
        std::int32_t length;
    };
    const ToneCase c{"", true, true, true, 16, 0, 0, {}};
    const FillSettings settings = settingsOf(c);
    const EngineState playing = filledFor(startOf(c), settings, 9000);
    for (const Change& change : {Change{"new frequencies", true, "200", "2000", kLength},
                                 Change{"linear from now on", false, "3000", "50", kLength},
                                 Change{"shorter, still ahead", true, "100", "3900", 9500},
                                 Change{"shorter than played", true, "100", "3900", 4000}}) {
        SCOPED_TRACE(change.name);
        EngineState changed = playing;
        changed.SamplesPerTone = change.length;
        deriveFrequencies(changed, true, "1234.5", change.initial, change.final,
                          change.logarithmic);
        for (const std::uint64_t frame : {0, 1, 499, 500, 501, 4000, 4001, 20000}) {
            SCOPED_TRACE(frame);
            EngineState engine = changed;
            std::vector<std::uint8_t> buffer(frame * 2);
            fillBufferReference(engine, buffer.data(), static_cast<std::int32_t>(buffer.size()),
                                settings);
            const TonePosition at = tonePositionAt(changed, settings, frame);
            EXPECT_EQ(at.phaseIncrement, engine.PhaseIncrement);
            EXPECT_EQ(at.sampleCounter, engine.SampleCounter);
        }
    }
}

TEST(TonePosition, BackwardsFromAnEarlierAnswerStartsAgain)
{
    const ToneCase c{"", true, true, true, 16, 0, 0, {}};
    const EngineState start = startOf(c);
    const FillSettings settings = settingsOf(c);
    const TonePosition late = tonePositionAt(start, settings, kLength + 5000);
    const TonePosition early = tonePositionAt(start, settings, 1000, &late);
    EXPECT_EQ(early.phaseIncrement, filledFor(start, settings, 1000).PhaseIncrement);
    EXPECT_EQ(early.pass, 0);
}

TEST(TonePosition, FrequencyOfTheInitialIncrementIsTheEnteredOne)
{
    const ToneCase c{"", true, true, false, 16, 0, 0, {}};
    const EngineState start = startOf(c);
    EXPECT_NEAR(frequencyHz(tonePositionAt(start, settingsOf(c), 0).phaseIncrement, kRate), 100.0,
                1e-3);
    // The sweep's factor is a float, whose rounding the 24000 steps compound: the end
    // lies a few hertz off the entered final frequency, and the engine plays it there.
    EXPECT_NEAR(frequencyHz(tonePositionAt(start, settingsOf(c), kLength).phaseIncrement, kRate),
                3900.0, 3900.0 * 0.002);
}

} // namespace
