/*
 * Checks the tone shaper's output against the engine's own samples, which serve as the reference.
 * Each test renders one tone twice from separately derived states: once straight through
 * fillBuffer in a single call, once through a ToneShaper that pulls from the engine by a callback
 * in fills of 1000 samples. Both byte streams are turned into signed numbers, so 8 and 16 bits
 * share the same comparisons. One parameterised test covers the ramps at the two ends of a mono
 * tone, the other what the two channels carry without a ramp.
 */
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"
#include "generator/engine/shaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace varnel::engine;

namespace {

constexpr double kPiHere = 3.14159265358979323846;

// One second at 44100 samples per second of a 1000 Hz tone.
struct Tone {
    std::int32_t bits = 16;
    bool offset = false;
    WaveForm waveForm = WaveForm::Sine;
};

// The level factor is overwritten after the texts are applied and before startTone, so the level
// does not depend on what the derivation left there. The outcome is checked with EXPECT because
// gtest's ASSERT macros return without a value, which does not compile in a function that returns
// a state.
EngineState derive(const Tone& tone)
{
    EngineState state;
    SignalTexts texts;
    texts.sweep = false;
    texts.duration = "1";
    texts.positiveOffset = tone.offset;
    EXPECT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    state.LevelFactor = 1.0f;
    startTone(state);
    return state;
}

// The samples as numbers in the steps of their width (bytes less 128 for 8 bits).
std::vector<std::int32_t> values(const std::vector<std::uint8_t>& bytes, std::int32_t bits)
{
    std::vector<std::int32_t> result;
    if (bits == 16) {
        // The low byte comes first, and the cast brings back the sign: the bytes 0x00 0x80 join to
        // 32768 and become -32768. Testing i + 1 keeps an odd last byte from being read as half a
        // pair.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            result.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    } else {
        for (const std::uint8_t byte : bytes)
            result.push_back(byte - 128);
    }
    return result;
}

// One fill covers the whole tone, so no chunk border can affect the reference: 44100 samples take
// 88200 bytes at 16 bits and 44100 at 8.
std::vector<std::uint8_t> plainTone(const Tone& tone)
{
    EngineState state = derive(tone);
    const std::int32_t width = tone.bits == 16 ? 2 : 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.SamplesPerTone * width));
    fillBuffer(state, bytes.data(), static_cast<std::int32_t>(bytes.size()),
               {false, tone.waveForm, false, tone.bits});
    return bytes;
}

// The tone through a shaper in fills of `chunk` samples, as the output and the renderer
// drive it.
std::vector<std::uint8_t> shapedTone(const Tone& tone, const ShapeSettings& shape,
                                     std::int32_t chunk)
{
    EngineState state = derive(tone);
    ToneShaper shaper(shape);
    shaper.start();
    // The two false values are loop and sweep, as in plainTone, so both renderings ask the engine
    // for the same signal.
    const FillSettings settings{false, tone.waveForm, false, tone.bits};
    std::vector<std::uint8_t> result;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk * shaper.frameBytes()));
    std::int64_t produced = 0;
    for (bool more = true; more && produced < state.SamplesPerTone;) {
        // The last fill holds only what is left of the tone, as the renderer's does.
        auto size = static_cast<std::int32_t>(
            std::min<std::int64_t>(chunk, state.SamplesPerTone - produced) * shaper.frameBytes());
        // The callback works on the captured state, while the count of samples left is evaluated
        // before the call and so stands as it was before this fill.
        more = shaper.fill(buffer.data(), size, state.SamplesPerTone - state.SampleCounter,
                           [&](std::uint8_t* bytes, std::int32_t n) {
                               return fillBuffer(state, bytes, n, settings);
                           });
        result.insert(result.end(), buffer.begin(), buffer.begin() + size);
        // Progress is counted in frames, not bytes: with two 16-bit channels a full fill of 4000
        // bytes adds 1000.
        produced += size / shaper.frameBytes();
    }
    return result;
}

// The raised cosine, written as the squared sine it equals.
double envelope(std::int64_t samplesFromEdge, std::int64_t ramp)
{
    // Also catches a ramp of 0, which would divide by zero below. In a ramp of 441, sample 0 gives
    // 0, sample 147 gives sin(30°) squared = 0.25, and sample 441 reaches 1.
    if (samplesFromEdge >= ramp)
        return 1.0;
    const double s = std::sin(kPiHere * static_cast<double>(samplesFromEdge) /
                              (2.0 * static_cast<double>(ramp)));
    return s * s;
}

struct RampCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    Tone tone;
};

class RampedTone : public testing::TestWithParam<RampCase> {};

