#pragma once
// Writing a tone script as the script editor saves it.

#include "scriptformat/scriptline.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::script {

// The first line of every script the editor writes; an ordinary comment to the readers.
inline constexpr std::string_view kScriptHeaderLine =
    "rem Varnel Generator Script for Version 1.42 and 2";

// The text lines of a script holding `lines`: the header, one line per entry, and a
// closing "end" when the last entry is not a repeat or an end. Only the commands Tone,
// Sweep, Delay, Pause, Repeat and End can be written; others throw std::invalid_argument.
std::vector<std::string> scriptFileLines(const std::vector<ScriptLineValues>& lines);

// Writes the script of `lines` to `path` in Windows-1252 with CR LF after every line,
// replacing a file of that name. The old file is replaced only once the new one is
// complete, so a failed save leaves it as it was. Throws FileError with the system's
// text when the file system fails, and std::invalid_argument as scriptFileLines does
// (before touching the disk).
void writeScriptFile(const std::filesystem::path& path, const std::vector<ScriptLineValues>& lines);

} // namespace varnel::script
