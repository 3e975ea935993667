#pragma once
// Tone settings files (*.vnp): the four memory presets as 48 lines of Windows-1252 text
// with CR LF line ends, one value per line in a fixed order without keys, a block of
// 12 lines per slot:
//
//   Name, fEdit, InitFreq, FinalFreq, ActivePage, Duration, Amplitude, WaveForm,
//   Loop, Logarithmic, Pulses, DutyCycle
//
// Texts are written unchanged, the wave form as a decimal integer, the two check marks
// as "True" or "False". The positive offset is not kept in the file.
//
// Reading goes straight into the slots and stops at the first value that does not
// convert, leaving the slots read so far changed: files written by hand load as far as
// they make sense, exactly as before.

#include "generator/settings/memorypresets.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace varnel::script {
class TextLineReader;
} // namespace varnel::script

namespace varnel::settings {

// A number in the file that is not one: "Invalid numeric input".
class InputOutputError : public std::runtime_error {
public:
    explicit InputOutputError(const std::string& message) : std::runtime_error(message) {}
};

// The bytes of a tone settings file holding `presets`.
std::string encodeToneSettings(const MemoryPresetTable& presets);

// Writes `presets` to `path` through a new file that then replaces the old one, so
// that a failed save leaves an existing file intact. Throws FileError.
void writeToneSettingsFile(const std::filesystem::path& path, const MemoryPresetTable& presets);

// Reads four blocks from `reader` into the slots of `presets`, field by field:
// - a line read past the end is empty;
// - the wave form is the next word (blank lines skipped, at most 32 characters) read
//   as a whole number, 0 at the end of the file; then the rest of its line is skipped.
//   A word that is no number throws InputOutputError("Invalid numeric input");
// - Loop and Logarithmic are "True" or "False" in any letter case, or a number (0 is
//   false); anything else, an empty line included, throws ConversionError.
// On an error the slots before the failing one hold the file's values, the failing one
// the values read before the failing field, and the later ones are unchanged.
// PositiveOffset is never touched.
void readToneSettings(script::TextLineReader& reader, MemoryPresetTable& presets);

// Opens `path` and reads it with readToneSettings. Throws FileError when it cannot be
// opened or read; nothing has changed then.
void readToneSettingsFile(const std::filesystem::path& path, MemoryPresetTable& presets);

} // namespace varnel::settings
