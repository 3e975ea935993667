/*
 * Splits script lines into numbered fields and turns the fields into commands and values. Both
 * splitScriptLine overloads share splitInto and differ in what they do around it: the generator's
 * trims first and leaves unreached fields alone, the editor's clears them. applyEditorLine then
 * matches field 1 and copies the fields of that command into the caller's values.
 */
#include "scriptformat/scriptline.h"

#include "scriptformat/conversion.h"

#include <utility>

namespace varnel::script {

namespace {

// field() returns a reference, so an out-of-range number needs a string that outlives the call.
const std::string kEmpty;

// Splits `line` into `fields` from field 1 on: field 1 and each field a space starts are
// emptied first; text beyond the last field is dropped. Returns the number of fields the
// line reached (counting those beyond the capacity).
template <std::size_t N>
std::size_t splitInto(std::string_view line, std::array<std::string, N>& fields)
{
    std::size_t index = 0;
    // Field 1 is cleared even for an empty line, so a blank line yields no command instead of
    // repeating the last one.
    fields[0].clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        if (index < N)
            fields[index].append(line.substr(start, end - start));
        if (space == std::string_view::npos)
            return index + 1;
        // Counting goes on past N so that the result tells how far the line reached: "tone 440 2"
        // returns 3, and "tone " returns 2 with field 2 emptied.
        ++index;
        if (index < N)
            fields[index].clear();
        start = space + 1;
    }
}

// Read in both directions, word to command and back. The words must stay lower case, because the
// editor's matching lowers its input before comparing. None has no entry.
const std::pair<std::string_view, ScriptCommand> kCommandWords[] = {
    {"tone", ScriptCommand::Tone},     {"sweep", ScriptCommand::Sweep},
    {"pause", ScriptCommand::Pause},   {"delay", ScriptCommand::Delay},
    {"repeat", ScriptCommand::Repeat}, {"rem", ScriptCommand::Rem},
    {"end", ScriptCommand::End},
};

bool isTrimmed(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // text at the ends would be trimmed too.
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

const std::string& GeneratorFieldStore::field(int number) const
{
    return number >= 1 && number <= kCapacity ? m_fields[number - 1] : kEmpty;
}

const std::string& EditorFields::field(int number) const
{
    return number >= 1 && number <= kCapacity ? m_fields[number - 1] : kEmpty;
}

void splitScriptLine(std::string_view line, GeneratorFieldStore& store)
{
    while (!line.empty() && isTrimmed(line.front()))
        line.remove_prefix(1);
    // A trailing space left in place would start one more field and empty it, losing the value
    // kept there from an earlier line.
    while (!line.empty() && isTrimmed(line.back()))
        line.remove_suffix(1);
    splitInto(line, store.m_fields);
}

void splitScriptLine(std::string_view line, EditorFields& fields)
{
    const std::size_t reached = splitInto(line, fields.m_fields);
    // Does nothing when the line reached 25 fields or more.
    for (std::size_t i = reached; i < fields.m_fields.size(); ++i)
        fields.m_fields[i].clear();
}

ScriptCommand matchScriptCommand(std::string_view word, ScriptVariant variant)
{
    std::string lowered(word);
    if (variant == ScriptVariant::Editor) {
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const auto& [text, command] : kCommandWords) {
        if (lowered == text)
            return command;
    }
    return ScriptCommand::None;
}

std::string_view scriptCommandWord(ScriptCommand command)
{
    for (const auto& [text, known] : kCommandWords) {
        if (known == command)
            return text;
    }
    return {};
}

ScriptCommand applyEditorLine(const EditorFields& fields, ScriptLineValues& values)
{
    const ScriptCommand command = matchScriptCommand(fields.field(1), ScriptVariant::Editor);
    if (command == ScriptCommand::None || command == ScriptCommand::Rem)
        return command;
    // Set before any conversion, so the new command stays even if the pulses field then throws.
    values.command = command;
    switch (command) {
    case ScriptCommand::Tone: {
        const ToneLineFields tone(fields);
        values.frequency = tone.frequency();
        values.duration = tone.duration();
        // "tone 440 2" leaves field 4 empty, so this throws with frequency and duration already
        // replaced but the pulse values and level still old. A text such as "$A" counts as 10 and
        // is stored unchanged below.
        values.pulsed = strToInt(tone.pulses()) > 0;
        values.pulses = tone.pulses();
        values.dutyCycle = tone.dutyCycle();
        values.level = tone.level();
        break;
    }
    case ScriptCommand::Sweep: {
        const SweepLineFields sweep(fields);
        values.frequency = sweep.initialFrequency();
        values.finalFrequency = sweep.finalFrequency();
        values.duration = sweep.duration();
        values.pulsed = strToInt(sweep.pulses()) > 0;
        values.pulses = sweep.pulses();
        values.dutyCycle = sweep.dutyCycle();
        values.level = sweep.level();
        values.logarithmic = sweep.logarithmic();
        break;
    }
    case ScriptCommand::Delay:
        // The returned reference points into `fields`, not into the temporary view.
        values.duration = DelayLineFields(fields).duration();
        break;
    // These commands carry no values, so those of the earlier line stay in place.
    case ScriptCommand::Pause:
    case ScriptCommand::Repeat:
    case ScriptCommand::End:
    case ScriptCommand::None:
    case ScriptCommand::Rem:
        break;
    }
    return command;
}

std::string invalidScriptCommandMessage(int lineNumber)
{
    return "An invalid script command was found in line " + std::to_string(lineNumber);
}

} // namespace varnel::script
