#include "scriptformat/timeline/timeline.h"

#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/parameters.h"
#include "scriptformat/conversion.h"
#include "scriptformat/scriptfile.h"
#include "scriptformat/scriptline.h"
#include "scriptformat/textfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varnel::timeline {

using script::ScriptCommand;

namespace {

// Shown by the generator when the output refuses to start a tone, in its platform's
// words; the line break is the message box's own.
#ifdef _WIN32
constexpr std::string_view kRefusedStart =
    "Soundcard Error! The system message returned by Windows was: \n"
    "There must be at least one filled buffer";
#else
constexpr std::string_view kRefusedStart =
    "Soundcard Error! The system message returned by the system was: \n"
    "There must be at least one filled buffer";
#endif

// The increment after `steps` updates of the sweep recurrence
// increment' = increment x factor + addend, in closed form. The engine rounds every
// step to a double; over a tone that drifts by far less than a thousandth of a hertz.
long double incrementAfter(long double increment, float factor, float addend, std::int64_t steps)
{
    if (steps <= 0)
        return increment;
    const long double n = static_cast<long double>(steps);
    if (factor == 1.0f)
        return increment + n * addend;
    const long double power = std::pow(static_cast<long double>(factor), n);
    return increment * power + addend * (power - 1) / (static_cast<long double>(factor) - 1);
}

// How many samples of a tone of `samples` move the oscillator. At 16 bits every
// sample does; at 8 bits only those whose pulse gate is open.
std::int64_t oscillatorSteps(const engine::EngineState& state, std::int64_t samples,
                             std::int32_t quantization)
{
    if (samples <= 0)
        return 0;
    if (quantization == 16 || state.PulsesPerSecond == 0)
        return samples;
    std::int64_t period = static_cast<std::int64_t>(state.SampleRate) / state.PulsesPerSecond;
    if (period == 0)
        period = state.PulsesPerSecond > 0 ? 1 : -1;
    // The gate is open for the remainders r with period x DutyFraction > r.
    const long double limit = static_cast<long double>(period) * state.DutyFraction;
    const auto openBelow = [limit](std::int64_t count) {
        if (!(limit > 0))
            return std::int64_t{0};
        const long double ceiling = std::ceil(limit);
        return ceiling >= static_cast<long double>(count) ? count
                                                          : static_cast<std::int64_t>(ceiling);
    };
    const std::int64_t length = period < 0 ? -period : period;
    return samples / length * openBelow(length) + openBelow(samples % length);
}

double toHertz(long double increment, std::int32_t sampleRate)
{
    return static_cast<double>(increment / engine::kTwoPi * sampleRate);
}

// The main window as the runner drives it: texts and check marks stay from line to
// line, and each write runs the handler the window runs for it.
class ScriptedWindow {
public:
    explicit ScriptedWindow(const TimelineOutput& output) : m_output(output)
    {
        m_signal.FSList = output.FSList;
        // A bandwidth that is no number fails here, before any line; the window's texts
        // as choosing the bandwidth leaves them.
        engine::LowerFrequencyTextsToBand(m_signal, engine::DeriveSampleRate(output.FSList));
    }

    TimelineRow playTone(const script::GeneratorFieldStore& fields)
    {
        const script::ToneLineFields tone(fields);
        TimelineRow row;
        m_signal.SweepPage = false;
        uncheckLoop();
        setFrequency(m_signal.fEdit, tone.frequency(), engine::kDefaultFEdit);
        m_signal.Duration = tone.duration();
        m_signal.Pulses = tone.pulses();
        m_signal.DutyCycle = tone.dutyCycle();
        setAmplitude(tone.level(), row);
        start(row);
        return row;
    }

    TimelineRow playSweep(const script::GeneratorFieldStore& fields)
    {
        const script::SweepLineFields sweep(fields);
        TimelineRow row;
        m_signal.SweepPage = true;
        uncheckLoop();
        setFrequency(m_signal.fInit, sweep.initialFrequency(), engine::kDefaultFInit);
        setFrequency(m_signal.fFinal, sweep.finalFrequency(), engine::kDefaultFFinal);
        m_signal.Duration = sweep.duration();
        m_signal.Pulses = sweep.pulses();
        m_signal.DutyCycle = sweep.dutyCycle();
        setAmplitude(sweep.level(), row);
        m_signal.Logarithmic = sweep.logarithmic();
        start(row);
        return row;
    }

private:
    // Unticking Loop runs its click handler, which derives the engine state from the
    // texts the window holds before the line's values are written.
    void uncheckLoop()
    {
        if (m_loop) {
            m_loop = false;
            derive();
        }
    }

