#include "engine.h"

#include "rounding.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t kCounterMax = std::numeric_limits<std::int32_t>::max();

// The pulse period: SampleRate div PulsesPerSecond, truncating. Taken in 64 bits so
// that no pair of 32-bit values overflows; a period of 0 becomes 1 (-1 for a negative
// rate) so that the remainder is always defined.
std::int64_t pulsePeriod(const EngineState& state)
{
    const std::int64_t period = static_cast<std::int64_t>(state.SampleRate) / state.PulsesPerSecond;
    if (period != 0)
        return period;
    return state.PulsesPerSecond > 0 ? 1 : -1;
}

// The counter moves on after each written sample. Once it has reached the largest
// 32-bit value the tone has ended for any SamplesPerTone, so it simply stays there.
void advanceCounter(EngineState& state)
{
    if (state.SampleCounter < kCounterMax)
        ++state.SampleCounter;
}

// After each sample: with Loop on, the tone starts again once the counter reaches the
// tone's length. The phase runs on (no jump in the wave); the increment returns to
// the initial frequency, so a sweep starts its next pass.
void loopRestart(EngineState& state, bool loop)
{
    if (loop && state.SampleCounter >= state.SamplesPerTone) {
        state.SampleCounter = 0;
        state.PhaseIncrement =
            roundToDouble(static_cast<long double>(state.InitialFreqRatio) * 2 * kPi);
    }
}

bool toneRunning(const EngineState& state, bool loop)
{
    return state.SampleCounter < state.SamplesPerTone || loop;
}

} // namespace

std::int32_t sign(double x)
{
    return x < 0 ? -1 : 1;
}

float triangle(float x)
{
    const float a = roundToFloat(std::sin(static_cast<long double>(x)));
    if (std::fabs(a) == 1.0f)
        return a;
    const long double wide = a;
    return roundToFloat(std::atan(wide / std::sqrt(1 - wide * wide)) * 2 / kPi);
}

std::int32_t PositiveOffset(std::int32_t value)
{
    return value / 2 + 16384;
}

std::uint8_t EightBitByte(std::int32_t sample)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(sample / 256 + 128) & 0xFFu);
}

bool GateOpen(const EngineState& state, std::int32_t sampleCounter)
{
    if (state.PulsesPerSecond == 0)
        return true;
    const std::int64_t period = pulsePeriod(state);
    const std::int64_t r = sampleCounter % period;
    return static_cast<long double>(period) * state.DutyFraction > static_cast<long double>(r);
}

std::int32_t NextSample(EngineState& state, std::int32_t waveForm, bool sweepPageActive)
{
    state.Phase = roundToDouble(static_cast<long double>(state.Phase) + state.PhaseIncrement);
    if (sweepPageActive) {
        state.PhaseIncrement = roundToDouble(
            static_cast<long double>(state.PhaseIncrement) * state.SweepFactor + state.SweepAddend);
    }
    // One subtraction, not a modulo; a phase of exactly 2π stays.
    if (static_cast<long double>(state.Phase) > kTwoPi)
        state.Phase = roundToDouble(static_cast<long double>(state.Phase) - kTwoPi);

    std::int32_t value = 0;
    if (GateOpen(state, state.SampleCounter)) {
        const long double scale = 32767.0L * state.LevelFactor;
        const long double phase = state.Phase;
        switch (waveForm) {
        case 0:
            value = roundToInt32(std::sin(phase) * scale);
            break;
        case 1:
            // The sine is rounded to 64 bits before its sign is taken, so the square
            // is positive wherever that rounded sine is 0.
            value = roundToInt32(sign(roundToDouble(std::sin(phase))) * scale);
            break;
        case 2:
            value = roundToInt32(triangle(roundToFloat(phase)) * scale);
            break;
        default:
            break;
        }
    }
    if (state.OffsetEnabled)
        value = PositiveOffset(value);
    return value;
}

bool FillBuffer(EngineState& state, std::uint8_t* buffer, std::int32_t size,
                const FillSettings& settings)
{
    return FillBufferReference(state, buffer, size, settings);
}

bool FillBufferReference(EngineState& state, std::uint8_t* buffer, std::int32_t size,
                         const FillSettings& settings)
{
    const bool loop = settings.Loop;
    if (settings.Quantization == 16) {
        const std::int32_t samples = size > 0 ? size / 2 : 0;
        for (std::int32_t i = 0; i < samples; ++i) {
            if (toneRunning(state, loop))
                state.CurrentSample =
                    NextSample(state, settings.WaveFormIndex, settings.SweepPageActive);
            const auto bits = static_cast<std::uint32_t>(state.CurrentSample);
            buffer[2 * i] = static_cast<std::uint8_t>(bits & 0xFFu);
            buffer[2 * i + 1] = static_cast<std::uint8_t>((bits >> 8) & 0xFFu);
            advanceCounter(state);
            loopRestart(state, loop);
        }
        if (size > 0 && size % 2 != 0)
            buffer[size - 1] = 0;
    } else {
        // While the gate is closed the 8-bit path does not compute at all: the
        // oscillator stands still and the last open sample is held.
        for (std::int32_t i = 0; i < size; ++i) {
            if (toneRunning(state, loop) && GateOpen(state, state.SampleCounter))
                state.CurrentSample =
                    NextSample(state, settings.WaveFormIndex, settings.SweepPageActive);
            buffer[i] = EightBitByte(state.CurrentSample);
            advanceCounter(state);
            loopRestart(state, loop);
        }
    }
    return !(state.SampleCounter >= state.SamplesPerTone && !loop);
}

void StartTone(EngineState& state)
{
    state.SampleCounter = 0;
    state.Phase = 0.0;
}
