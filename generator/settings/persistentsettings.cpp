#include "generator/settings/persistentsettings.h"

#include "generator/engine/waveform.h"
#include "generator/settings/settingsstore.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace varnel::settings {

namespace {

// Reads one value, failing the whole load by returning nothing.
class Reader {
public:
    explicit Reader(const SettingsStore& store) : m_store(store) {}

    void index(const char* name, std::int32_t items, std::int32_t& target)
    {
        const std::optional<std::int32_t> value = read(name);
        if (value && (*value < 0 || *value >= items))
            m_failed = true;
        else if (value)
            target = *value;
    }

    void switchValue(const char* name, bool& target)
    {
        if (const std::optional<std::int32_t> value = read(name))
            target = *value != 0;
    }

    bool failed() const { return m_failed; }

private:
    std::optional<std::int32_t> read(const char* name)
    {
        if (m_failed)
            return std::nullopt;
        const std::optional<std::int32_t> value = m_store.readInteger(QString::fromLatin1(name));
        if (!value)
            m_failed = true;
        return value;
    }

    const SettingsStore& m_store;
    bool m_failed = false;
};

} // namespace

namespace {

PersistentSettings readNine(const SettingsStore& store)
{
    if (!store.valueExists(QStringLiteral("Fs")))
        return {};
    PersistentSettings settings;
    Reader reader(store);
    reader.index("Fs", kFsItems, settings.Fs);
    reader.index("Buffers", kBuffersItems, settings.Buffers);
    reader.index("BufferSize", kBufferSizeItems, settings.BufferSize);
    reader.index("SoundQ", kSoundQItems, settings.SoundQ);
    reader.index("WaveForm", engine::kWaveFormItems, settings.WaveForm);
    reader.switchValue("Flashscreenwhenfinished", settings.Flashscreenwhenfinished);
    reader.switchValue("DisableScreensaver", settings.DisableScreensaver);
    reader.switchValue("FreqSlider1", settings.FreqSlider1);
    reader.switchValue("PositiveOffset", settings.PositiveOffset);
    return reader.failed() ? PersistentSettings{} : settings;
}

} // namespace

PersistentSettings readPersistentSettings(const SettingsStore& store)
{
    PersistentSettings settings = readNine(store);
    const std::optional<std::int32_t> statusBar = store.readInteger(QStringLiteral("StatusBar"));
    if (statusBar == 0 || statusBar == 1)
        settings.StatusBar = *statusBar == 1;
    return settings;
}

bool writePersistentSettings(SettingsStore& store, const PersistentSettings& settings)
{
    store.writeInteger(QStringLiteral("Fs"), settings.Fs);
    store.writeInteger(QStringLiteral("Buffers"), settings.Buffers);
    store.writeInteger(QStringLiteral("BufferSize"), settings.BufferSize);
    store.writeInteger(QStringLiteral("SoundQ"), settings.SoundQ);
    store.writeInteger(QStringLiteral("WaveForm"), settings.WaveForm);
    store.writeInteger(QStringLiteral("Flashscreenwhenfinished"),
                       settings.Flashscreenwhenfinished ? 1 : 0);
    store.writeInteger(QStringLiteral("FreqSlider1"), settings.FreqSlider1 ? 1 : 0);
    store.writeInteger(QStringLiteral("DisableScreensaver"), settings.DisableScreensaver ? 1 : 0);
    store.writeInteger(QStringLiteral("PositiveOffset"), settings.PositiveOffset ? 1 : 0);
    const QString statusBar = QStringLiteral("StatusBar");
    if (!settings.StatusBar || store.valueExists(statusBar))
        store.writeInteger(statusBar, settings.StatusBar ? 1 : 0);
    return store.flush();
}

OutputOptionSettings readOutputOptionSettings(const SettingsStore& store)
{
    OutputOptionSettings settings;
    if (const auto ramp = store.readInteger(QStringLiteral("RampTime"));
        ramp &&
        std::find(std::begin(kRampTimes), std::end(kRampTimes), *ramp) != std::end(kRampTimes))
        settings.RampTime = *ramp;
    if (const auto channels = store.readInteger(QStringLiteral("Channels"));
        channels && *channels >= 0 && *channels < kChannelsItems)
        settings.Channels = *channels;
    if (const auto exact = store.readInteger(QStringLiteral("ExactLength"));
        exact == 0 || exact == 1)
        settings.ExactLength = *exact == 1;
    return settings;
}

void writeOutputOptionSettings(SettingsStore& store, const OutputOptionSettings& settings)
{
    const OutputOptionSettings defaults;
    if (settings.RampTime != defaults.RampTime || store.valueExists(QStringLiteral("RampTime")))
        store.writeInteger(QStringLiteral("RampTime"), settings.RampTime);
    if (settings.Channels != defaults.Channels || store.valueExists(QStringLiteral("Channels")))
        store.writeInteger(QStringLiteral("Channels"), settings.Channels);
    if (settings.ExactLength != defaults.ExactLength ||
        store.valueExists(QStringLiteral("ExactLength")))
        store.writeInteger(QStringLiteral("ExactLength"), settings.ExactLength ? 1 : 0);
}

} // namespace varnel::settings
