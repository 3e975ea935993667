/*
 * Maps line indices starting at -1 onto a zero-based array with a range check, and deletes a line
 * by shifting records through that same checked access.
 */
#include "editor/linerecords.h"

#include <stdexcept>

namespace varnel::editor {

LineRecordTable::LineRecordTable()
{
    (*this)[kCopyBuffer].Command = kNothingCopied;
}

std::size_t LineRecordTable::position(int index)
{
    if (index < kCopyBuffer || index > kLastSlot)
        throw std::out_of_range("line record index " + std::to_string(index) + " out of range");
    return static_cast<std::size_t>(index - kCopyBuffer);
}

MemoryRecord& LineRecordTable::operator[](int index)
{
    return m_slots[position(index)];
}

const MemoryRecord& LineRecordTable::operator[](int index) const
{
    return m_slots[position(index)];
}

void LineRecordTable::removeLine(int line, int lineCount)
{
    if (line < 0 || line >= lineCount || lineCount > kMaxLines)
        throw std::out_of_range("no line " + std::to_string(line) + " among " +
                                std::to_string(lineCount));
    for (int slot = line; slot < lineCount; ++slot)
        (*this)[slot] = (*this)[slot + 1];
}

} // namespace varnel::editor
