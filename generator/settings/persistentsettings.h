#pragma once
// The nine settings the generator remembers between runs: the selections of the four
// output lists and of the wave form, the three Tools check items and the positive
// offset; and beside them the settings added since, each with a rule of its own. They
// are read once at start-up and written once when the main window closes.

#include "generator/remote/commands.h"

#include <cstdint>

namespace varnel::settings {

class SettingsStore;

struct PersistentSettings {
    // Zero-based item indexes of FSList, Buffers, BufferSizeEdit, cboSoundQuality and
    // WaveForm; the defaults are 11025, 4 buffers, 16384 bytes, 16 bit and Sine.
    std::int32_t Fs = 1;
    std::int32_t Buffers = 2;
    std::int32_t BufferSize = 2;
    std::int32_t SoundQ = 1;
    std::int32_t WaveForm = 0;
    bool Flashscreenwhenfinished = false;
    bool DisableScreensaver = false;
    bool FreqSlider1 = false;
    bool PositiveOffset = false;

    // Added beside the nine, and read on its own: a missing or invalid value reads as
    // the default and leaves the nine alone, as a failed read of the nine leaves it.
    bool StatusBar = true; // Tools > Show Status Bar

    bool operator==(const PersistentSettings&) const = default;
};

// All nine values, read in their fixed order, or the defaults when "Fs" is missing or
// any one value is missing, not a 32-bit integer, or an index outside its list (the
// engine's lists: kBandwidthTexts, kBufferCounts, kBufferSizes, kResolutions, kWaveForms).
// Nothing half-read is ever returned. "StatusBar" is 0 or 1; anything else, or
// nothing, reads as on.
PersistentSettings readPersistentSettings(const SettingsStore& store);

// Writes the nine values in their fixed order (switches as 1 or 0) and flushes the
// store; false when the store could not be written. "StatusBar" follows them once it
// has been switched off: a store that never had it keeps the nine alone.
bool writePersistentSettings(SettingsStore& store, const PersistentSettings& settings);

// Output options beyond the nine: soft start and stop, the output channels and exact
// tone length. Each
// is read on its own, outside the nine's all-or-nothing rule, so that a store written
// before they existed, or one value gone bad, costs only that value.
struct OutputOptionSettings {
    std::int32_t RampTime = 0; // milliseconds of the soft start and stop; 0 is off
    std::int32_t Channels = 0; // index of the Output Channels item; 0 is Mono
    bool ExactLength = false;  // Tools > Exact Tone Length

    bool operator==(const OutputOptionSettings&) const = default;
};

// The ramp times the Tools menu offers, Off first.
inline constexpr std::int32_t kRampTimes[] = {0, 5, 10, 20, 50};

// Each value, or its default when it is missing, not a 32-bit integer, or not one the
// menu offers.
OutputOptionSettings readOutputOptionSettings(const SettingsStore& store);

// Writes each value that differs from its default or is stored already, so that the
// store of someone who never chose an option stays exactly as it was. Does not flush:
// writePersistentSettings, called after it, does.
void writeOutputOptionSettings(SettingsStore& store, const OutputOptionSettings& settings);

// Remote control (Tools > Remote Control (SCPI)): whether the generator listens for
// SCPI commands on the loopback addresses, and on which port. Each value is read on its
// own; a missing or invalid one reads as its default.
struct RemoteControlSettings {
    bool RemoteControl = false;
    std::int32_t RemotePort = remote::kDefaultPort;

    bool operator==(const RemoteControlSettings&) const = default;
};

// The ports the dialog offers: none of the privileged ones.
inline constexpr std::int32_t kMinRemotePort = 1024;
inline constexpr std::int32_t kMaxRemotePort = 65535;

RemoteControlSettings readRemoteControlSettings(const SettingsStore& store);

// Writes each value that differs from its default or is stored already. Does not flush.
void writeRemoteControlSettings(SettingsStore& store, const RemoteControlSettings& settings);

} // namespace varnel::settings
