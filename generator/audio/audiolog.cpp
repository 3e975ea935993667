#include "generator/audio/audiolog.h"

namespace varnel::audio {

// Critical is the lowest level shown by default, and nothing here logs at that level.
Q_LOGGING_CATEGORY(lcAudio, "varnel.audio", QtCriticalMsg)

} // namespace varnel::audio
