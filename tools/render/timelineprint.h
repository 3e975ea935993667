#pragma once
// The printed forms of a script's timeline: a table for reading and CSV for
// spreadsheets and scripts.

#include "scriptformat/timeline/timeline.h"

#include <string>
#include <string_view>

namespace varnel::render {

// The first row of the CSV form.
inline constexpr std::string_view kTimelineCsvHeader =
    "line,command,start_s,duration_s,freq_start_hz,freq_end_hz,sweep,level_db,pulses_per_s,"
    "duty_percent,note";

// The header and one row per line of the timeline, each ended by a line feed. Times in
// seconds and frequencies in hertz with 3 decimals; an invalid line has an empty command.
std::string timelineCsv(const timeline::Timeline& timeline);

// One row per line: number, command, start, duration, frequencies, level and pulses,
// with the runner's messages, pauses and repeats spelled out; the total at the end.
std::string timelineTable(const timeline::Timeline& timeline);

} // namespace varnel::render
