#pragma once
// The tone the generator plays, as the output fills it: the engine state, the shaper
// after it, and the settings each fill reads. The window writes its parameters here when
// a control changes and at the start of a tone; the output's fills read nothing else, so
// a fill never reaches into the window.
//
// Thread: the engine's, the UI thread. The output fills its buffers on the thread that
// owns it (its playing thread only copies filled buffers), and the window writes between
// fills, so a change takes effect at the next fill, as a control read at that fill would.

#include "generator/engine/engine.h"
#include "generator/engine/shaping.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace varnel::engine {

class ToneSource {
public:
    // The state the window derives from its parameter fields; the fills step it on.
    EngineState& state() { return m_state; }
    const EngineState& state() const { return m_state; }

    // The settings the next fill reads.
    void setLoop(bool loop) { m_settings.loop = loop; }
    void setWaveForm(std::optional<WaveForm> waveForm) { m_settings.waveForm = waveForm; }
    void setSweepPageActive(bool active) { m_settings.sweepPageActive = active; }
    void setQuantization(std::int32_t bits) { m_settings.quantization = bits; }
    const FillSettings& fillSettings() const { return m_settings; }

    // A new tone from the state as derived: its counter and phase start again, a noise
    // starts from a fresh seed and the shaper begins its rise. `exactLength` as for
    // fillOutputBuffer.
    void start(const ShapeSettings& shape, bool exactLength);
    // Whether the tone started last rises and falls.
    bool ramped() const { return m_shaper.ramped(); }

    // One fill of the output (fillOutputBuffer): sets `size` to the bytes written and
    // returns false once the tone has ended.
    bool fill(std::uint8_t* buffer, std::int32_t& size);

    // Told of every fill: the state it began from, the settings it read and the output
    // frames it wrote.
    using FillObserver = std::function<void(const EngineState& before, const FillSettings& settings,
                                            std::uint64_t frames)>;
    void setFillObserver(FillObserver observer) { m_observer = std::move(observer); }

private:
    EngineState m_state;
    ToneShaper m_shaper;
    FillSettings m_settings;
    bool m_exactLength = false;
    FillObserver m_observer;
};

} // namespace varnel::engine
