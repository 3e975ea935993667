#pragma once
// One line of a tone script as the generator's script runner plays it through the main
// window, without a window: the texts the runner writes into the window's fields, the
// change or click handler each write runs, and the start with On/Off; and the runner's
// own part, a delay's rounds of 100 ms, a line that is no command, the end of a run.
// The renderer and the timeline play scripts with it, so what they write and show is
// what the generator plays; a test holds it against the runner line by line.
//
// The window keeps its texts and check marks from line to line, and so does this one.
// It starts as the generator's window starts: Loop ticked, the fields' initial texts
// as choosing the bandwidth leaves them.

#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/parameters.h"
#include "scriptformat/scriptcursor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::replay {

// The window's settings that a script leaves alone and that decide how its lines play.
struct WindowSettings {
    std::string bandwidth = std::string(engine::kDefaultBandwidth); // the sample rate is twice it
    bool positiveOffset = false;
    // The output: frames per buffer as it sizes its fills for the tone's sample width
    // and channels (by default 16384 bytes of 16-bit mono), the number of buffers and
    // Tools > Exact Tone Length. They decide which tones the output refuses to start and
    // what it plays of the others.
    std::int32_t bufferFrames =
        engine::outputBufferFrames(engine::kDefaultBufferSize, engine::kDefaultQuantization, 1);
    std::int32_t numBuffers = engine::kDefaultBufferCount;
    bool exactLength = false;
};

// Why the run ends at a line, if it does.
enum class LineEnd {
    None,               // the run goes on with the next line
    EndLine,            // an end or a repeat line: the end of the script, or of one pass
    InvalidCommand,     // a line that is no command, the end of a script without an end line
    DelayNotWhole,      // a delay that is no whole number, after its first round
    FrequencyOutOfBand, // On/Off refused the start: a frequency outside the band
    OutputRefused,      // the output refused to start: its first fill left nothing to play
};

// A delay line as the runner waits: rounds of 100 ms, as many as ten per second of the
// field and at least one.
struct DelayWait {
    std::int64_t seconds = 0; // the field's whole number (0 when it is none)
    std::int64_t rounds = 0;
};

// What one line did.
struct LinePlay {
    // An error shown while the line's fields were written, which the run goes on from: a
    // level that is no whole number ("50.5"); the level stays as it was.
    std::optional<std::string> shownError;
    // A tone or sweep line that passed the range check: what the output plays of it from
    // the engine state (refused: nothing, and the run ends).
    std::optional<engine::PlayedTone> tone;
    std::optional<DelayWait> delay;
    LineEnd end = LineEnd::None;
    // The message that ends the run, for InvalidCommand, DelayNotWhole and
    // FrequencyOutOfBand in the generator's words; empty otherwise (the output's refusal
    // is worded by its platform).
    std::string endMessage;
};

class ScriptedWindow {
public:
    // Throws ConversionError for a bandwidth text that is no number.
    explicit ScriptedWindow(const WindowSettings& settings);

    // Plays one line as the runner plays it. A tone or sweep line leaves in state() what
    // the window's start derived; its samples are the caller's to compute.
    LinePlay play(const script::ScriptStep& step);

    // The engine state as the lines leave it. Whoever renders a tone advances it as the
    // output's fills do (the last sample is kept from line to line).
    engine::EngineState& state() { return m_state; }
    const engine::EngineState& state() const { return m_state; }
    // The window's parameter fields and check marks, and its level field.
    const engine::SignalTexts& texts() const { return m_signal; }
    const std::string& amplitudeText() const { return m_amplitude; }
    // The level the engine plays, 0 to 100: the last level text that was a whole number.
    std::int32_t level() const { return m_level; }

private:
    void writeTone(const script::GeneratorFieldStore& fields, LinePlay& line);
    void writeSweep(const script::GeneratorFieldStore& fields, LinePlay& line);
    void uncheckLoop();
    void setAmplitude(const std::string& text, LinePlay& line);
    void start(LinePlay& line);
    void delay(const script::GeneratorFieldStore& fields, LinePlay& line);

    WindowSettings m_settings;
    engine::EngineState m_state;
    engine::SignalTexts m_signal;
    std::string m_amplitude = "100";
    std::int32_t m_level = 100;
    bool m_loop = true; // the window starts with Loop ticked
};

} // namespace varnel::replay
