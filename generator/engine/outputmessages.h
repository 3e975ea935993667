#pragma once
// What the output says when it refuses to start a tone, and the lead the generator puts
// before any message of the output when it shows one. Windows keeps its own name in the
// lead; elsewhere it names no system.

#include <string_view>

namespace varnel::engine {

inline constexpr std::string_view kNoFilledBuffer = "There must be at least one filled buffer";

#ifdef _WIN32
inline constexpr std::string_view kSoundcardErrorLead =
    "Soundcard Error! The system message returned by Windows was: \n";
#else
inline constexpr std::string_view kSoundcardErrorLead =
    "Soundcard Error! The system message returned by the system was: \n";
#endif

} // namespace varnel::engine
