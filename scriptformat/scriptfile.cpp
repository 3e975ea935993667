/*
 * Turns the editor's line values into script text: scriptFileLines builds the whole list in
 * memory, with lineText composing each entry, and writeScriptFile hands the finished list to
 * writeTextFile.
 */
#include "scriptformat/scriptfile.h"

#include "scriptformat/textfile.h"

#include <stdexcept>

namespace varnel::script {

namespace {

// Unpulsed lines carry "0 0 " whatever pulse texts they hold, so the generator plays
// them continuous.
std::string pulsePair(const ScriptLineValues& line)
{
    // Both forms fill two fields and end in a space, so the level that follows keeps its position.
    return line.pulsed ? line.pulses + " " + line.dutyCycle + " " : "0 0 ";
}

std::string lineText(const ScriptLineValues& line)
{
    // Values go out in the field order that the line views read back. An unpulsed tone of 440, 2
    // and level 50 gives "tone 440 2 0 0 50 ". An empty value leaves two adjacent spaces, which
    // hold its place for the values after it.
    switch (line.command) {
    case ScriptCommand::Tone:
        return "tone " + line.frequency + " " + line.duration + " " + pulsePair(line) + line.level +
               " ";
    case ScriptCommand::Sweep:
        return "sweep " + line.frequency + " " + line.finalFrequency + " " + line.duration + " " +
               pulsePair(line) + line.level + " " + (line.logarithmic ? "1 " : "0 ");
    case ScriptCommand::Delay:
        return "delay " + line.duration;
    case ScriptCommand::Pause:
        return "pause ";
    case ScriptCommand::Repeat:
        return "repeat ";
    case ScriptCommand::End:
        return "end";
    case ScriptCommand::None:
    case ScriptCommand::Rem:
        break;
    }
    throw std::invalid_argument("a script line must be tone, sweep, delay, pause, repeat or end");
}

} // namespace

// An empty list gives the header alone, with no closing end.
std::vector<std::string> scriptFileLines(const std::vector<ScriptLineValues>& lines)
{
    std::vector<std::string> text;
    // Two extra places: the header and a possible end.
    text.reserve(lines.size() + 2);
    text.emplace_back(kScriptHeaderLine);
    for (const auto& line : lines)
        text.push_back(lineText(line));
    // Both readers expect a script to close with end or repeat.
    if (!lines.empty() && lines.back().command != ScriptCommand::Repeat &&
        lines.back().command != ScriptCommand::End)
        text.emplace_back("end");
    return text;
}

void writeScriptFile(const std::filesystem::path& path, const std::vector<ScriptLineValues>& lines)
{
    writeTextFile(path, scriptFileLines(lines));
}

} // namespace varnel::script
