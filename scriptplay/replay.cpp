#include "scriptplay/replay.h"

#include "scriptformat/conversion.h"
#include "scriptformat/scriptline.h"

#include <algorithm>

namespace varnel::replay {

using script::ScriptCommand;

namespace {

// A frequency field's change handler replaces a text that is no number.
void setFrequency(std::string& field, const std::string& text, std::string_view defaultText)
{
    if (field == text)
        return;
    field = engine::frequencyTextOnChange(text, defaultText).value_or(text);
}

} // namespace

ScriptedWindow::ScriptedWindow(const WindowSettings& settings) : m_settings(settings)
{
    m_signal.bandwidth = settings.bandwidth;
    m_signal.positiveOffset = settings.positiveOffset;
    // A bandwidth that is no number fails here, before any line.
    engine::lowerFrequencyTextsToBand(m_signal, engine::deriveSampleRate(settings.bandwidth));
}

LinePlay ScriptedWindow::play(const script::ScriptStep& step)
{
    LinePlay line;
    switch (step.command) {
    case ScriptCommand::Tone:
        writeTone(step.fields, line);
        start(line);
        break;
    case ScriptCommand::Sweep:
        writeSweep(step.fields, line);
        start(line);
        break;
    case ScriptCommand::Delay:
        delay(step.fields, line);
        break;
    case ScriptCommand::Pause:
    case ScriptCommand::Rem:
        break;
    case ScriptCommand::Repeat:
    case ScriptCommand::End:
        line.end = LineEnd::EndLine;
        break;
    case ScriptCommand::None:
        line.end = LineEnd::InvalidCommand;
        line.endMessage = script::invalidScriptCommandMessage(step.lineNumber);
        break;
    }
    return line;
}

// The Constant page, Loop unticked, then the fields in the window's order.
void ScriptedWindow::writeTone(const script::GeneratorFieldStore& fields, LinePlay& line)
{
    const script::ToneLineFields tone(fields);
    m_signal.sweep = false;
    uncheckLoop();
    setFrequency(m_signal.frequency, tone.frequency(), engine::kDefaultFEdit);
    m_signal.duration = tone.duration();
    m_signal.pulses = tone.pulses();
    m_signal.dutyCycle = tone.dutyCycle();
    setAmplitude(tone.level(), line);
}

void ScriptedWindow::writeSweep(const script::GeneratorFieldStore& fields, LinePlay& line)
{
    const script::SweepLineFields sweep(fields);
    m_signal.sweep = true;
    uncheckLoop();
    setFrequency(m_signal.initialFrequency, sweep.initialFrequency(), engine::kDefaultFInit);
    setFrequency(m_signal.finalFrequency, sweep.finalFrequency(), engine::kDefaultFFinal);
    m_signal.duration = sweep.duration();
    m_signal.pulses = sweep.pulses();
    m_signal.dutyCycle = sweep.dutyCycle();
    setAmplitude(sweep.level(), line);
    m_signal.logarithmic = sweep.logarithmic();
}

// Unticking Loop runs its click handler, which derives the engine state from the texts
// the window holds before the line's values are written.
void ScriptedWindow::uncheckLoop()
{
    if (m_loop) {
        m_loop = false;
        engine::applySignalTexts(m_state, m_signal);
    }
}

// The level field's change handler limits the text and sets the level at once; a text
// that is no whole number shows the conversion error and keeps the level.
void ScriptedWindow::setAmplitude(const std::string& text, LinePlay& line)
{
    if (m_amplitude == text)
        return;
    m_amplitude = engine::amplitudeTextCorrection(text).value_or(text);
    try {
        m_state.LevelFactor = engine::levelFactorForText(m_amplitude);
        m_level = script::strToInt(m_amplitude);
    } catch (const script::ConversionError& error) {
        line.shownError = error.what();
    }
}

// On/Off: derive the state; a frequency outside the band refuses the start. Then one
// run of the tone with Loop off, which the output refuses to start when its first fill
// leaves nothing to play.
void ScriptedWindow::start(LinePlay& line)
{
    engine::applySignalTexts(m_state, m_signal);
    if (std::optional<std::string> refusal =
            engine::frequencyRangeRefusal(m_signal.frequency, m_signal.initialFrequency,
                                          m_signal.finalFrequency, m_state.SampleRate)) {
        line.end = LineEnd::FrequencyOutOfBand;
        line.endMessage = std::move(*refusal);
        return;
    }
    line.tone = engine::playTone(m_state.SamplesPerTone, m_settings.bufferFrames,
                                 m_settings.numBuffers, m_settings.exactLength);
    if (line.tone->refused)
        line.end = LineEnd::OutputRefused;
}

// The runner converts the field after each round of its wait, so a text that is no whole
// number fails after the first.
void ScriptedWindow::delay(const script::GeneratorFieldStore& fields, LinePlay& line)
{
    DelayWait& wait = line.delay.emplace();
    try {
        wait.seconds = script::strToInt(script::DelayLineFields(fields).duration());
        wait.rounds = std::max<std::int64_t>(1, 10 * wait.seconds);
    } catch (const script::ConversionError& error) {
        wait.rounds = 1;
        line.end = LineEnd::DelayNotWhole;
        line.endMessage = error.what();
    }
}

} // namespace varnel::replay
