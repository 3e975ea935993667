#pragma once
// The four memory presets: each a complete set of signal parameters as the main window
// shows them, kept as the controls' texts and check marks rather than as numbers.

#include <array>
#include <cstdint>
#include <string>

struct MemoryRecord {
    std::string Name;
    std::string fEdit;
    std::string InitFreq;
    std::string FinalFreq;
    std::string ActivePage; // "constant" for the Constant page, anything else means Sweep
    std::string Duration;
    std::string Amplitude;
    std::int32_t WaveForm = 0;
    bool Loop = false;
    std::string Pulses;
    std::string DutyCycle;
    bool Logarithmic = false;
    bool PositiveOffset = false;
};

using MemoryPresetTable = std::array<MemoryRecord, 4>;
