#pragma once
// The timeline of a tone script: what the generator's script runner does at each line,
// when, for how long, and with which frequencies, level and pulses, computed without
// playing anything. The renderer prints it and the script editor draws it, so both
// show what the generator will play.
//
// Each line is played by the replay of the runner and its window (scriptplay/replay.h):
// a tone or sweep line is written into the window's fields and started, so its
// parameters are derived as fEditExit derives them, a frequency outside the band is
// refused with the generator's message (the run ends there), and the output's own rule
// decides whether the tone starts and how much of it is heard.
//
// Times: a tone or sweep asks for SamplesPerTone samples (its duration, what
// Varnel_Render writes for it by default) and is heard as the output plays whole
// buffers (engine::playTone): cut at the last buffer before its end, or followed by its
// last sample held to the end of the start buffers. A delay of N seconds lasts N x 10
// rounds of 100 ms and at least one round; a pause, a repeat and an end take no time (a
// pause waits for the user). Starts and the total add up what is heard; the silence
// while the output closes and opens again between lines is not known in advance and is
// stated as an allowance.

#include "generator/engine/firstfill.h"
#include "generator/engine/waveform.h"
#include "scriptformat/scriptcursor.h"
#include "scriptformat/scriptline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::timeline {

// The generator's output settings that a script leaves alone but that decide what it
// plays. The defaults are the generator's on its first run.
struct TimelineOutput {
    std::string bandwidth = std::string(engine::kDefaultBandwidth); // the sample rate is twice it
    std::int32_t quantization = engine::kDefaultQuantization;       // 16, or 8 bits
    std::int32_t bufferSize = engine::kDefaultBufferSize; // requested bytes per output buffer
    std::int32_t numBuffers = engine::kDefaultBufferCount;
    bool exactLength = false; // Tools > Exact Tone Length
    // The window's wave form, which every tone and sweep line plays. A noise has no
    // frequency: its rows name it instead.
    std::optional<engine::WaveForm> waveForm = engine::WaveForm::Sine;
};

// The settings in words, for a view to say what it assumed: "bandwidth 11025 Hz, 16
// bits, 4 buffers of 16384 bytes", ", exact tone length" when chosen and ", pink
// noise" when a noise plays.
std::string outputSettingsText(const TimelineOutput& output);

// Between two lines the output closes and opens again, a silence that the timeline does
// not count: measured 45-100 ms through PulseAudio and PipeWire's PulseAudio server,
// 250-270 ms through PipeWire's own ALSA plugin (which the generator avoids where it can).
inline constexpr double kRestartAllowanceSeconds = 0.1;
inline constexpr std::string_view kRestartAllowanceText =
    "+ about 0.1 s per line to restart the output";

enum class TimelineSweep { None, Logarithmic, Linear };

// One line the runner steps through (rem lines are left out).
struct TimelineRow {
    int line = 0; // the line's number in the file, counted from 1
    script::ScriptCommand command = script::ScriptCommand::None; // None: an invalid command
    double start = 0;    // seconds from the start of the run, by what is heard before
    double duration = 0; // seconds the line asks for (a refused tone: 0)
    // Seconds the line lasts as the output plays it: a tone's whole buffers, a delay's
    // wait; of them, the seconds of a tone's last sample held after its end.
    double heard = 0;
    double held = 0;
    // Tone and sweep lines: the frequency of the first and of the last sample as the
    // engine computes them (none for a noise, whose name is in `noise`), and the level
    // in dB (0 at level 100).
    std::string noise;
    std::optional<double> freqStart;
    std::optional<double> freqEnd;
    TimelineSweep sweep = TimelineSweep::None;
    std::optional<std::int32_t> levelDb;
    std::int32_t pulsesPerSecond = 0; // 0: a continuous tone
    double dutyPercent = 0;           // when pulsed
    // The runner's message for this line, empty when it shows none.
    std::string note;
    // The run ends at this line with its message (an invalid command, a delay that is no
    // whole number, a frequency outside the band, a tone the output refuses to start).
    bool endsWithError = false;
};

struct Timeline {
    std::vector<TimelineRow> rows;
    // What is heard: the last row's start plus its heard time. A repeat counts one pass.
    // Each start of the output (startedTones) adds a restart, kRestartAllowanceSeconds.
    double total = 0;
    int startedTones = 0;
    // True when some row carries a message of the runner.
    bool hasError = false;
};

// Steps through the script from `cursor` until an end or a repeat line, or a line whose
// error ends the run. Throws ConversionError for a bandwidth text that is no number,
// FileError when the script cannot be read.
Timeline scriptTimeline(script::GeneratorScriptCursor& cursor, const TimelineOutput& output);

// The timeline of the script file that the editor writes for `lines` (its header line
// is line 1, so lines[k] is line k + 2). Throws as scriptTimeline and scriptFileLines.
Timeline scriptTimeline(const std::vector<script::ScriptLineValues>& lines,
                        const TimelineOutput& output);

// Minutes, seconds and milliseconds: "1:05.250".
std::string timelineClock(double seconds);

} // namespace varnel::timeline
