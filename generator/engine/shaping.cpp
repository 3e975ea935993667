/*
 * Scales the engine's mono samples by a rise and a fall and spreads them over the output channels.
 * fillOutputBuffer works out from the engine state how many samples are still to be heard and
 * hands ToneShaper::fill a callback around fillBuffer; the shaper collects the mono samples in a
 * scratch buffer and has shape turn them into frames. m_position carries the envelope from one
 * fill to the next, so fills must run in playing order and a shaper used again needs start before
 * a new tone.
 */
#include "generator/engine/shaping.h"

#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace varnel::engine {

namespace {

// The sample as the 16-bit-scale value the fill converted: exact for 16 bits; for 8
// bits the byte's own value times 256, which converts back to the same byte.
std::int32_t readSample(const std::uint8_t* bytes, std::int32_t width)
{
    // Low byte first; the cast restores the sign, so bytes 00 80 give -32768.
    if (width == 2)
        return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    return (bytes[0] - 128) * 256;
}

void writeSample(std::uint8_t* bytes, std::int32_t width, std::int32_t value)
{
    if (width == 2) {
        const auto bits = static_cast<std::uint32_t>(value);
        bytes[0] = static_cast<std::uint8_t>(bits & 0xFFu);
        bytes[1] = static_cast<std::uint8_t>((bits >> 8) & 0xFFu);
    } else {
        bytes[0] = eightBitByte(value);
    }
}

// The left and right values of a stereo frame for the mono `value`; a silent channel
// holds 0.
std::pair<std::int32_t, std::int32_t> channelValues(OutputChannels channels, std::int32_t value)
{
    switch (channels) {
    case OutputChannels::Left:
        return {value, 0};
    case OutputChannels::Right:
        return {0, value};
    case OutputChannels::Inverted:
        // Negating -32768 gives 32768, one more than 16 bits hold, hence the cap.
        return {value, std::min(-value, 32767)};
    case OutputChannels::Mono:
    case OutputChannels::Both:
        break;
    }
    return {value, value};
}

} // namespace

double riseGain(std::int64_t k, std::int64_t rampSamples)
{
    // Tested first so that a ramp of 0 gives full gain at k = 0 and never reaches the division.
    if (k >= rampSamples)
        return 1.0;
    if (k <= 0)
        return 0.0;
    const double x = static_cast<double>(k) / static_cast<double>(rampSamples);
    return 0.5 - 0.5 * std::cos(3.14159265358979323846 * x);
}

std::int32_t rampSamples(std::int32_t rampMs, std::int32_t sampleRate)
{
    if (rampMs <= 0 || sampleRate <= 0)
        return 0;
    // The product is taken in 64 bits and the division truncates: 5 ms at 11025 Hz gives 55
    // samples.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(rampMs) * sampleRate / 1000);
}

std::int64_t heardSamplesLeft(std::int64_t samplesLeft, std::int64_t samplesPerFill)
{
    if (samplesLeft <= 0 || samplesPerFill <= 0)
        return 0;
    // The - 1 makes a fill that ends exactly with the tone count as dropped too: with fills of
    // 400, 1000 samples left give 800, but 800 left give 400.
    return (samplesLeft - 1) / samplesPerFill * samplesPerFill;
}

ToneShaper::ToneShaper(const ShapeSettings& settings) : m_settings(settings) {}

bool ToneShaper::identity() const
{
    return m_settings.rampSamples <= 0 && m_settings.channels == OutputChannels::Mono;
}

std::int32_t ToneShaper::frameBytes() const
{
    return sampleBytes(m_settings.quantization) * channelCount(m_settings.channels);
}

void ToneShaper::start()
{
    m_position = 0;
}

double ToneShaper::gain(std::int64_t position, std::optional<std::int64_t> naturalFall) const
{
    const std::int64_t ramp = m_settings.rampSamples;
    double g = riseGain(position, ramp);
    // Multiplying lets rise and fall overlap in a short tone. With a ramp of 4 and the fall
    // starting at 6, positions 6 to 9 take the rise at 3, 2, 1, 0; later positions go negative and
    // stay silent.
    if (naturalFall && position >= *naturalFall)
        g *= riseGain(ramp - 1 - (position - *naturalFall), ramp);
    return g;
}

void ToneShaper::shape(const std::uint8_t* mono, std::int32_t samples, std::uint8_t* out,
                       std::int64_t samplesLeft)
{
    const std::int32_t width = sampleBytes(m_settings.quantization);
    const std::int32_t ramp = m_settings.rampSamples;
    // Where the fall before the tone's own end begins; before the start when the tone
    // is shorter than its ramp.
    std::optional<std::int64_t> naturalFall;
    // Fixed before the loop, because samplesLeft counts from the position at the start of this
    // call and m_position moves on below.
    if (samplesLeft >= 0)
        naturalFall = m_position + samplesLeft - ramp;
    const std::int32_t mid = m_settings.offsetEnabled ? 16384 : 0;
    const OutputChannels channels = m_settings.channels;
    for (std::int32_t i = 0; i < samples; ++i, ++m_position) {
        std::int32_t value = readSample(mono + i * width, width);
        if (ramp > 0) {
            const double g = gain(m_position, naturalFall);
            // A gain of 0 lands on mid, not on 0, and a gain between 0 and 1 keeps the result
            // between mid and the sample, so it still fits 16 bits.
            value = mid + static_cast<std::int32_t>(std::lround((value - mid) * g));
        }
        if (channels == OutputChannels::Mono) {
            writeSample(out + i * width, width, value);
            continue;
        }
        const auto [left, right] = channelValues(channels, value);
        writeSample(out + 2 * i * width, width, left);
        writeSample(out + (2 * i + 1) * width, width, right);
    }
}

bool ToneShaper::fill(std::uint8_t* buffer, std::int32_t& size, std::int64_t samplesLeft,
                      const MonoFill& fill)
{
    if (identity())
        return fill(buffer, size);
    const std::int32_t width = sampleBytes(m_settings.quantization);
    // A partial frame is dropped: 1003 bytes at 4 bytes a frame give 250 frames and a size of
    // 1000.
    const std::int32_t count = std::max(size, 0) / frameBytes();
    m_mono.resize(static_cast<std::size_t>(count * width));
    const bool more = fill(m_mono.data(), count * width);
    shape(m_mono.data(), count, buffer, samplesLeft);
    size = count * frameBytes();
    return more;
}

bool fillOutputBuffer(EngineState& state, ToneShaper& shaper, const FillSettings& settings,
                      bool exactLength, std::uint8_t* buffer, std::int32_t& size)
{
    const std::int64_t frameBytes = shaper.frameBytes();
    // Read before the fill moves the counter on; a counter past the tone's length counts as 0
    // left.
    const std::int64_t toneLeft =
        std::max<std::int64_t>(std::int64_t{state.SamplesPerTone} - state.SampleCounter, 0);
    std::int64_t samplesLeft = -1;
    if (!settings.loop && exactLength) {
        size = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::max(size, 0), toneLeft * frameBytes));
        samplesLeft = toneLeft;
    } else if (!settings.loop) {
        // Takes later fills to be as long as this one; the end then stays put from fill to fill:
        // 1000 left in fills of 400 gives 800, and the next fill's 600 gives 400.
        samplesLeft = heardSamplesLeft(toneLeft, size / frameBytes);
    }
    return shaper.fill(buffer, size, samplesLeft, [&](std::uint8_t* bytes, std::int32_t count) {
        return fillBuffer(state, bytes, count, settings);
    });
}

} // namespace varnel::engine
