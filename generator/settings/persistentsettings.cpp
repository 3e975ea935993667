/*
 * Loads and saves settings as named integers in a SettingsStore. The nine basic values stand or
 * fall together: one that is missing or out of range puts all nine back to their defaults. The
 * values added later are checked one by one, so a bad one costs only itself. On saving, the nine
 * are written unconditionally, the later ones only if they are off their default or already
 * stored. Only writePersistentSettings flushes the store; the other two writers just put their
 * values into it.
 */
#include "generator/settings/persistentsettings.h"

#include "generator/engine/firstfill.h"
#include "generator/engine/shaping.h"
#include "generator/engine/waveform.h"
#include "generator/settings/settingsstore.h"

#include <QLatin1String>

#include <algorithm>
#include <iterator>
#include <optional>

namespace varnel::settings {

namespace {

// The names of the stored values, as the settings file holds them: the nine, then those
// added since.
constexpr QLatin1String kFsKey("Fs");
constexpr QLatin1String kBuffersKey("Buffers");
constexpr QLatin1String kBufferSizeKey("BufferSize");
constexpr QLatin1String kSoundQKey("SoundQ");
constexpr QLatin1String kWaveFormKey("WaveForm");
constexpr QLatin1String kFlashscreenwhenfinishedKey("Flashscreenwhenfinished");
constexpr QLatin1String kDisableScreensaverKey("DisableScreensaver");
constexpr QLatin1String kFreqSlider1Key("FreqSlider1");
constexpr QLatin1String kPositiveOffsetKey("PositiveOffset");
constexpr QLatin1String kStatusBarKey("StatusBar");
constexpr QLatin1String kRampTimeKey("RampTime");
constexpr QLatin1String kChannelsKey("Channels");
constexpr QLatin1String kExactLengthKey("ExactLength");
constexpr QLatin1String kRemoteControlKey("RemoteControl");
constexpr QLatin1String kRemotePortKey("RemotePort");

// Reads one value, failing the whole load by returning nothing.
class Reader {
public:
    // Keeps a reference, so the store has to outlive the reader.
    explicit Reader(const SettingsStore& store) : m_store(store) {}

    // An index into `list`.
    template <typename List>
    void index(QLatin1String name, const List& list, std::int32_t& target)
    {
        const std::optional<std::int32_t> value = read(name);
        // A list of four entries accepts 0 to 3. A number outside the list fails the load and
        // leaves the target untouched.
        if (value && (*value < 0 || *value >= std::ssize(list)))
            m_failed = true;
        else if (value)
            target = *value;
    }

    void switchValue(QLatin1String name, bool& target)
    {
        // Any number but 0 means on, -1 and 2 included, so a switch can fail the load only by
        // yielding no number.
        if (const std::optional<std::int32_t> value = read(name))
            target = *value != 0;
    }

    bool failed() const { return m_failed; }

private:
    std::optional<std::int32_t> read(QLatin1String name)
    {
        // The failure sticks: later reads return at once without asking the store, which lets the
        // caller check failed() once, after the last value.
        if (m_failed)
            return std::nullopt;
        const std::optional<std::int32_t> value = m_store.readInteger(name);
        if (!value)
            m_failed = true;
        return value;
    }

