#pragma once
// The steps of one sample that the straightforward fill (engine.cpp) and the fast fill
// (fastfill.cpp) share: the oscillator's phase recurrence, the counter, the loop
// restart, the pulse period and the extended-precision wave value. The fast fill
// takes these where it cannot prove that its cheaper double arithmetic gives the same
// bits, so both rest on one definition.

#include "generator/engine/engine.h"
#include "generator/engine/rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace varnel::engine {

namespace synthesis {

inline constexpr std::int32_t kCounterMax = std::numeric_limits<std::int32_t>::max();

// The pulse period: SampleRate div PulsesPerSecond, truncating. Taken in 64 bits so
// that no pair of 32-bit values overflows; a period of 0 becomes 1 (-1 for a negative
// rate) so that the remainder is always defined. Only for a non-zero rate.
inline std::int64_t pulsePeriod(const EngineState& state)
{
    const std::int64_t period = static_cast<std::int64_t>(state.SampleRate) / state.PulsesPerSecond;
    if (period != 0)
        return period;
    return state.PulsesPerSecond > 0 ? 1 : -1;
}

// The counter moves on after each written sample. Once it has reached the largest
// 32-bit value the tone has ended for any SamplesPerTone, so it simply stays there.
inline void advanceCounter(EngineState& state)
{
    if (state.SampleCounter < kCounterMax)
        ++state.SampleCounter;
}

// The increment at the start of every pass of a looping tone but the first: the
// initial frequency's.
inline double restartIncrement(const EngineState& state)
{
    return roundToDouble(static_cast<long double>(state.InitialFreqRatio) * 2 * kPi);
}

// After each sample: with Loop on, the tone starts again once the counter reaches the
// tone's length. The phase runs on (no jump in the wave); the increment returns to
// the initial frequency, so a sweep starts its next pass.
inline void loopRestart(EngineState& state, bool loop)
{
    if (loop && state.SampleCounter >= state.SamplesPerTone) {
        state.SampleCounter = 0;
        state.PhaseIncrement = restartIncrement(state);
    }
}

inline bool toneRunning(const EngineState& state, bool loop)
{
    return state.SampleCounter < state.SamplesPerTone || loop;
}

// The sweep's step of the increment, stored as a double.
inline double sweptIncrement(double increment, float sweepFactor, float sweepAddend)
{
    return roundToDouble(static_cast<long double>(increment) * sweepFactor + sweepAddend);
}

// The oscillator's step: the increment is added in extended precision and the sum
// stored as a double, the sweep updates the increment (also stored as a double), and
// a phase above 2π loses 2π once. One subtraction, not a modulo; the compare is
// against the extended 2π, so a phase of exactly 2π stays.
inline void advancePhase(double& phase, double& increment, bool sweepPageActive, float sweepFactor,
                         float sweepAddend)
{
    phase = roundToDouble(static_cast<long double>(phase) + increment);
    if (sweepPageActive)
        increment = sweptIncrement(increment, sweepFactor, sweepAddend);
    if (static_cast<long double>(phase) > kTwoPi)
        phase = roundToDouble(static_cast<long double>(phase) - kTwoPi);
}

// How the sweep changes the increment at each step. advancePhaseAs<Sweep::Any> is
// advancePhase itself. The other kinds leave out a term that provably changes
// nothing, which shortens the serial chain of extended-precision steps:
// - Logarithmic: the addend is +0 and the increment and the factor are positive.
//   The product stays positive (or +0, or +infinity), and adding +0 to it is exact.
// - Linear: the factor is exactly 1 and the increment is not NaN. Multiplying by 1
//   is exact.
// The conditions, once true, hold for every later step, so a caller checks them once
// (sweepKind) before a run of steps.
enum class Sweep { None, Logarithmic, Linear, Any };

inline Sweep sweepKind(bool sweepPageActive, double increment, float factor, float addend)
{
    if (!sweepPageActive)
        return Sweep::None;
    if (addend == 0.0f && !std::signbit(addend) && increment > 0 && factor > 0)
        return Sweep::Logarithmic;
    if (factor == 1.0f && !std::isnan(increment))
        return Sweep::Linear;
    return Sweep::Any;
}

template <Sweep Kind>
inline void advancePhaseAs(double& phase, double& increment, float sweepFactor, float sweepAddend)
{
    if constexpr (Kind == Sweep::None || Kind == Sweep::Any) {
        advancePhase(phase, increment, Kind == Sweep::Any, sweepFactor, sweepAddend);
    } else {
        phase = roundToDouble(static_cast<long double>(phase) + increment);
        if constexpr (Kind == Sweep::Logarithmic)
            increment = roundToDouble(static_cast<long double>(increment) * sweepFactor);
        else
            increment = roundToDouble(static_cast<long double>(increment) + sweepAddend);
        if (static_cast<long double>(phase) > kTwoPi)
            phase = roundToDouble(static_cast<long double>(phase) - kTwoPi);
    }
}

// The wave form's value at `phase` in 16-bit scale, before the gate and the offset:
// one extended-precision sine per call (and for the triangle an arctangent).
std::int32_t waveValue(double phase, WaveForm waveForm, float levelFactor);

} // namespace synthesis

} // namespace varnel::engine
