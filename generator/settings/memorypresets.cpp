#include "generator/settings/memorypresets.h"

namespace varnel::settings {

int recalledWaveFormItem(const MemoryRecord& preset)
{
    constexpr std::int32_t kWaveForms = 3; // Sine, Square, Triangular
    return preset.WaveForm >= 0 && preset.WaveForm < kWaveForms ? preset.WaveForm : 0;
}

} // namespace varnel::settings
