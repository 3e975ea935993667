/*
 * Maps a preset's stored wave form number to a list item by way of the engine's enumeration.
 */
#include "generator/settings/memorypresets.h"

#include "generator/engine/waveform.h"

namespace varnel::settings {

int recalledWaveFormItem(const MemoryRecord& preset)
{
    return engine::waveFormItem(
        engine::waveFormOfItem(preset.WaveForm).value_or(engine::WaveForm::Sine));
}

} // namespace varnel::settings
