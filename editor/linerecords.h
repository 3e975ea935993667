#pragma once
// The editor's line records. Every script line lives in one record of a fixed table
// whose slots outlive the lines: deleting, opening or starting a new script never
// clears a slot, so a line that later takes that position shows what the slot held.
// Slot -1 is the copy buffer. Plain C++, so the record rules are tested without a
// window.

#include <array>
#include <cstdint>
#include <string>

namespace varnel::editor {

// Values of MemoryRecord::Command, in the order of the command selector's items.
// kNothingCopied occurs only in the copy buffer.
enum : std::int32_t {
    kCommandTone = 0,
    kCommandSweep = 1,
    kCommandDelay = 2,
    kCommandPause = 3,
    kCommandRepeat = 4,
    kCommandEnd = 5,
    kNothingCopied = 6,
};

// One script line; the texts are kept exactly as the edit boxes hold them (UTF-8).
// The member initialisers are the start values of every slot.
struct MemoryRecord {
    std::int32_t Command = kCommandEnd;
    std::string InitFreq = "100";
    std::string FinalFreq = "1000";
    std::string Duration = "3";
    std::string Amplitude = "100";
    bool Logarithmic = false;
    bool PulsedOn = false;
    std::string Pulses = "0";
    std::string DutyCycle = "50";

    bool operator==(const MemoryRecord&) const = default;
};

// The 257 slots -1 to 255: slot -1 the copy buffer, slot k line k+1. At most
// kMaxLines lines exist. A fresh table holds the start values everywhere and the
// copy buffer says that nothing has been copied.
class LineRecordTable {
public:
    static constexpr int kCopyBuffer = -1;
    static constexpr int kLastSlot = 255;
    static constexpr int kMaxLines = 100;

    LineRecordTable();

    // Slot `index`, -1 to 255; any other index throws std::out_of_range.
    MemoryRecord& operator[](int index);
    const MemoryRecord& operator[](int index) const;

    // Removes line `line` (0-based) of `lineCount` lines by moving the records after
    // it down by one, up to and including the slot just after the last line.
    void removeLine(int line, int lineCount);

private:
    static std::size_t position(int index);

    std::array<MemoryRecord, kLastSlot + 2> m_slots;
};

} // namespace varnel::editor
