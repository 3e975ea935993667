#include "generator/engine/toneposition.h"

#include "generator/engine/synthesis.h"

#include <algorithm>

namespace varnel::engine {

TonePosition TonePositionAt(const EngineState& start, const FillSettings& settings,
                            std::uint64_t frame, const TonePosition* from)
{
    const std::int32_t length = start.SamplesPerTone;
    TonePosition target;
    if (settings.Loop && length > 0) {
        target.Pass = static_cast<std::int64_t>(frame / static_cast<std::uint64_t>(length));
        target.SampleCounter =
            static_cast<std::int32_t>(frame % static_cast<std::uint64_t>(length));
    } else if (settings.Loop) {
        // A tone without length restarts after every sample.
        target.Pass = static_cast<std::int64_t>(frame);
    } else {
        target.SampleCounter =
            static_cast<std::int32_t>(std::min<std::uint64_t>(frame, std::max(length, 0)));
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
    } else {
        increment = target.Pass == 0 ? start.PhaseIncrement : synthesis::restartIncrement(start);
    }
    if (settings.SweepPageActive) {
        // The 8-bit fill computes nothing while the pulse gate is closed, so its sweep
        // stands still there too.
        const bool everySample = settings.Quantization == 16;
        for (; counter < computed; ++counter) {
            if (everySample || GateOpen(start, counter))
                increment =
                    synthesis::sweptIncrement(increment, start.SweepFactor, start.SweepAddend);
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