    void derive()
    {
        if (engine::ApplySignalTexts(m_state, m_signal) != engine::DeriveOutcome::Derived)
            return;
        if (!m_signal.SweepPage)
            m_derivedSweep = TimelineSweep::None;
        else
            m_derivedSweep =
                m_signal.Logarithmic ? TimelineSweep::Logarithmic : TimelineSweep::Linear;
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
    // text that is no whole number is reported and the level stays.
    void setAmplitude(const std::string& text, TimelineRow& row)
    {
        if (m_amplitude == text)
            return;
        m_amplitude = engine::AmplitudeTextCorrection(text).value_or(text);
        try {
            m_state.LevelFactor = engine::LevelFactorForText(m_amplitude);
            m_level = script::StrToInt(m_amplitude);
        } catch (const script::ConversionError& error) {
            row.note = error.what();
        }
    }

    // On/Off: derive the state; a frequency outside the band refuses the start with the
    // generator's message. Then the output's rule decides whether the tone starts at all
    // and how much of it is heard.
    void start(TimelineRow& row)
    {
        derive();
        if (const std::optional<std::string> refusal = engine::FrequencyRangeRefusal(
                m_signal.fEdit, m_signal.fInit, m_signal.fFinal, m_state.SampleRate)) {
            row.note = *refusal;
            row.endsWithError = true;
            return;
        }
        const std::int32_t width = m_output.Quantization == 16 ? 2 : 1;
        const std::int32_t fillSamples =
            engine::OutputFillBytes(m_output.BufferSize, width) / width;
        const engine::PlayedTone played = engine::PlayTone(
            m_state.SamplesPerTone, fillSamples, m_output.NumBuffers, m_output.ExactLength);
        const bool sweeping = m_signal.SweepPage;

        row.freqStart = toHertz(m_state.PhaseIncrement, m_state.SampleRate);
        row.levelDb = m_level - 100;
        row.pulsesPerSecond = m_state.PulsesPerSecond;
        if (m_state.PulsesPerSecond > 0)
            row.dutyPercent = static_cast<double>(m_state.DutyFraction) * 100;
        row.sweep = sweeping ? m_derivedSweep : TimelineSweep::None;

        if (played.refused) {
            row.freqEnd = row.freqStart;
            row.note = kRefusedStart;
            row.endsWithError = true;
            return;
        }
        const auto seconds = [this](std::int64_t frames) {
            return static_cast<double>(frames) / m_state.SampleRate;
        };
        row.duration = seconds(m_state.SamplesPerTone);
        row.heard = seconds(played.heardFrames);
        row.held = seconds(played.heldFrames);
        const std::int64_t steps =
            sweeping ? oscillatorSteps(m_state, m_state.SamplesPerTone, m_output.Quantization) : 0;
        row.freqEnd = toHertz(incrementAfter(m_state.PhaseIncrement, m_state.SweepFactor,
                                             m_state.SweepAddend, steps - 1),
                              m_state.SampleRate);
    }

    TimelineOutput m_output;
    engine::EngineState m_state;
    engine::SignalTexts m_signal;
    std::string m_amplitude = "100";
    std::int32_t m_level = 100;
    TimelineSweep m_derivedSweep = TimelineSweep::None;
    bool m_loop = true; // the window starts with Loop ticked
};

// A delay of N seconds: N x 10 rounds of 100 ms, at least one. The field is converted
// after the first round, so a text that is no whole number fails after 0.1 s.
void delay(const script::GeneratorFieldStore& fields, TimelineRow& row)
{
    try {
        const std::int64_t seconds = script::StrToInt(script::DelayLineFields(fields).duration());
        row.duration = static_cast<double>(std::max<std::int64_t>(1, 10 * seconds)) / 10;
    } catch (const script::ConversionError& error) {
        row.duration = 0.1;
        row.note = error.what();
        row.endsWithError = true;
    }
    row.heard = row.duration;
}

} // namespace

Timeline ScriptTimeline(script::GeneratorScriptCursor& cursor, const TimelineOutput& output)
{
    Timeline timeline;
    ScriptedWindow window(output);
    double now = 0;
    for (;;) {
        const script::ScriptStep step = cursor.nextLine();
        if (step.command == ScriptCommand::Rem)
            continue;
        TimelineRow row;
        switch (step.command) {
        case ScriptCommand::Tone:
            row = window.playTone(step.fields);
            break;
        case ScriptCommand::Sweep:
            row = window.playSweep(step.fields);
            break;
        case ScriptCommand::Delay:
            delay(step.fields, row);
            break;
        case ScriptCommand::None:
            row.note = script::invalidScriptCommandMessage(step.lineNumber);
            row.endsWithError = true;
            break;
        case ScriptCommand::Pause:
        case ScriptCommand::Repeat:
        case ScriptCommand::End:
        case ScriptCommand::Rem:
            break;
        }
        row.line = step.lineNumber;
        row.command = step.command;
        row.start = now;
        now += row.heard;
        if ((step.command == ScriptCommand::Tone || step.command == ScriptCommand::Sweep) &&
            row.heard > 0)
            ++timeline.startedTones;
        timeline.hasError = timeline.hasError || !row.note.empty();
        timeline.rows.push_back(std::move(row));
        const ScriptCommand command = step.command;
        if (command == ScriptCommand::End || command == ScriptCommand::Repeat ||
            timeline.rows.back().endsWithError) {
            break;
        }
    }
    timeline.total = now;
    return timeline;
}

Timeline ScriptTimeline(const std::vector<script::ScriptLineValues>& lines,
                        const TimelineOutput& output)
{
    script::GeneratorScriptCursor cursor{
        script::TextLineReader(script::encodeTextLines(script::scriptFileLines(lines)))};
    return ScriptTimeline(cursor, output);
}

std::string outputSettingsText(const TimelineOutput& output)
{
    std::string text = "bandwidth " + output.FSList + " Hz, " +
                       std::to_string(output.Quantization == 16 ? 16 : 8) + " bits, " +
                       std::to_string(output.NumBuffers) + " buffers of " +
                       std::to_string(output.BufferSize) + " bytes";
    if (output.ExactLength)
        text += ", exact tone length";
    return text;
}

std::string timelineClock(double seconds)
{
    const auto millis = static_cast<long long>(std::llround(seconds * 1000));
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", millis / 60000, millis / 1000 % 60,
                  millis % 1000);
    return text;
}

} // namespace varnel::timeline
