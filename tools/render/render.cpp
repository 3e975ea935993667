/*
 * Derives an engine state from a tone's texts and then draws the samples from the engine into a
 * sink, chunk by chunk; the state must have been derived before renderTone runs, since the tone's
 * length is read from it.
 */
#include "tools/render/render.h"

#include <algorithm>
#include <vector>

namespace varnel::render {

namespace {

// Samples per fill, as one buffer of the audio output would hold them.
constexpr std::int64_t kChunkSamples = 4096;

} // namespace

engine::DeriveOutcome prepareTone(engine::EngineState& state, ToneTexts& tone)
{
    const engine::DeriveOutcome outcome = engine::ApplySignalTexts(state, tone.signal);
    tone.Amplitude = engine::ApplyAmplitudeText(state, tone.Amplitude);
    return outcome;
}

void renderTone(engine::EngineState& state, const ToneTexts& tone, SampleSink& sink)
{
    const engine::FillSettings settings{false, tone.WaveForm, tone.signal.SweepPage,
                                        tone.Quantization};
    const std::int64_t width = tone.Quantization == 16 ? 2 : 1;
    engine::StartTone(state);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kChunkSamples * width));
    // A tone of 10000 samples goes out as 4096, 4096 and 1808. A length of zero or less writes
    // nothing, though the tone has been started.
    for (std::int64_t remaining = std::max<std::int64_t>(state.SamplesPerTone, 0); remaining > 0;) {
        const std::int64_t samples = std::min(remaining, kChunkSamples);
        const auto bytes = static_cast<std::int32_t>(samples * width);
        engine::FillBuffer(state, chunk.data(), bytes, settings);
        sink.write(chunk.data(), static_cast<std::size_t>(bytes));
        remaining -= samples;
    }
}

} // namespace varnel::render
