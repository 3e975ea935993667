#pragma once
// The timeline of a tone script: what the generator's script runner does at each line,
// when, for how long, and with which frequencies, level and pulses, computed without
// playing anything. The renderer prints it and the script editor draws it, so both
// show what the generator will play.
//
// Each tone or sweep line is written into a model of the main window's fields exactly
// as the runner writes them (the fields keep their texts from line to line, each write
// runs the field's change handler), then started: the parameters are derived as
// fEditExit derives them, a frequency outside the range keeps the previous line's
// frequencies and length, and the output's own rule decides whether the tone starts.
//
// Times: a tone or sweep lasts SamplesPerTone samples (what Varnel_Render writes for
// it); a delay of N seconds lasts N x 10 rounds of 100 ms and at least one round; a
// pause, a repeat and an end take no time (a pause waits for the user).

#include "scriptformat/scriptcursor.h"
#include "scriptformat/scriptline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::timeline {

// The generator's output settings that a script leaves alone but that decide what it
// plays. The defaults are the generator's on its first run.
struct TimelineOutput {
    std::string FSList = "11025";    // bandwidth text; the sample rate is twice it
    std::int32_t Quantization = 16;  // 16, or 8 bits
    std::int32_t BufferSize = 16384; // requested bytes per output buffer
};

enum class TimelineSweep { None, Logarithmic, Linear };

// One line the runner steps through (rem lines are left out).
struct TimelineRow {
    int line = 0; // the line's number in the file, counted from 1
    script::ScriptCommand command = script::ScriptCommand::None; // None: an invalid command
    double start = 0;    // seconds from the start of the run
    double duration = 0; // seconds
    // Tone and sweep lines: the frequency of the first and of the last sample as the
    // engine computes them, and the level in dB (0 at level 100).
    std::optional<double> freqStart;
    std::optional<double> freqEnd;
    TimelineSweep sweep = TimelineSweep::None;
    std::optional<std::int32_t> levelDb;
    std::int32_t pulsesPerSecond = 0; // 0: a continuous tone
    double dutyPercent = 0;           // when pulsed
    // The runner's message for this line, empty when it shows none.
    std::string note;
    // The run ends at this line with its message (an invalid command, a delay that is no
    // whole number, a tone the output refuses to start).
    bool endsWithError = false;
};

struct Timeline {
    std::vector<TimelineRow> rows;
    // The last row's start plus its duration. A repeat counts one pass.
    double total = 0;
    // True when some row carries a message of the runner.
    bool hasError = false;
};

// Steps through the script from `cursor` until an end or a repeat line, or a line whose
// error ends the run. Throws ConversionError for a bandwidth text that is no number,
// FileError when the script cannot be read.
Timeline ScriptTimeline(script::GeneratorScriptCursor& cursor, const TimelineOutput& output);

// The timeline of the script file that the editor writes for `lines` (its header line
// is line 1, so lines[k] is line k + 2). Throws as ScriptTimeline and scriptFileLines.
Timeline ScriptTimeline(const std::vector<script::ScriptLineValues>& lines,
                        const TimelineOutput& output);

// Minutes, seconds and milliseconds: "1:05.250".
std::string timelineClock(double seconds);

} // namespace varnel::timeline