    const SettingsStore& m_store;
    bool m_failed = false;
};

PersistentSettings readNine(const SettingsStore& store)
{
    // Without Fs the result is plain defaults, and the other eight are not looked at.
    if (!store.valueExists(kFsKey))
        return {};
    PersistentSettings settings;
    Reader reader(store);
    reader.index(kFsKey, engine::kBandwidthTexts, settings.Fs);
    reader.index(kBuffersKey, engine::kBufferCounts, settings.Buffers);
    reader.index(kBufferSizeKey, engine::kBufferSizes, settings.BufferSize);
    reader.index(kSoundQKey, engine::kResolutions, settings.SoundQ);
    reader.index(kWaveFormKey, engine::kWaveForms, settings.WaveForm);
    reader.switchValue(kFlashscreenwhenfinishedKey, settings.Flashscreenwhenfinished);
    reader.switchValue(kDisableScreensaverKey, settings.DisableScreensaver);
    reader.switchValue(kFreqSlider1Key, settings.FreqSlider1);
    reader.switchValue(kPositiveOffsetKey, settings.PositiveOffset);
    // After a failure the settings may be half filled, for example with a good Fs read before a
    // bad Buffers, so they are dropped whole.
    return reader.failed() ? PersistentSettings{} : settings;
}

} // namespace

PersistentSettings readPersistentSettings(const SettingsStore& store)
{
    PersistentSettings settings = readNine(store);
    const std::optional<std::int32_t> statusBar = store.readInteger(kStatusBarKey);
    // An empty optional equals neither number, so a missing value, like a stored 2, keeps the
    // default and is not dereferenced.
    if (statusBar == 0 || statusBar == 1)
        settings.StatusBar = *statusBar == 1;
    return settings;
}

bool writePersistentSettings(SettingsStore& store, const PersistentSettings& settings)
{
    store.writeInteger(kFsKey, settings.Fs);
    store.writeInteger(kBuffersKey, settings.Buffers);
    store.writeInteger(kBufferSizeKey, settings.BufferSize);
    store.writeInteger(kSoundQKey, settings.SoundQ);
    store.writeInteger(kWaveFormKey, settings.WaveForm);
    store.writeInteger(kFlashscreenwhenfinishedKey, settings.Flashscreenwhenfinished ? 1 : 0);
    store.writeInteger(kFreqSlider1Key, settings.FreqSlider1 ? 1 : 0);
    store.writeInteger(kDisableScreensaverKey, settings.DisableScreensaver ? 1 : 0);
    store.writeInteger(kPositiveOffsetKey, settings.PositiveOffset ? 1 : 0);
    // Once the value exists it must be kept up to date: after a saved 0, showing the bar again has
    // to write 1, or the next load would hide it.
    if (!settings.StatusBar || store.valueExists(kStatusBarKey))
        store.writeInteger(kStatusBarKey, settings.StatusBar ? 1 : 0);
    return store.flush();
}

OutputOptionSettings readOutputOptionSettings(const SettingsStore& store)
{
    OutputOptionSettings settings;
    // Only an exact entry of kRampTimes is taken; a number between two entries is ignored, not
    // rounded.
    if (const auto ramp = store.readInteger(kRampTimeKey);
        ramp &&
        std::find(std::begin(kRampTimes), std::end(kRampTimes), *ramp) != std::end(kRampTimes))
        settings.RampTime = *ramp;
    if (const auto channels = store.readInteger(kChannelsKey);
        channels && *channels >= 0 && *channels < engine::kOutputChannelsItems)
        settings.Channels = *channels;
    if (const auto exact = store.readInteger(kExactLengthKey); exact == 0 || exact == 1)
        settings.ExactLength = *exact == 1;
    return settings;
}

void writeOutputOptionSettings(SettingsStore& store, const OutputOptionSettings& settings)
{
    const OutputOptionSettings defaults;
    // The test for an existing value lets a return to the default replace an older stored number.
    if (settings.RampTime != defaults.RampTime || store.valueExists(kRampTimeKey))
        store.writeInteger(kRampTimeKey, settings.RampTime);
    if (settings.Channels != defaults.Channels || store.valueExists(kChannelsKey))
        store.writeInteger(kChannelsKey, settings.Channels);
    if (settings.ExactLength != defaults.ExactLength || store.valueExists(kExactLengthKey))
        store.writeInteger(kExactLengthKey, settings.ExactLength ? 1 : 0);
}

RemoteControlSettings readRemoteControlSettings(const SettingsStore& store)
{
    RemoteControlSettings settings;
    if (const auto on = store.readInteger(kRemoteControlKey); on == 0 || on == 1)
        settings.RemoteControl = *on == 1;
    // Both port limits are themselves valid.
    if (const auto port = store.readInteger(kRemotePortKey);
        port && *port >= kMinRemotePort && *port <= kMaxRemotePort)
        settings.RemotePort = *port;
    return settings;
}

void writeRemoteControlSettings(SettingsStore& store, const RemoteControlSettings& settings)
{
    const RemoteControlSettings defaults;
    // The two values are judged separately: changing only the port in a store that holds neither
    // writes the port alone.
    if (settings.RemoteControl != defaults.RemoteControl || store.valueExists(kRemoteControlKey))
        store.writeInteger(kRemoteControlKey, settings.RemoteControl ? 1 : 0);
    if (settings.RemotePort != defaults.RemotePort || store.valueExists(kRemotePortKey))
        store.writeInteger(kRemotePortKey, settings.RemotePort);
}

} // namespace varnel::settings
