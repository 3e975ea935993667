#pragma once
// Where a playing tone is at a given sample of the output, in the engine's own terms:
// which pass of a looping tone, the tone's sample counter, and the phase increment the
// engine computes that sample with. The generator's status readout asks this for the
// sample the listener hears now, which lies behind the fill by the whole queue.
//
// The increment is the fill's own recurrence stepped sample by sample, not a closed
// form of the sweep: a logarithmic sweep rounds its increment to a double at every
// step, and only the same steps give the same value.

#include "generator/engine/engine.h"

#include <cstdint>

namespace varnel::engine {

struct TonePosition {
    std::int64_t Pass = 0;          // 0 for the first pass; Loop counts up from there
    std::int32_t SampleCounter = 0; // within the pass; SamplesPerTone once a tone has ended
    double PhaseIncrement = 0.0;    // the increment of this sample (of the last one once ended)
};

// The position of output sample `frame` (0 is the tone's first sample) of a tone that
// started from `start`, the engine state right after StartTone, and is filled with
// `settings`. Without Loop, a frame at or past the tone's end gives the end.
//
// `from`, when given, must be an earlier answer for the same start and settings; a
// caller that moves forward then pays only for the samples in between. The answer is
// the same with or without it.
TonePosition TonePositionAt(const EngineState& start, const FillSettings& settings,
                            std::uint64_t frame, const TonePosition* from = nullptr);

// A phase increment in radians per sample as a frequency in Hz.
double FrequencyHz(double phaseIncrement, std::int32_t sampleRate);

} // namespace varnel::engine
