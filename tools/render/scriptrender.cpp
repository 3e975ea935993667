#include "tools/render/scriptrender.h"

#include "generator/engine/firstfill.h"
#include "scriptformat/conversion.h"

#include <algorithm>
#include <vector>

namespace varnel::render {

using script::ScriptCommand;

OutputRefusedError::OutputRefusedError(int lineNumber)
    : std::runtime_error("There must be at least one filled buffer"), m_lineNumber(lineNumber)
{}

namespace {

// The main window as the script runner drives it: its texts and check marks stay from
// line to line, and each write runs the handler that the window runs for it. Without a
// sink it only counts the samples it would write.
class ScriptedWindow {
public:
    ScriptedWindow(const ScriptOutput& output, SampleSink* sink, ScriptErrorReport report)
        : m_sink(sink), m_report(std::move(report)), m_bufferSize(output.BufferSize)
    {
        m_tone.signal.FSList = output.FSList;
        m_tone.signal.chkPositiveOffset = output.chkPositiveOffset;
        m_tone.WaveForm = output.WaveForm;
        m_tone.Quantization = output.Quantization;
        m_sampleRate = engine::DeriveSampleRate(output.FSList);
    }

    void playTone(const script::GeneratorFieldStore& fields)
    {
        m_tone.signal.SweepPage = false;
        uncheckLoop();
        setFrequency(m_tone.signal.fEdit, fields.field(2), engine::kDefaultFEdit);
        m_tone.signal.Duration = fields.field(3);
        m_tone.signal.Pulses = fields.field(4);
        m_tone.signal.DutyCycle = fields.field(5);
        setAmplitude(fields.field(6));
        start();
    }

    void playSweep(const script::GeneratorFieldStore& fields)
    {
        m_tone.signal.SweepPage = true;
        uncheckLoop();
        setFrequency(m_tone.signal.fInit, fields.field(2), engine::kDefaultFInit);
        setFrequency(m_tone.signal.fFinal, fields.field(3), engine::kDefaultFFinal);
        m_tone.signal.Duration = fields.field(4);
        m_tone.signal.Pulses = fields.field(5);
        m_tone.signal.DutyCycle = fields.field(6);
        setAmplitude(fields.field(7));
        m_tone.signal.Logarithmic = fields.field(8) == "1";
        start();
    }

    void delay(const script::GeneratorFieldStore& fields)
    {
        const std::int64_t seconds = script::StrToInt(fields.field(2));
        if (!m_sink) {
            m_samples += std::max<std::int64_t>(seconds, 0) * m_sampleRate;
            return;
        }
        const std::uint8_t zeroLine = m_tone.Quantization == 16 ? 0 : 128;
        const std::int64_t width = m_tone.Quantization == 16 ? 2 : 1;
        const std::vector<std::uint8_t> silence(static_cast<std::size_t>(m_sampleRate * width),
                                                zeroLine);
        for (std::int64_t second = 0; second < seconds; ++second)
            m_sink->write(silence.data(), silence.size());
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

    // On/Off: derive the state (a start goes ahead whatever the range check says), then
    // one run of the tone with Loop off. A tone that the output's first fill already
    // ends leaves it nothing queued, and it refuses to start.
    void start()
    {
        engine::ApplySignalTexts(m_state, m_tone.signal);
        const std::int32_t width = m_tone.Quantization == 16 ? 2 : 1;
        if (engine::FirstFillEndsTone(m_state.SamplesPerTone,
                                      engine::OutputFillBytes(m_bufferSize, width) / width))
            throw OutputRefusedError(m_lineNumber);
        if (m_sink)
            renderTone(m_state, m_tone, *m_sink);
        else
            m_samples += m_state.SamplesPerTone;
    }

    SampleSink* m_sink;
    ScriptErrorReport m_report;
    std::int32_t m_bufferSize;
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
