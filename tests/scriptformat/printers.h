#pragma once
// Readable test failures for the script types.

#include "scriptformat/scriptline.h"

#include <ostream>
#include <string>

// The printers sit beside the types, where GoogleTest looks for them.
namespace varnel::script {

inline const char* commandName(ScriptCommand command)
{
    switch (command) {
    case ScriptCommand::None:
        return "None";
    case ScriptCommand::Tone:
        return "Tone";
    case ScriptCommand::Sweep:
        return "Sweep";
    case ScriptCommand::Delay:
        return "Delay";
    case ScriptCommand::Pause:
        return "Pause";
    case ScriptCommand::Repeat:
        return "Repeat";
    case ScriptCommand::End:
        return "End";
    case ScriptCommand::Rem:
        return "Rem";
    }
    return "?";
}

inline void PrintTo(ScriptCommand command, std::ostream* out)
{
    *out << commandName(command);
}

inline void PrintTo(const ScriptLineValues& v, std::ostream* out)
{
    *out << "{" << commandName(v.command) << " '" << v.frequency << "' '" << v.finalFrequency
         << "' '" << v.duration << "' level '" << v.level << "' pulses '" << v.pulses << "' duty '"
         << v.dutyCycle << "' pulsed " << v.pulsed << " log " << v.logarithmic << "}";
}

} // namespace varnel::script

// A table case shows its name instead of its bytes.
template <typename Case>
requires requires(const Case& c)
{
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}
