/*
 * Computes the tone sample by sample and defines the result that the fast fill must reproduce bit
 * for bit. For a running tone, fillBufferReference has NextSample move the oscillator or the noise
 * and return a value, then writes the bytes, advances the counter and handles the loop restart.
 * Everything lives in one EngineState, so samples must be produced in order.
 */
#include "generator/engine/engine.h"

#include "generator/engine/rounding.h"
#include "generator/engine/synthesis.h"

#include <cmath>

namespace varnel::engine {

using namespace synthesis;

std::int32_t sign(double x)
{
    return x < 0 ? -1 : 1;
}

float triangle(float x)
{
    const float a = roundToFloat(std::sin(static_cast<long double>(x)));
    // At a peak the square root below is 0 and the division would be by zero; a is already the
    // result.
    if (std::fabs(a) == 1.0f)
        return a;
    const long double wide = a;
    return roundToFloat(std::atan(wide / std::sqrt(1 - wide * wide)) * 2 / kPi);
}

std::int32_t positiveOffset(std::int32_t value)
{
    // Full scale stays positive: -32767 gives -16383 + 16384 = 1, and 32767 gives 32767.
    return value / 2 + 16384;
}

std::uint8_t eightBitByte(std::int32_t sample)
{
    // Silence is 128, and -32767 gives -127 + 128 = 1. Division truncates towards zero, so -255 to
    // 255 all land on 128.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(sample / 256 + 128) & 0xFFu);
}

bool gateOpen(const EngineState& state, std::int32_t sampleCounter)
{
    if (state.PulsesPerSecond == 0)
        return true;
    // With 44100 samples and 10 pulses per second the period is 4410; a duty of 0.5 opens the gate
    // for remainders 0 to 2204.
    const std::int64_t period = pulsePeriod(state);
    const std::int64_t r = sampleCounter % period;
    return static_cast<long double>(period) * state.DutyFraction > static_cast<long double>(r);
}

std::int32_t synthesis::waveValue(double phase, WaveForm waveForm, float levelFactor)
{
    const long double scale = 32767.0L * levelFactor;
    const long double wide = phase;
    switch (waveForm) {
    case WaveForm::Sine:
        return roundToInt32(std::sin(wide) * scale);
    case WaveForm::Square:
        // The sine is rounded to 64 bits before its sign is taken, so the square is
        // positive wherever that rounded sine is 0.
        return roundToInt32(sign(roundToDouble(std::sin(wide))) * scale);
    case WaveForm::Triangle:
        return roundToInt32(triangle(roundToFloat(wide)) * scale);
    case WaveForm::WhiteNoise:
    case WaveForm::PinkNoise:
    case WaveForm::BrownNoise:
        // A noise has no value at a phase (NextSample draws it).
        break;
    }
    return 0;
}

std::int32_t NextSample(EngineState& state, std::optional<WaveForm> waveForm, bool sweepPageActive)
{
    if (waveForm && isNoise(*waveForm)) {
        std::int32_t value = 0;
        if (gateOpen(state, state.SampleCounter))
            value = noise::sample(
                noise::nextUnit(state.noise, *waveForm, noise::brownFilter(state.SampleRate)),
                noise::scaleFor(state.LevelFactor));
        return state.OffsetEnabled ? positiveOffset(value) : value;
    }
    // The step comes before the value, so a tone's first sample lies one increment past phase 0.
    // It also runs while the gate is closed, which keeps the phase continuous across 16-bit
    // pulses.
    advancePhase(state.Phase, state.PhaseIncrement, sweepPageActive, state.SweepFactor,
                 state.SweepAddend);
    std::int32_t value = 0;
    if (waveForm && gateOpen(state, state.SampleCounter))
        value = waveValue(state.Phase, *waveForm, state.LevelFactor);
    // Silence is mapped too: a closed gate yields 16384, not 0.
    if (state.OffsetEnabled)
        value = positiveOffset(value);
    return value;
}

bool fillBufferReference(EngineState& state, std::uint8_t* buffer, std::int32_t size,
                         const FillSettings& settings)
{
    const bool loop = settings.loop;
    if (settings.quantization == 16) {
        const std::int32_t samples = size > 0 ? size / 2 : 0;
        for (std::int32_t i = 0; i < samples; ++i) {
            if (toneRunning(state, loop))
                state.CurrentSample =
                    NextSample(state, settings.waveForm, settings.sweepPageActive);
            // Once the tone has ended, this repeats the held sample. Unsigned bits give two's
            // complement bytes: -2 becomes FE FF.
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
            if (toneRunning(state, loop) && gateOpen(state, state.SampleCounter))
                state.CurrentSample =
                    NextSample(state, settings.waveForm, settings.sweepPageActive);
            buffer[i] = eightBitByte(state.CurrentSample);
            advanceCounter(state);
            loopRestart(state, loop);
        }
    }
    return !(state.SampleCounter >= state.SamplesPerTone && !loop);
}

void startTone(EngineState& state)
{
    // PhaseIncrement is left alone although a sweep changes it, so it has to be derived again
    // beforehand for the sweep to begin at its initial frequency.
    state.SampleCounter = 0;
    state.Phase = 0.0;
}

} // namespace varnel::engine
