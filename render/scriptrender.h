#pragma once
// Rendering a tone script as the generator's script runner plays it: line by line with
// the generator's reading rules, each line played by the replay of the runner and its
// window (scriptplay/replay.h), each tone or sweep started with Loop off, delays as
// silence.

#include "render/render.h"
#include "scriptformat/scriptcursor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnel::render {

// The main window's settings that a script leaves alone.
struct ScriptOutput {
    std::string bandwidth = "22050"; // bandwidth text; the sample rate is twice it
    std::optional<engine::WaveForm> waveForm = engine::WaveForm::Sine; // none is silence
    std::int32_t quantization = 16;                                    // 16, or 8 bits
    bool positiveOffset = false;
    std::int32_t rampMs = 0; // each tone and sweep line rises and falls over it
    engine::OutputChannels channels = engine::OutputChannels::Mono;
    // A noise is seeded once, before the first line; each line's noise goes on from
    // where the line before left it.
    std::uint64_t noiseSeed = engine::kDefaultNoiseSeed;
    // The output's buffers (the generator's defaults): they decide which tones the
    // output refuses to start, and what it plays of a tone.
    OutputBuffers buffers;
    // Each tone as the output plays it (renderTonePlayed) instead of its exact samples,
    // and each delay as long as the generator waits (at least 0.1 s).
    bool asPlayed = false;
};

// A line whose command word is no command; the message is the generator's own.
class ScriptCommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tone or sweep line that the generator refuses to start: a frequency outside the
// band (with the generator's message), or one that the sound output refuses, whose first
// fill leaves nothing to play (a duration of 0 or less, or, without exact length, a tone
// no longer than one buffer; the output's own message).
class OutputRefusedError : public std::runtime_error {
public:
    explicit OutputRefusedError(int lineNumber,
                                const std::string& message = "There must be at least one "
                                                             "filled buffer");

    int lineNumber() const { return m_lineNumber; }

private:
    int m_lineNumber;
};

// An error that the generator shows in its error box and then plays on from, such as
// a level text the level field refuses ("50.5"), with the number of its line.
using ScriptErrorReport = std::function<void(int lineNumber, const std::string& message)>;

// Plays the script from `cursor` into `sink` until an end or a repeat line, as the
// generator would play it with `output` set in its window: every tone or sweep line is
// a fresh start of the engine with Loop off and exactly SamplesPerTone samples (as the
// output plays them with AsPlayed), the engine state (its held sample included) going
// on from line to line; a delay of N seconds is N seconds of the zero line (nothing for
// 0 or less; with AsPlayed N x 10 rounds of 0.1 s, at least one); pause and rem lines
// are skipped. A level text that is no whole number goes to `report`, and the line
// plays with the level before it.
//
// Throws ScriptCommandError for a line that is no command (a missing end included),
// ConversionError for a delay that is no whole number, OutputRefusedError for a line the
// generator would refuse to start, FileError when the script cannot be read,
// LineTooLongError for a line the reader refuses. What was written before stays, and
// the cursor's lineNumber() is the line that failed.
void renderScript(script::GeneratorScriptCursor& cursor, const ScriptOutput& output,
                  SampleSink& sink, const ScriptErrorReport& report);

// The number of samples renderScript would write for the script, up to the first line
// that would end it with an error; reads the script without computing any sample.
std::int64_t scriptSampleCount(script::GeneratorScriptCursor& cursor, const ScriptOutput& output);

} // namespace varnel::render
