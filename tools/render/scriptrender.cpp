#include "tools/render/scriptrender.h"

#include "generator/engine/firstfill.h"
#include "scriptformat/conversion.h"
#include "scriptformat/scriptline.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace varnel::render {

using script::ScriptCommand;

OutputRefusedError::OutputRefusedError(int lineNumber, const std::string& message)
    : std::runtime_error(message), m_lineNumber(lineNumber)
{}

namespace {

// The main window as the script runner drives it: its texts and check marks stay from
// line to line, and each write runs the handler that the window runs for it. Without a
// sink it only counts the samples it would write.
class ScriptedWindow {
public:
    ScriptedWindow(const ScriptOutput& output, SampleSink* sink, ScriptErrorReport report)
        : m_sink(sink), m_report(std::move(report)), m_buffers(output.Buffers),
          m_asPlayed(output.AsPlayed)
    {
        m_tone.signal.FSList = output.FSList;
        m_tone.signal.chkPositiveOffset = output.chkPositiveOffset;
        m_tone.WaveForm = output.WaveForm;
        m_tone.Quantization = output.Quantization;
        m_tone.RampMs = output.RampMs;
        m_tone.Channels = output.Channels;
        m_sampleRate = engine::DeriveSampleRate(output.FSList);
        // The window's texts as choosing the bandwidth leaves them.
        engine::LowerFrequencyTextsToBand(m_tone.signal, m_sampleRate);
    }

    void playTone(const script::GeneratorFieldStore& fields)
    {
        const script::ToneLineFields tone(fields);
        m_tone.signal.SweepPage = false;
        uncheckLoop();
        setFrequency(m_tone.signal.fEdit, tone.frequency(), engine::kDefaultFEdit);
        m_tone.signal.Duration = tone.duration();
        m_tone.signal.Pulses = tone.pulses();
        m_tone.signal.DutyCycle = tone.dutyCycle();
        setAmplitude(tone.level());
        start();
    }

    void playSweep(const script::GeneratorFieldStore& fields)
    {
        const script::SweepLineFields sweep(fields);
        m_tone.signal.SweepPage = true;
        uncheckLoop();
        setFrequency(m_tone.signal.fInit, sweep.initialFrequency(), engine::kDefaultFInit);
        setFrequency(m_tone.signal.fFinal, sweep.finalFrequency(), engine::kDefaultFFinal);
        m_tone.signal.Duration = sweep.duration();
        m_tone.signal.Pulses = sweep.pulses();
        m_tone.signal.DutyCycle = sweep.dutyCycle();
        setAmplitude(sweep.level());
        m_tone.signal.Logarithmic = sweep.logarithmic();
        start();
    }

    void delay(const script::GeneratorFieldStore& fields)
    {
        std::int64_t seconds = 0;
        try {
            seconds = script::StrToInt(script::DelayLineFields(fields).duration());
        } catch (const script::ConversionError&) {
            // The generator converts the field after the first round of its wait.
            if (m_asPlayed)
                silence(m_sampleRate / 10);
            throw;
        }
        // The generator waits in rounds of 0.1 s, at least one.
        silence(m_asPlayed ? std::max<std::int64_t>(10 * seconds, 1) * m_sampleRate / 10
                           : std::max<std::int64_t>(seconds, 0) * m_sampleRate);
    }

    void setLineNumber(int lineNumber) { m_lineNumber = lineNumber; }
    std::int64_t samples() const { return m_samples; }

private:
    // Unticking Loop runs its click handler, which derives the engine state from the
    // texts the window holds before the line's values are written.
    void uncheckLoop()
    {
        if (m_loop) {
            m_loop = false;
            engine::ApplySignalTexts(m_state, m_tone.signal);
        }
    }

    // A frequency field's change handler replaces a text that is no number.
    static void setFrequency(std::string& field, const std::string& text,
                             std::string_view defaultText)
    {
        if (field == text)
            return;
        field = engine::FrequencyTextOnChange(text, defaultText).value_or(text);
    }

