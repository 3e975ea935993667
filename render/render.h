#pragma once
// Rendering a tone as the generator would play it, from the texts of its parameter
// fields into a sink of sample bytes.

#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/parameters.h"
#include "generator/engine/shaping.h"
#include "generator/engine/waveform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel::render {

// One tone as the main window's fields describe it.
struct ToneTexts {
    engine::SignalTexts signal;
    std::string level = "100";
    std::optional<engine::WaveForm> waveForm = engine::WaveForm::Sine; // none is silence
    std::int32_t quantization = 16;                                    // 16, or 8 bits
    std::int32_t rampMs = 0; // soft start and stop; 0 starts and stops at once
    engine::OutputChannels channels = engine::OutputChannels::Mono;
    // The seed of a noise (prepareTone seeds the state with it), so that a file of a
    // noise is the same at every rendering.
    std::uint64_t noiseSeed = engine::kDefaultNoiseSeed;
};

// Receives the samples exactly as the engine fills an output buffer: 16-bit signed
// little-endian, or 8-bit unsigned with 128 as the zero line.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    virtual void write(const std::uint8_t* bytes, std::size_t size) = 0;
};

// Derives the engine state from the texts as the window does when the fields have
// been typed and left: fEditExit (texts that are not numbers become the fields'
// defaults; the texts are updated as the window would show them), and the level field
// typed and left; and seeds the noise with the tone's seed. Throws ConversionError for
// a bandwidth text that is not a number.
engine::DeriveOutcome prepareTone(engine::EngineState& state, ToneTexts& tone);

// One start of the engine with Loop off (counter and phase reset): writes exactly
// SamplesPerTone samples (none when that is 0 or less) to the sink, rising and falling
// over the tone's ramp time, in frames of the tone's channels.
void renderTone(engine::EngineState& state, const ToneTexts& tone, SampleSink& sink);

// The generator's output buffers: requested bytes per buffer (of one channel's frames,
// as the Buffer Size list gives it), their number, and Tools > Exact Tone Length.
struct OutputBuffers {
    std::int32_t bufferSize = engine::kDefaultBufferSize;
    std::int32_t numBuffers = engine::kDefaultBufferCount;
    bool exactLength = false;
};

// The frames per buffer of the output for `tone`, as the generator sizes them.
std::int32_t outputBufferFrames(const ToneTexts& tone, const OutputBuffers& buffers);

// One start of the tone as the generator's output plays it (engine::playTone): its
// fills, made as the generator makes them, written whole where the output plays them,
// the held sample after the tone's end included. Writes nothing for a tone the output
// refuses to start.
void renderTonePlayed(engine::EngineState& state, const ToneTexts& tone,
                      const OutputBuffers& buffers, SampleSink& sink);

} // namespace varnel::render
