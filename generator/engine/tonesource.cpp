#include "generator/engine/tonesource.h"

namespace varnel::engine {

void ToneSource::start(const ShapeSettings& shape, bool exactLength)
{
    startTone(m_state);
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
