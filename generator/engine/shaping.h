#pragma once
// Soft starts and stops and the choice of output channels, as a stage after the fill.
//
// The engine fills mono samples; the shaper takes them as the fill wrote them and
// writes the frames the output plays. Its envelope is a raised cosine (0.5 - 0.5 cos),
// which has no step in value or slope at either end, so what is heard begins and ends
// without a click. The envelope scales the sample's distance from the line the signal
// swings about: 0 normally, the positive offset's 16384 with an offset, so an offset
// signal settles at its own mid value instead of jumping to the zero of the format.
//
// A stop the user asks for is not the shaper's: the output falls from the sample it
// plays next, over the queue it already holds (TAudioOut::StopWithFall).
//
// With no ramp and one channel the stage leaves the fill alone: the bytes the output
// plays are exactly the engine's.

#include "generator/engine/engine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varnel::engine {

enum class OutputChannels : std::int32_t { Mono = 0, Both, Left, Right, Inverted };
inline constexpr std::int32_t kOutputChannelsItems = 5;

inline constexpr std::int32_t channelCount(OutputChannels channels)
{
    return channels == OutputChannels::Mono ? 1 : 2;
}

// The envelope of a rise over `rampSamples` samples at sample `k` of it: 0 at k = 0,
// approaching 1 towards the end; 1 from k = rampSamples on. A fall is a rise played
// backwards, ending on the 0 of its last sample.
double riseGain(std::int64_t k, std::int64_t rampSamples);

// The ramp time in samples at a sample rate.
std::int32_t rampSamples(std::int32_t rampMs, std::int32_t sampleRate);

// The output drops the fill that reaches the end of a tone (that fill reports no more
// data), so what is heard of a tone `samplesLeft` samples from its end, played in fills
// of `samplesPerFill` samples, ends where that fill begins: the samples left to hear.
std::int64_t heardSamplesLeft(std::int64_t samplesLeft, std::int64_t samplesPerFill);

struct ShapeSettings {
    std::int32_t rampSamples = 0;
    OutputChannels channels = OutputChannels::Mono;
    std::int32_t quantization = 16; // 16, or 8 bits, as the engine's fill
    bool offsetEnabled = false;
};

class ToneShaper {
public:
    // The engine's fill: writes `size` bytes of mono samples, false when the tone ended.
    using MonoFill = std::function<bool(std::uint8_t* buffer, std::int32_t size)>;

    explicit ToneShaper(const ShapeSettings& settings = {});

    // Nothing to do: one channel, no ramp.
    bool identity() const;
    bool ramped() const { return m_settings.rampSamples > 0; }
    std::int32_t frameBytes() const;

    // A new start of playback: the next sample is the first of the rise.
    void start();

    // Fills up to `size` bytes of whole frames at `buffer` from `fill`. `samplesLeft`
    // is how many samples remain to be heard before the tone ends by itself (it falls
    // over the last ramp time before that), or negative when it does not end (Loop).
    // Sets `size` to the bytes written. Returns what `fill` returns.
    bool fill(std::uint8_t* buffer, std::int32_t& size, std::int64_t samplesLeft,
              const MonoFill& fill);

    // Shapes `samples` mono samples as the engine wrote them at `mono` into frames at
    // `out`, going on from where the last call ended; `samplesLeft` as for fill.
    // `out` may be `mono` only for one channel.
    void shape(const std::uint8_t* mono, std::int32_t samples, std::uint8_t* out,
               std::int64_t samplesLeft);

private:
    double gain(std::int64_t position, std::optional<std::int64_t> naturalFall) const;

    ShapeSettings m_settings;
    std::int64_t m_position = 0; // samples shaped since the start
    std::vector<std::uint8_t> m_mono;
};

// One fill of the output as the generator makes it for the tone in `state` (started with
// startTone and the shaper's start): up to `size` bytes of the engine's samples through
// the shaper, whose fall before the tone's own end ends where the output stops playing
// the tone. With Loop off and `exactLength`, only the samples left of the tone are
// written, so that the output plays it to its last sample and no further. Sets `size` to
// the bytes written; returns what the engine's fill returns.
bool fillOutputBuffer(EngineState& state, ToneShaper& shaper, const FillSettings& settings,
                      bool exactLength, std::uint8_t* buffer, std::int32_t& size);

} // namespace varnel::engine
