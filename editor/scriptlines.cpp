/*
 * Converts between the editor's record table and script line values, in both directions. A save
 * goes from records to values. A load splits each text line, matches its command word and sends
 * the target slot through a round trip: the record becomes values, the line's fields are applied
 * to them, and the result is written back. Errors do not leave loadScriptLines as exceptions of
 * the kinds it catches; they end up in the result, together with the notices and the new line
 * count.
 */
#include "editor/scriptlines.h"

#include "scriptformat/conversion.h"
#include "scriptformat/scriptline.h"
#include "scriptformat/textfile.h"

namespace varnel::editor {

using script::ScriptCommand;

namespace {

// A number outside the six known commands becomes None instead of failing. The reverse mapping
// turns None into the end command, so such a number does not survive a trip through both
// functions.
ScriptCommand scriptCommand(std::int32_t command)
{
    switch (command) {
    case kCommandTone:
        return ScriptCommand::Tone;
    case kCommandSweep:
        return ScriptCommand::Sweep;
    case kCommandDelay:
        return ScriptCommand::Delay;
    case kCommandPause:
        return ScriptCommand::Pause;
    case kCommandRepeat:
        return ScriptCommand::Repeat;
    case kCommandEnd:
        return ScriptCommand::End;
    default:
        return ScriptCommand::None;
    }
}

std::int32_t recordCommand(ScriptCommand command)
{
    switch (command) {
    case ScriptCommand::Tone:
        return kCommandTone;
    case ScriptCommand::Sweep:
        return kCommandSweep;
    case ScriptCommand::Delay:
        return kCommandDelay;
    case ScriptCommand::Pause:
        return kCommandPause;
    case ScriptCommand::Repeat:
        return kCommandRepeat;
    case ScriptCommand::End:
    case ScriptCommand::None:
    case ScriptCommand::Rem:
        break;
    }
    // A record has no number for None or Rem, so both are stored as an end line.
    return kCommandEnd;
}

// Overwrites the whole record. Values that a script line leaves out survive only because the
// caller fills `values` from the same record first.
void copyIntoRecord(const script::ScriptLineValues& values, MemoryRecord& record)
{
    record.Command = recordCommand(values.command);
    record.InitFreq = values.frequency;
    record.FinalFreq = values.finalFrequency;
    record.Duration = values.duration;
    record.Amplitude = values.level;
    record.Logarithmic = values.logarithmic;
    record.PulsedOn = values.pulsed;
    record.Pulses = values.pulses;
    record.DutyCycle = values.dutyCycle;
}

// Reading ends after the first end or repeat line, and at an empty command word (a
// blank line, a line starting with a space, the end of the file).
bool endsReading(ScriptCommand command, const script::EditorFields& fields)
{
    // The command is tested even for a line that was not stored, so an end line that finds the
    // table full still ends the reading. An unknown but non-empty word does not end it.
    return command == ScriptCommand::End || command == ScriptCommand::Repeat ||
           fields.field(1).empty();
}

} // namespace

script::ScriptLineValues scriptLineFromRecord(const MemoryRecord& record)
{
    script::ScriptLineValues values;
    values.command = scriptCommand(record.Command);
    values.frequency = record.InitFreq;
    values.finalFrequency = record.FinalFreq;
    values.duration = record.Duration;
    values.level = record.Amplitude;
    values.pulses = record.Pulses;
    values.dutyCycle = record.DutyCycle;
    values.pulsed = record.PulsedOn;
    values.logarithmic = record.Logarithmic;
    return values;
}

std::vector<script::ScriptLineValues> scriptLinesFromRecords(const LineRecordTable& records,
                                                             int lineCount)
{
    std::vector<script::ScriptLineValues> lines;
    // `lineCount` must not be negative, as the cast would turn it into a huge size.
    lines.reserve(static_cast<std::size_t>(lineCount));
    for (int line = 0; line < lineCount; ++line)
        lines.push_back(scriptLineFromRecord(records[line]));
    return lines;
}

ScriptLoadResult loadScriptLines(LineRecordTable& records, int lineCount,
                                 script::TextLineReader& reader)
{
    ScriptLoadResult result;
    // Starts at the existing count, so a read that fails at once reports the table as it was.
    result.lineCount = lineCount;
    int lineNumber = 0;
    int notLoaded = 0;
    // Set at most once, because the end or repeat line that sets it also ends the reading.
    std::optional<ScriptCommand> closingKept;
    script::EditorFields fields;
    try {
        for (;;) {
            ++lineNumber;
            script::splitScriptLine(reader.readLine(), fields);
            const ScriptCommand command =
                script::matchScriptCommand(fields.field(1), script::ScriptVariant::Editor);
            if (command == ScriptCommand::None) {
                result.notices.push_back(invalidCommandMessage(lineNumber));
            } else if (command != ScriptCommand::Rem) {
                const bool full = result.lineCount == LineRecordTable::kMaxLines;
                // A script that does not fit keeps its closing end or repeat line, in place
                // of the last line read from it, so that it still ends or loops as written.
                const bool keepClosing =
                    full && result.lineCount > lineCount &&
                    (command == ScriptCommand::End || command == ScriptCommand::Repeat);
                // When the table was already full before this reading, there is no line of its own
                // to give up, so even a closing line is only counted and the existing lines stay
                // untouched.
                if (full && !keepClosing) {
                    ++notLoaded;
                } else {
                    if (keepClosing) {
                        closingKept = command;
                        ++notLoaded;
                    }
                    // The new line starts from what its slot holds; the line's fields
                    // overwrite only the values they carry.
                    const int line = keepClosing ? result.lineCount - 1 : result.lineCount++;
                    // For a kept closing line the slot is that of the replaced line, so values the
                    // closing line does not set come from there.
                    script::ScriptLineValues values = scriptLineFromRecord(records[line]);
                    try {
                        script::applyEditorLine(fields, values);
                    } catch (const script::ConversionError&) {
                        // The fields applied before the failure are stored before the exception
                        // goes on to the outer handlers; otherwise the line, already counted,
                        // would show only the slot's old values.
                        copyIntoRecord(values, records[line]);
                        result.failedLine = line;
                        throw;
                    }
                    copyIntoRecord(values, records[line]);
                }
            }
            if (endsReading(command, fields))
                break;
        }
    } catch (const script::FileError& error) {
        result.error = script::fileErrorMessage(error);
    } catch (const std::runtime_error& error) {
        // Conversion errors, read errors and over-long lines alike stop the reading;
        // the lines read before stay.
        result.error = error.what();
    }
    // Stands after the handlers, so lines that did not fit are reported also when an error stopped
    // the reading.
    if (notLoaded > 0)
        result.notices.push_back(linesNotLoadedMessage(notLoaded, closingKept));
    return result;
}

std::string invalidCommandMessage(int lineNumber)
{
    return "Invalid command in line " + std::to_string(lineNumber);
}

std::string linesNotLoadedMessage(int count, std::optional<ScriptCommand> closingKept)
{
    const std::string lines =
        count == 1 ? "1 script line was" : std::to_string(count) + " script lines were";
    std::string message = lines + " not loaded: the editor holds at most " +
                          std::to_string(LineRecordTable::kMaxLines) + " lines.";
    if (closingKept) {
        // A closing line is kept only in a full table, so its line number is the table's maximum.
        message += std::string(" The closing ") +
                   (*closingKept == ScriptCommand::Repeat ? "repeat" : "end") +
                   " line was kept as line " + std::to_string(LineRecordTable::kMaxLines) + ".";
    }
    return message;
}

} // namespace varnel::editor
