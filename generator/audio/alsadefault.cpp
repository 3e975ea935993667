#include "generator/audio/alsadefault.h"

#if defined(VARNEL_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif

namespace varnel::audio {

std::string alsaDefaultPcmType()
{
#if defined(VARNEL_HAVE_ALSA)
    // A tree of our own rather than ALSA's global one: the global tree keeps what it
    // read first, while the user may have changed ~/.asoundrc since.
    snd_config_t* top = nullptr;
    snd_config_update_t* update = nullptr;
    if (snd_config_update_r(&top, &update, nullptr) < 0)
        return {};
    std::string type;
    std::string name = "default";
    // A PCM defined as a plain name ("pcm.!default mydevice") stands for that PCM; a few
    // steps are enough for any real configuration and end a loop of names.
    for (int step = 0; step < 8; ++step) {
        snd_config_t* definition = nullptr;
        if (snd_config_search_definition(top, "pcm", name.c_str(), &definition) < 0)
            break;
        const char* text = nullptr;
        snd_config_t* typeNode = nullptr;
        bool follow = false;
        if (snd_config_get_string(definition, &text) >= 0) {
            name = text;
            follow = true;
        } else if (snd_config_search(definition, "type", &typeNode) >= 0 &&
                   snd_config_get_string(typeNode, &text) >= 0) {
            type = text;
        }
        snd_config_delete(definition);
        if (!follow)
            break;
    }
    snd_config_delete(top);
    snd_config_update_free(update);
    return type;
#else
    return {};
#endif
}

} // namespace varnel::audio