TEST_P(RampedTone, EqualsThePlainToneTimesTheEnvelopeAtBothEnds)
{
    const Tone tone = GetParam().tone;
    const std::int32_t ramp = rampSamples(10, 44100);
    ASSERT_EQ(ramp, 441);
    const auto plain = values(plainTone(tone), tone.bits);
    const auto ramped = values(
        shapedTone(tone, {ramp, OutputChannels::Mono, tone.bits, tone.offset}, 1000), tone.bits);
    // Checked first because the loops below index ramped by plain's length.
    ASSERT_EQ(ramped.size(), plain.size());
    // The line the signal swings about, in the steps of the width.
    const double mid = tone.offset ? (tone.bits == 16 ? 16384 : 64) : 0;
    const auto last = static_cast<std::int64_t>(plain.size()) - 1;
    for (std::int64_t i = 0; i <= last; ++i) {
        // With 44100 samples the two ramps of 441 do not overlap, so at least one factor is 1 at
        // each sample.
        const double gain = envelope(i, ramp) * envelope(last - i, ramp);
        const double expected = mid + (plain[static_cast<std::size_t>(i)] - mid) * gain;
        // The expected value starts from samples already rounded to the width, hence the tolerance
        // of one step. With the 16-bit offset, a plain 32767 at sample 147 gives 16384 + 16383 *
        // 0.25 = 20479.75.
        ASSERT_NEAR(ramped[static_cast<std::size_t>(i)], expected, 1.0) << "sample " << i;
    }
    // No step at either end: the first and the last sample lie on the mid line.
    EXPECT_EQ(ramped.front(), mid);
    EXPECT_EQ(ramped.back(), mid);
    // Between the ramps the tone is untouched.
    for (std::int64_t i = ramp; i <= last - ramp; ++i)
        ASSERT_EQ(ramped[static_cast<std::size_t>(i)], plain[static_cast<std::size_t>(i)]);
}

INSTANTIATE_TEST_SUITE_P(Widths, RampedTone,
                         testing::Values(RampCase{"Sine16", {16, false, WaveForm::Sine}},
                                         RampCase{"Square8", {8, false, WaveForm::Square}},
                                         RampCase{"Square16Offset", {16, true, WaveForm::Square}},
                                         RampCase{"Sine8Offset", {8, true, WaveForm::Sine}}),
                         [](const testing::TestParamInfo<RampCase>& p) {
                             return std::string(p.param.name);
                         });

struct ChannelCase {
    const char* name;
    OutputChannels channels;
    std::int32_t bits;
};

class Channels : public testing::TestWithParam<ChannelCase> {};

TEST_P(Channels, CarryTheToneOnTheChosenSideAndTheFormatZeroOnTheOther)
{
    const ChannelCase c = GetParam();
    const Tone tone{c.bits, false, WaveForm::Square}; // a square reaches -32768 and +32767
    const auto plain = values(plainTone(tone), c.bits);
    const auto frames = values(shapedTone(tone, {0, c.channels, c.bits, false}, 1000), c.bits);
    // Each sample becomes a left and a right number, so sample 3 is found at indices 6 and 7.
    ASSERT_EQ(frames.size(), 2 * plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::int32_t v = plain[i];
        // Negated before the conversion: -32768 becomes +32767, and the 8-bit byte is
        // that of the negated 16-bit value.
        const std::int32_t negated = c.bits == 16 ? std::min(-v, 32767) : std::min(-v, 127);
        // Both is the case no branch below changes. A silent side is 0 at either width because
        // values() has already taken 128 off the 8-bit bytes.
        std::int32_t left = v;
        std::int32_t right = v;
        if (c.channels == OutputChannels::Left)
            right = 0;
        if (c.channels == OutputChannels::Right)
            left = 0;
        if (c.channels == OutputChannels::Inverted)
            right = negated;
        ASSERT_EQ(frames[2 * i], left) << "frame " << i;
        ASSERT_EQ(frames[2 * i + 1], right) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, Channels,
                         testing::Values(ChannelCase{"Both16", OutputChannels::Both, 16},
                                         ChannelCase{"Left16", OutputChannels::Left, 16},
                                         ChannelCase{"Right16", OutputChannels::Right, 16},
                                         ChannelCase{"Inverted16", OutputChannels::Inverted, 16},
                                         ChannelCase{"Left8", OutputChannels::Left, 8},
                                         ChannelCase{"Right8", OutputChannels::Right, 8},
                                         ChannelCase{"Inverted8", OutputChannels::Inverted, 8}),
                         [](const testing::TestParamInfo<ChannelCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
