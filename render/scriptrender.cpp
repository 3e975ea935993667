#include "render/scriptrender.h"

#include "generator/engine/firstfill.h"
#include "scriptformat/conversion.h"
#include "scriptplay/replay.h"

#include <algorithm>
#include <vector>

namespace varnel::render {

OutputRefusedError::OutputRefusedError(int lineNumber, const std::string& message)
    : std::runtime_error(message), m_lineNumber(lineNumber)
{}

namespace {

// A script played as the generator plays it (the replay of its runner and window), each
// tone rendered from the engine state its start leaves, each delay as silence. Without a
// sink it only counts the samples it would write.
class ScriptRenderer {
public:
    ScriptRenderer(const ScriptOutput& output, SampleSink* sink, ScriptErrorReport report)
        : m_window(windowSettings(output)), m_sink(sink), m_report(std::move(report)),
          m_buffers(output.buffers), m_asPlayed(output.asPlayed),
          m_sampleRate(engine::deriveSampleRate(output.bandwidth))
    {
        m_tone.waveForm = output.waveForm;
        m_tone.quantization = output.quantization;
        m_tone.rampMs = output.rampMs;
        m_tone.channels = output.channels;
        m_window.state().noise = engine::seededNoise(output.noiseSeed);
    }

    // Plays the script from `cursor` until an end or a repeat line.
    void play(script::GeneratorScriptCursor& cursor)
    {
        for (;;) {
            const script::ScriptStep step = cursor.nextLine();
            const replay::LinePlay line = m_window.play(step);
            if (line.shownError)
                m_report(step.lineNumber, *line.shownError);
            if (line.tone && !line.tone->refused)
                renderTone(*line.tone);
            if (line.delay) {
                // The generator waits in rounds of 0.1 s, at least one.
                silence(m_asPlayed ? line.delay->rounds * m_sampleRate / 10
                                   : std::max<std::int64_t>(line.delay->seconds, 0) * m_sampleRate);
            }
            switch (line.end) {
            case replay::LineEnd::None:
                break;
            case replay::LineEnd::EndLine:
                return;
            case replay::LineEnd::InvalidCommand:
                throw ScriptCommandError(line.endMessage);
            case replay::LineEnd::DelayNotWhole:
                throw script::ConversionError(line.endMessage);
            case replay::LineEnd::FrequencyOutOfBand:
                throw OutputRefusedError(step.lineNumber, line.endMessage);
            case replay::LineEnd::OutputRefused:
                throw OutputRefusedError(step.lineNumber);
            }
        }
    }

    std::int64_t samples() const { return m_samples; }

private:
    static replay::WindowSettings windowSettings(const ScriptOutput& output)
    {
        ToneTexts format;
        format.quantization = output.quantization;
        format.channels = output.channels;
        return {.bandwidth = output.bandwidth,
                .positiveOffset = output.positiveOffset,
                .bufferFrames = outputBufferFrames(format, output.buffers),
                .numBuffers = output.buffers.numBuffers,
                .exactLength = output.buffers.exactLength};
    }

    // One run of the tone with Loop off, exactly or as the output plays it.
    void renderTone(const engine::PlayedTone& played)
    {
        engine::EngineState& state = m_window.state();
        m_tone.signal.sweep = m_window.texts().sweep;
        if (!m_sink)
            m_samples += m_asPlayed ? played.heardFrames : state.SamplesPerTone;
        else if (m_asPlayed)
            renderTonePlayed(state, m_tone, m_buffers, *m_sink);
        else
            render::renderTone(state, m_tone, *m_sink);
    }

    // `frames` frames of the zero line.
    void silence(std::int64_t frames)
    {
        if (!m_sink) {
            m_samples += frames;
            return;
        }
        const std::uint8_t zeroLine = m_tone.quantization == 16 ? 0 : 128;
        const std::int64_t width =
            engine::sampleBytes(m_tone.quantization) * engine::channelCount(m_tone.channels);
        const std::vector<std::uint8_t> second(static_cast<std::size_t>(m_sampleRate * width),
                                               zeroLine);
        for (; frames > 0; frames -= m_sampleRate) {
            m_sink->write(second.data(), static_cast<std::size_t>(
                                             std::min<std::int64_t>(frames, m_sampleRate) * width));
        }
    }

    replay::ScriptedWindow m_window;
    SampleSink* m_sink;
    ScriptErrorReport m_report;
    OutputBuffers m_buffers;
    bool m_asPlayed;
    std::int32_t m_sampleRate;
    std::int64_t m_samples = 0;
    // The tones' wave form, width, ramp and channels, and the page they play on.
    ToneTexts m_tone;
};

} // namespace

void renderScript(script::GeneratorScriptCursor& cursor, const ScriptOutput& output,
                  SampleSink& sink, const ScriptErrorReport& report)
{
    ScriptRenderer(output, &sink, report).play(cursor);
}

std::int64_t scriptSampleCount(script::GeneratorScriptCursor& cursor, const ScriptOutput& output)
{
    ScriptRenderer counter(output, nullptr, [](int, const std::string&) {});
    try {
        counter.play(cursor);
    } catch (const std::exception&) {
        // The rendering itself meets the same error and reports it.
    }
    return counter.samples();
}

} // namespace varnel::render
