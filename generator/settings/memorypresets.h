#pragma once
// The four memory presets: each a complete set of signal parameters as the main window
// shows them, kept as the controls' texts and check marks rather than as numbers, so
// that recalling a preset puts back exactly what the user had typed.

#include <array>
#include <cstdint>
#include <string>

namespace varnel::settings {

struct MemoryRecord {
    std::string Name;
    std::string fEdit;
    std::string InitFreq;
    std::string FinalFreq;
    std::string ActivePage; // "constant" for the Constant page, anything else means Sweep
    std::string Duration;
    std::string Amplitude;
    std::int32_t WaveForm = 0; // the number as read, also one that is no wave form's
    bool Loop = false;
    std::string Pulses;
    std::string DutyCycle;
    bool Logarithmic = false;
    bool PositiveOffset = false;

    bool operator==(const MemoryRecord&) const = default;
};

// Slots 1 to 4 are elements 0 to 3.
using MemoryPresetTable = std::array<MemoryRecord, 4>;

// The wave form list item that recalling `preset` selects. A tone settings file may hold
// any number here; one that names no item recalls as Sine, so that a recalled preset
// always sounds and the list always shows what plays.
int recalledWaveFormItem(const MemoryRecord& preset);

} // namespace varnel::settings
