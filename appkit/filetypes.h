#pragma once
// The file types as the two programs' file dialogs name them: one name for each type,
// whichever program and dialog shows it.

namespace varnel::appkit {

inline constexpr const char* kScriptFilter = "Varnel Generator Scripts (*.vns)";
inline constexpr const char* kToneSettingsFilter = "Varnel Tone Presets (*.vnp)";
inline constexpr const char* kWavFilter = "WAV files (*.wav)";
inline constexpr const char* kFlacFilter = "FLAC files (*.flac)";
inline constexpr const char* kAiffFilter = "AIFF files (*.aiff *.aif)";
inline constexpr const char* kAllFilesFilter = "All Files (*)";

} // namespace varnel::appkit
