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
    std::int64_t pass = 0;          // 0 for the first pass; Loop counts up from there
    std::int32_t sampleCounter = 0; // within the pass; SamplesPerTone once a tone has ended
    double phaseIncrement = 0.0;    // the increment of this sample (of the last one once ended)
};

// The position `frame` samples after the one `state` computes next (its SampleCounter
// and PhaseIncrement) of a tone filled with `settings`. From the state right after
// startTone, `frame` is the output sample counted from the tone's first. Passes are
// counted from the pass `state` is in; Loop restarts them with `state`'s values.
// Without Loop, a frame at or past the tone's end gives the end.
//
// `from`, when given, must be an earlier answer for the same state and settings; a
// caller that moves forward then pays only for the samples in between. The answer is
// the same with or without it.
TonePosition tonePositionAt(const EngineState& state, const FillSettings& settings,
                            std::uint64_t frame, const TonePosition* from = nullptr);

// A phase increment in radians per sample as a frequency in Hz.
double frequencyHz(double phaseIncrement, std::int32_t sampleRate);

} // namespace varnel::engine
