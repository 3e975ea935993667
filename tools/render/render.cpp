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
    engine::ToneShaper shaper({engine::RampSamples(tone.RampMs, state.SampleRate), tone.Channels,
                               tone.Quantization, state.OffsetEnabled});
    const engine::ToneShaper::MonoFill engineFill = [&](std::uint8_t* buffer, std::int32_t size) {
        return engine::FillBuffer(state, buffer, size, settings);
    };
    engine::StartTone(state);
    shaper.start();
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kChunkSamples * shaper.frameBytes()));
    for (std::int64_t remaining = std::max<std::int64_t>(state.SamplesPerTone, 0); remaining > 0;) {
        const std::int64_t samples = std::min(remaining, kChunkSamples);
        auto bytes = static_cast<std::int32_t>(samples * shaper.frameBytes());
        shaper.fill(chunk.data(), bytes, remaining, engineFill);
        sink.write(chunk.data(), static_cast<std::size_t>(bytes));
        remaining -= samples;
    }
}

} // namespace varnel::render
