#pragma once
// Diagnostics of the audio output: the device opened, the latency chosen, the underruns
// of a tone, the errors. Silent unless switched on, for example with
//     QT_LOGGING_RULES="varnel.audio.debug=true"   (the steps)
//     QT_LOGGING_RULES="varnel.audio=true"         (the steps and the errors)
// The errors also reach the user through the window, so they stay quiet by default too.
// Never used on the playing thread: logging allocates and locks.

#include <QLoggingCategory>

namespace varnel::audio {

Q_DECLARE_LOGGING_CATEGORY(lcAudio)

} // namespace varnel::audio
