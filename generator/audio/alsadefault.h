#pragma once
// What ALSA's "default" PCM is, read from ALSA's configuration as an open would read
// it: the system's files, /etc/asound.conf, the user's ~/.asoundrc, or the files that
// ALSA_CONFIG_PATH names. Nothing is opened.

#include <string>

namespace varnel::audio {

// The plugin type of ALSA's "default" PCM ("pulse", "pipewire", "null", "plug", ...),
// following names that stand for another PCM; empty where ALSA is not used or its
// configuration cannot be read.
std::string alsaDefaultPcmType();

} // namespace varnel::audio
