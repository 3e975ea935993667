#pragma once
// Between the editor's line records and tone script lines: the records a script file
// becomes when it is opened or appended, and the script lines a save writes.

#include "editor/linerecords.h"
#include "scriptformat/scriptline.h"

#include <optional>
#include <string>
#include <vector>

namespace varnel::script {
class TextLineReader;
struct ScriptLineValues;
} // namespace varnel::script

namespace varnel::editor {

// The script line of one record, as a save writes it.
script::ScriptLineValues scriptLineFromRecord(const MemoryRecord& record);

// The script lines of lines 1 to `lineCount`, in order.
std::vector<script::ScriptLineValues> scriptLinesFromRecords(const LineRecordTable& records,
                                                             int lineCount);

// What reading a script into the records did.
struct ScriptLoadResult {
    // Lines in the table after reading.
    int lineCount = 0;
    // The line whose pulses field did not convert, -1 when there was none.
    int failedLine = -1;
    // The error that stopped the reading (a conversion or a read error); empty if none.
    std::string error;
    // Messages for the user, in the order they arose: invalid command words, and at the
    // end the command lines that did not fit.
    std::vector<std::string> notices;
};

// Reads the lines of `reader` into the records after the first `lineCount` lines.
//
// Each line is split the editor's way. A command word adds a line whose slot keeps the
// values that the line's fields do not set; "rem" adds nothing; any other word, an
// empty one included, is reported as "Invalid command in line N" and skipped. Reading
// stops after the first end or repeat line, at an empty command word, and at a pulses
// field that is not a whole number: that line stays, with the values before its pulses
// field set. The table holds at most 100 lines; command lines beyond it are counted and
// reported, never written, except the closing end or repeat line: it replaces the last
// line this reading added, which is then counted instead.
ScriptLoadResult loadScriptLines(LineRecordTable& records, int lineCount,
                                 script::TextLineReader& reader);

// "Invalid command in line N".
std::string invalidCommandMessage(int lineNumber);

// The notice for command lines that did not fit into the table, naming the closing
// line that was kept in the last line, if one was.
std::string linesNotLoadedMessage(int count, std::optional<script::ScriptCommand> closingKept = {});

} // namespace varnel::editor
