#include "generator/engine/toneposition.h"

#include "generator/engine/synthesis.h"

#include <algorithm>

namespace varnel::engine {

TonePosition tonePositionAt(const EngineState& state, const FillSettings& settings,
                            std::uint64_t frame, const TonePosition* from)
{
    const std::int32_t length = state.SamplesPerTone;
    const std::int32_t first = std::max(state.SampleCounter, 0);
    TonePosition target;
    if (settings.loop && length > 0) {
        // A counter at or past the length (a tone shortened while it played) computes
        // one more sample before its restart.
        const std::uint64_t left = first < length ? static_cast<std::uint64_t>(length - first) : 1;
        if (frame < left) {
            target.sampleCounter = static_cast<std::int32_t>(first + frame);
        } else {
            const std::uint64_t after = frame - left;
            target.pass = 1 + static_cast<std::int64_t>(after / static_cast<std::uint64_t>(length));
            target.sampleCounter =
                static_cast<std::int32_t>(after % static_cast<std::uint64_t>(length));
        }
    } else if (settings.loop) {
        // A tone without length restarts after every sample.
        target.pass = static_cast<std::int64_t>(frame);
    } else {
        target.sampleCounter = static_cast<std::int32_t>(
            std::min<std::uint64_t>(first + frame, std::max(length, first)));
    }
    // Once a tone has ended no sample is computed; the last one's increment stands.
    const std::int32_t computed = settings.loop || target.sampleCounter < length
                                      ? target.sampleCounter
                                      : std::max(length - 1, 0);

    std::int32_t counter = 0;
    double increment = 0.0;
    if (from && from->pass == target.pass && from->sampleCounter <= target.sampleCounter) {
        // An ended tone's position carries the increment of its last computed sample.
        counter = std::min(from->sampleCounter, computed);
        increment = from->phaseIncrement;
    } else if (target.pass == 0) {
        counter = std::min(first, computed);
        increment = state.PhaseIncrement;
    } else {
        increment = synthesis::restartIncrement(state);
    }
    // A noise leaves the oscillator alone.
    const bool noise = settings.waveForm && isNoise(*settings.waveForm);
    if (settings.sweepPageActive && !noise) {
        // The 8-bit fill computes nothing while the pulse gate is closed, so its sweep
        // stands still there too.
        const bool everySample = settings.quantization == 16;
        for (; counter < computed; ++counter) {
            if (everySample || gateOpen(state, counter))
                increment =
                    synthesis::sweptIncrement(increment, state.SweepFactor, state.SweepAddend);
        }
    }
    target.phaseIncrement = increment;
    return target;
}

double frequencyHz(double phaseIncrement, std::int32_t sampleRate)
{
    return static_cast<double>(static_cast<long double>(phaseIncrement) * sampleRate / kTwoPi);
}

} // namespace varnel::engine