    // The level field's change handler limits the text and sets the level at once; a
    // text that is no whole number shows the conversion error and keeps the level.
    void setAmplitude(const std::string& text)
    {
        if (m_tone.Amplitude == text)
            return;
        m_tone.Amplitude = engine::AmplitudeTextCorrection(text).value_or(text);
        try {
            m_state.LevelFactor = engine::LevelFactorForText(m_tone.Amplitude);
        } catch (const script::ConversionError& error) {
            m_report(m_lineNumber, error.what());
        }
    }

    // `frames` frames of the zero line.
    void silence(std::int64_t frames)
    {
        if (!m_sink) {
            m_samples += frames;
            return;
        }
        const std::uint8_t zeroLine = m_tone.Quantization == 16 ? 0 : 128;
        const std::int64_t width =
            (m_tone.Quantization == 16 ? 2 : 1) * engine::ChannelCount(m_tone.Channels);
        const std::vector<std::uint8_t> second(static_cast<std::size_t>(m_sampleRate * width),
                                               zeroLine);
        for (; frames > 0; frames -= m_sampleRate) {
            m_sink->write(second.data(), static_cast<std::size_t>(
                                             std::min<std::int64_t>(frames, m_sampleRate) * width));
        }
    }

    // On/Off: derive the state; a frequency outside the band refuses the start. Then one
    // run of the tone with Loop off, which the output refuses to start when its first
    // fill leaves nothing to play.
    void start()
    {
        engine::ApplySignalTexts(m_state, m_tone.signal);
        if (const std::optional<std::string> refusal = engine::FrequencyRangeRefusal(
                m_tone.signal.fEdit, m_tone.signal.fInit, m_tone.signal.fFinal, m_state.SampleRate))
            throw OutputRefusedError(m_lineNumber, *refusal);
        const engine::PlayedTone played =
            engine::PlayTone(m_state.SamplesPerTone, outputBufferFrames(m_tone, m_buffers),
                             m_buffers.NumBuffers, m_buffers.ExactLength);
        if (played.refused)
            throw OutputRefusedError(m_lineNumber);
        if (!m_sink)
            m_samples += m_asPlayed ? played.heardFrames : m_state.SamplesPerTone;
        else if (m_asPlayed)
            renderTonePlayed(m_state, m_tone, m_buffers, *m_sink);
        else
            renderTone(m_state, m_tone, *m_sink);
    }

    SampleSink* m_sink;
    ScriptErrorReport m_report;
    OutputBuffers m_buffers;
    bool m_asPlayed;
    int m_lineNumber = 0;
    std::int64_t m_samples = 0;
    engine::EngineState m_state;
    ToneTexts m_tone;
    std::int32_t m_sampleRate = 0;
    bool m_loop = true; // the window starts with Loop ticked
};

void playScript(script::GeneratorScriptCursor& cursor, ScriptedWindow& window)
{
    for (;;) {
        const script::ScriptStep step = cursor.nextLine();
        window.setLineNumber(step.lineNumber);
        switch (step.command) {
        case ScriptCommand::Tone:
            window.playTone(step.fields);
            break;
        case ScriptCommand::Sweep:
            window.playSweep(step.fields);
            break;
        case ScriptCommand::Delay:
            window.delay(step.fields);
            break;
        case ScriptCommand::Pause:
        case ScriptCommand::Rem:
            break;
        case ScriptCommand::End:
        case ScriptCommand::Repeat:
            return;
        case ScriptCommand::None:
            throw ScriptCommandError(script::invalidScriptCommandMessage(step.lineNumber));
        }
    }
}

} // namespace

void renderScript(script::GeneratorScriptCursor& cursor, const ScriptOutput& output,
                  SampleSink& sink, const ScriptErrorReport& report)
{
    ScriptedWindow window(output, &sink, report);
    playScript(cursor, window);
}

std::int64_t scriptSampleCount(script::GeneratorScriptCursor& cursor, const ScriptOutput& output)
{
    ScriptedWindow window(output, nullptr, [](int, const std::string&) {});
    try {
        playScript(cursor, window);
    } catch (const std::exception&) {
        // The rendering itself meets the same error and reports it.
    }
    return window.samples();
}

} // namespace varnel::render
