#include "generator/engine/tonesource.h"

#include <random>

namespace varnel::engine {

void ToneSource::start(const ShapeSettings& shape, bool exactLength)
{
    startTone(m_state);
    // Every start of a noise sounds a noise of its own; only files are reproducible.
    std::random_device entropy;
    m_state.noise = seededNoise((std::uint64_t{entropy()} << 32) | entropy());
    m_shaper = ToneShaper(shape);
    m_shaper.start();
    m_exactLength = exactLength;
}

bool ToneSource::fill(std::uint8_t* buffer, std::int32_t& size)
{
    const EngineState before = m_state;
    const bool more = fillOutputBuffer(m_state, m_shaper, m_settings, m_exactLength, buffer, size);
    if (m_observer)
        m_observer(before, m_settings, static_cast<std::uint64_t>(size / m_shaper.frameBytes()));
    return more;
}

} // namespace varnel::engine
