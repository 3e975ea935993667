/*
 * Joins a line reader to one field store that outlives the calls, so nextLine can rewind after a
 * repeat, split the new line over the old fields and return a copy of them.
 */
#include "scriptformat/scriptcursor.h"

namespace varnel::script {

GeneratorScriptCursor::GeneratorScriptCursor(TextLineReader reader) : m_reader(std::move(reader)) {}

GeneratorScriptCursor GeneratorScriptCursor::openFile(const std::filesystem::path& path)
{
    return GeneratorScriptCursor(TextLineReader::openFile(path));
}

ScriptStep GeneratorScriptCursor::nextLine()
{
    // The repeat line keeps its own number until the next line is asked for.
    if (m_repeatPending) {
        // Rewinding comes first: if it throws, the repeat stays pending and the next call tries
        // again.
        m_reader.rewind();
        m_lineNumber = 0;
        m_repeatPending = false;
    }
    const std::string line = m_reader.readLine();
    ++m_lineNumber;
    splitScriptLine(line, m_fields);
    const ScriptCommand command = matchScriptCommand(m_fields.field(1), ScriptVariant::Generator);
    m_repeatPending = command == ScriptCommand::Repeat;
    return {command, m_lineNumber, m_fields};
}

} // namespace varnel::script
