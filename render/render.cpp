/*
 * Turns a tone's texts into sample bytes in two stages: prepareTone derives the engine state, then
 * a render function starts the tone on that state and passes each filled buffer to the sink.
 * renderTone writes the exact sample count in fixed chunks, while renderTonePlayed lets the
 * output's buffer rule decide what is written. Both advance the caller's state, so it carries over
 * to the next tone.
 */
#include "render/render.h"

#include <algorithm>
#include <vector>

namespace varnel::render {

namespace {

// Samples per fill, as one buffer of the audio output would hold them.
constexpr std::int64_t kChunkSamples = 4096;

} // namespace

engine::DeriveOutcome prepareTone(engine::EngineState& state, ToneTexts& tone)
{
    const engine::DeriveOutcome outcome = engine::applySignalTexts(state, tone.signal);
    tone.level = engine::applyAmplitudeText(state, tone.level);
    state.noise = engine::seededNoise(tone.noiseSeed);
    return outcome;
}

void renderTone(engine::EngineState& state, const ToneTexts& tone, SampleSink& sink)
{
    const engine::FillSettings settings{false, tone.waveForm, tone.signal.sweep, tone.quantization};
    // The ramp is converted to samples with the state's SampleRate, so the state must be derived
    // before this point.
    engine::ToneShaper shaper({engine::rampSamples(tone.rampMs, state.SampleRate), tone.channels,
                               tone.quantization, state.OffsetEnabled});
    const engine::ToneShaper::MonoFill engineFill = [&](std::uint8_t* buffer, std::int32_t size) {
        return engine::fillBuffer(state, buffer, size, settings);
    };
    engine::startTone(state);
    shaper.start();
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kChunkSamples * shaper.frameBytes()));
    // A negative count becomes 0 and skips the loop. 10000 samples are written as 4096, 4096 and
    // 1808.
    for (std::int64_t remaining = std::max<std::int64_t>(state.SamplesPerTone, 0); remaining > 0;) {
        const std::int64_t samples = std::min(remaining, kChunkSamples);
        auto bytes = static_cast<std::int32_t>(samples * shaper.frameBytes());
        // The shaper is told the samples left with this chunk still included, so `remaining` is
        // lowered only after the write.
        shaper.fill(chunk.data(), bytes, remaining, engineFill);
        sink.write(chunk.data(), static_cast<std::size_t>(bytes));
        remaining -= samples;
    }
}

std::int32_t outputBufferFrames(const ToneTexts& tone, const OutputBuffers& buffers)
{
    return engine::outputBufferFrames(buffers.bufferSize, tone.quantization,
                                      engine::channelCount(tone.channels));
}

void renderTonePlayed(engine::EngineState& state, const ToneTexts& tone,
                      const OutputBuffers& buffers, SampleSink& sink)
{
    const engine::FillSettings settings{false, tone.waveForm, tone.signal.sweep, tone.quantization};
    engine::ToneShaper shaper({engine::rampSamples(tone.rampMs, state.SampleRate), tone.channels,
                               tone.quantization, state.OffsetEnabled});
    engine::startTone(state);
    shaper.start();
    const std::int32_t bytes = outputBufferFrames(tone, buffers) * shaper.frameBytes();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
    engine::OutputBufferRule rule(buffers.numBuffers, buffers.exactLength);
    while (!rule.ended() && rule.fillsMore()) {
        // Every round offers the whole buffer again; the size held after the fill is what the rule
        // counts, in frames, and what the sink receives.
        std::int32_t size = bytes;
        const bool more = engine::fillOutputBuffer(state, shaper, settings, buffers.exactLength,
                                                   buffer.data(), size);
        switch (rule.next(more, size / shaper.frameBytes())) {
        case engine::FillUse::Play:
            sink.write(buffer.data(), static_cast<std::size_t>(size));
            break;
        case engine::FillUse::Refuse:
            return;
        // Drop discards only this buffer: the break leaves the switch, and the loop asks the rule
        // whether to fill again.
        case engine::FillUse::Drop:
            break;
        }
    }
}

} // namespace varnel::render
