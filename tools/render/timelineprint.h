#pragma once
// The printed forms of a script's timeline: a table for reading and CSV for
// spreadsheets and scripts.

#include "scriptplay/timeline.h"

#include <string>
#include <string_view>

namespace varnel::render {

// The first row of the CSV form. heard_s is how long the line lasts as the output plays
// it, held_s the part of it that holds a tone's last sample after its end.
inline constexpr std::string_view kTimelineCsvHeader =
    "line,command,start_s,duration_s,freq_start_hz,freq_end_hz,sweep,level_db,pulses_per_s,"
    "duty_percent,note,heard_s,held_s";

// The header and one row per line of the timeline, each ended by a line feed. Times in
// seconds and frequencies in hertz with 3 decimals; an invalid line has an empty command.
std::string timelineCsv(const timeline::Timeline& timeline);

// One row per line: number, command, start, duration, heard length, frequencies, level
// and pulses, with the held sample, the runner's messages, pauses and repeats spelled
// out; at the end the total heard with the allowance for the output's restarts, and the
// output settings `output` that the timeline assumed.
std::string timelineTable(const timeline::Timeline& timeline,
                          const timeline::TimelineOutput& output);

} // namespace varnel::render
