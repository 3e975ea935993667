#include "generator/engine/toneposition.h"

#include "generator/engine/synthesis.h"

#include <algorithm>

namespace varnel::engine {

TonePosition TonePositionAt(const EngineState& state, const FillSettings& settings,
                            std::uint64_t frame, const TonePosition* from)
{
    const std::int32_t length = state.SamplesPerTone;
    const std::int32_t first = std::max(state.SampleCounter, 0);
    TonePosition target;
    if (settings.Loop && length > 0) {
        // A counter at or past the length (a tone shortened while it played) computes
        // one more sample before its restart.
        const std::uint64_t left = first < length ? static_cast<std::uint64_t>(length - first) : 1;
        if (frame < left) {
            target.SampleCounter = static_cast<std::int32_t>(first + frame);
        } else {
            const std::uint64_t after = frame - left;
            target.Pass = 1 + static_cast<std::int64_t>(after / static_cast<std::uint64_t>(length));
            target.SampleCounter =
                static_cast<std::int32_t>(after % static_cast<std::uint64_t>(length));
        }
    } else if (settings.Loop) {
        // A tone without length restarts after every sample.
        target.Pass = static_cast<std::int64_t>(frame);
    } else {
        target.SampleCounter = static_cast<std::int32_t>(
            std::min<std::uint64_t>(first + frame, std::max(length, first)));
    }
    // Once a tone has ended no sample is computed; the last one's increment stands.
    const std::int32_t computed = settings.Loop || target.SampleCounter < length
                                      ? target.SampleCounter
                                      : std::max(length - 1, 0);

    std::int32_t counter = 0;
    double increment = 0.0;
    if (from && from->Pass == target.Pass && from->SampleCounter <= target.SampleCounter) {
        // An ended tone's position carries the increment of its last computed sample.
        counter = std::min(from->SampleCounter, computed);
        increment = from->PhaseIncrement;
    } else if (target.Pass == 0) {
        counter = std::min(first, computed);
        increment = state.PhaseIncrement;
    } else {
        increment = synthesis::restartIncrement(state);
    }
    // A noise leaves the oscillator alone.
    const bool noise = settings.WaveForm && IsNoise(*settings.WaveForm);
    if (settings.SweepPageActive && !noise) {
        // The 8-bit fill computes nothing while the pulse gate is closed, so its sweep
        // stands still there too.
        const bool everySample = settings.Quantization == 16;
        for (; counter < computed; ++counter) {
            if (everySample || GateOpen(state, counter))
                increment =
                    synthesis::sweptIncrement(increment, state.SweepFactor, state.SweepAddend);
        }
    }
    target.PhaseIncrement = increment;
    return target;
}

double FrequencyHz(double phaseIncrement, std::int32_t sampleRate)
{
    return static_cast<double>(static_cast<long double>(phaseIncrement) * sampleRate / kTwoPi);
}

} // namespace varnel::engine
