#include "scriptplay/timeline.h"

#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/outputmessages.h"
#include "generator/engine/parameters.h"
#include "scriptformat/scriptfile.h"
#include "scriptformat/scriptline.h"
#include "scriptformat/textfile.h"
#include "scriptplay/replay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace varnel::timeline {

using script::ScriptCommand;

namespace {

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

// A noise's name in running text: "pink noise".
std::string noiseText(engine::WaveForm waveForm)
{
    std::string text(engine::waveFormName(waveForm));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

double toHertz(long double increment, std::int32_t sampleRate)
{
    return static_cast<double>(increment / engine::kTwoPi * sampleRate);
}

// The row of a tone or sweep line that passed the range check, from the engine state
// its start derived: the frequencies of its first and last sample, its level and pulses,
// and what the output plays of it.
void toneRow(const replay::ScriptedWindow& window, const engine::PlayedTone& played,
             const TimelineOutput& output, TimelineRow& row)
{
    const engine::EngineState& state = window.state();
    const engine::SignalTexts& texts = window.texts();
    const bool noise = output.waveForm && engine::isNoise(*output.waveForm);
    if (noise)
        row.noise = noiseText(*output.waveForm);
    else
        row.freqStart = toHertz(state.PhaseIncrement, state.SampleRate);
    row.levelDb = window.level() - 100;
    row.pulsesPerSecond = state.PulsesPerSecond;
    if (state.PulsesPerSecond > 0)
        row.dutyPercent = static_cast<double>(state.DutyFraction) * 100;
    if (texts.sweep && !noise)
        row.sweep = texts.logarithmic ? TimelineSweep::Logarithmic : TimelineSweep::Linear;
    if (played.refused) {
        row.freqEnd = row.freqStart;
        return;
    }
    const auto seconds = [&state](std::int64_t frames) {
        return static_cast<double>(frames) / state.SampleRate;
    };
    row.duration = seconds(state.SamplesPerTone);
    row.heard = seconds(played.heardFrames);
    row.held = seconds(played.heldFrames);
    if (noise)
        return;
    const std::int64_t steps =
        texts.sweep ? oscillatorSteps(state, state.SamplesPerTone, output.quantization) : 0;
    row.freqEnd = toHertz(
        incrementAfter(state.PhaseIncrement, state.SweepFactor, state.SweepAddend, steps - 1),
        state.SampleRate);
}

// The runner's message for a line that ends the run with an error.
std::optional<std::string> endMessage(const replay::LinePlay& line)
{
    switch (line.end) {
    case replay::LineEnd::None:
    case replay::LineEnd::EndLine:
        break;
    case replay::LineEnd::OutputRefused:
        // As the generator shows the output's refusal; the line break is its box's own.
        return std::string(engine::kSoundcardErrorLead) + std::string(engine::kNoFilledBuffer);
    case replay::LineEnd::InvalidCommand:
    case replay::LineEnd::DelayNotWhole:
    case replay::LineEnd::FrequencyOutOfBand:
        return line.endMessage;
    }
    return std::nullopt;
}

} // namespace

Timeline scriptTimeline(script::GeneratorScriptCursor& cursor, const TimelineOutput& output)
{
    Timeline timeline;
    replay::ScriptedWindow window(
        {.bandwidth = output.bandwidth,
         .bufferFrames = engine::outputBufferFrames(output.bufferSize, output.quantization, 1),
         .numBuffers = output.numBuffers,
         .exactLength = output.exactLength});
    double now = 0;
    for (;;) {
        const script::ScriptStep step = cursor.nextLine();
        if (step.command == ScriptCommand::Rem)
            continue;
        const replay::LinePlay line = window.play(step);
        TimelineRow row;
        if (line.shownError)
            row.note = *line.shownError;
        if (line.tone)
            toneRow(window, *line.tone, output, row);
        if (line.delay) {
            row.duration = static_cast<double>(line.delay->rounds) / 10;
            row.heard = row.duration;
        }
        if (std::optional<std::string> message = endMessage(line)) {
            row.note = std::move(*message);
            row.endsWithError = true;
        }
        row.line = step.lineNumber;
        row.command = step.command;
        row.start = now;
        now += row.heard;
        if (line.tone && row.heard > 0)
            ++timeline.startedTones;
        timeline.hasError = timeline.hasError || !row.note.empty();
        timeline.rows.push_back(std::move(row));
        if (line.end != replay::LineEnd::None)
            break;
    }
    timeline.total = now;
    return timeline;
}

Timeline scriptTimeline(const std::vector<script::ScriptLineValues>& lines,
                        const TimelineOutput& output)
{
    script::GeneratorScriptCursor cursor{
        script::TextLineReader(script::encodeTextLines(script::scriptFileLines(lines)))};
    return scriptTimeline(cursor, output);
}

std::string outputSettingsText(const TimelineOutput& output)
{
    std::string text = "bandwidth " + output.bandwidth + " Hz, " +
                       std::to_string(output.quantization == 16 ? 16 : 8) + " bits, " +
                       std::to_string(output.numBuffers) + " buffers of " +
                       std::to_string(output.bufferSize) + " bytes";
    if (output.exactLength)
        text += ", exact tone length";
    if (output.waveForm && engine::isNoise(*output.waveForm))
        text += ", " + noiseText(*output.waveForm);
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
