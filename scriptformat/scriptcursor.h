#pragma once
// Walks a tone script line by line as the generator plays it, one call per line, so that
// the script runner (which waits for each step in the event loop) and the renderer read
// scripts the same way.
//
// Line numbers count every physical line from 1, comments and blank lines included.
// After a repeat line the next call reads the first line again, numbered 1, and the
// field store keeps its contents. Past the end of the file every call reads an empty
// line, which is no command (None).

#include "scriptformat/scriptline.h"
#include "scriptformat/textfile.h"

#include <filesystem>

namespace varnel::script {

// One line as the generator reads it: the command of field 1, the line's number and the
// field store after the line was split into it.
struct ScriptStep {
    ScriptCommand command = ScriptCommand::None;
    int lineNumber = 0;
    GeneratorFieldStore fields;
};

class GeneratorScriptCursor {
public:
    explicit GeneratorScriptCursor(TextLineReader reader);
    // Opens the script at `path`; throws FileError when it cannot be opened.
    static GeneratorScriptCursor openFile(const std::filesystem::path& path);

    // Reads and splits the next line. Throws FileError when the file cannot be read.
    ScriptStep nextLine();

    // The number of the line read last (0 before the first).
    int lineNumber() const { return m_lineNumber; }
    const GeneratorFieldStore& fields() const { return m_fields; }

private:
    TextLineReader m_reader;
    GeneratorFieldStore m_fields;
    int m_lineNumber = 0;
    bool m_repeatPending = false;
};

} // namespace varnel::script
