/*
 * Turns a requested buffer size into a whole number of frames and decides fill by fill what is
 * queued, dropped or refused. The rule object carries two pieces of state, the count of fills and
 * whether the data has ended, so its next() must see the fills in order. The tone prediction
 * drives that same object in a loop, which keeps its totals in step with the rule.
 */
#include "generator/engine/firstfill.h"

#include <algorithm>

namespace varnel::engine {

std::int32_t outputFillBytes(std::int32_t requestedBytes, std::int32_t frameBytes)
{
    const std::int32_t requested = std::clamp(requestedBytes, 0, kMaxFillBytes);
    const std::int32_t size = requested - requested % frameBytes;
    if (size >= kMinFillBytes)
        return size;
    // Rounds up so the minimum still holds with odd frame sizes: 6-byte frames give 517 / 6 * 6 =
    // 516. frameBytes must be positive.
    return (kMinFillBytes + frameBytes - 1) / frameBytes * frameBytes;
}

std::int32_t outputBufferFrames(std::int32_t bufferSize, std::int32_t quantization,
                                std::int32_t channels)
{
    const std::int32_t frameBytes = sampleBytes(quantization) * channels;
    return outputFillBytes(bufferSize * channels, frameBytes) / frameBytes;
}

OutputBufferRule::OutputBufferRule(std::int32_t numBuffers, bool exactLength)
    : m_numBuffers(numBuffers), m_exactLength(exactLength)
{}

FillUse OutputBufferRule::next(bool more, std::int64_t frames)
{
    const std::int64_t index = m_fills++;
    // Read before the update, so with exact length the fill that reports the end is itself still
    // played.
    const bool ended = m_dataEnded;
    m_dataEnded = m_dataEnded || !more;
    if (m_exactLength) {
        if (ended || frames <= 0)
            return index == 0 ? FillUse::Refuse : FillUse::Drop;
        return FillUse::Play;
    }
    if (index == 0)
        return more ? FillUse::Play : FillUse::Refuse;
    // The start queues all its buffers, whatever their fills returned.
    if (index < m_numBuffers)
        return FillUse::Play;
    return more ? FillUse::Play : FillUse::Drop;
}

bool OutputBufferRule::fillsMore() const
{
    return !(m_exactLength && m_dataEnded);
}

bool OutputBufferRule::ended() const
{
    return m_dataEnded && (m_exactLength || m_fills >= m_numBuffers);
}

void OutputBufferRule::skipFullFills(std::int64_t count)
{
    // Leaves m_dataEnded alone, since skipped fills all had more data to come.
    m_fills += std::max<std::int64_t>(count, 0);
}

PlayedTone playTone(std::int64_t samplesPerTone, std::int32_t framesPerBuffer,
                    std::int32_t numBuffers, bool exactLength)
{
    const std::int64_t size = std::max(framesPerBuffer, 1);
    OutputBufferRule rule(numBuffers, exactLength);
    PlayedTone played;
    for (std::int64_t fill = 0; !rule.ended() && rule.fillsMore(); ++fill) {
        // Past the start buffers, every fill before the one that holds the tone's end is
        // a whole buffer with more to come.
        const std::int64_t lastFull = (samplesPerTone - 1) / size - 1;
        // With 1000 samples, size 100 and 4 buffers, lastFull is 8: fills 4 to 7 are added at
        // once, and fill 8 goes through the rule below.
        if (fill >= numBuffers && fill < lastFull) {
            rule.skipFullFills(lastFull - fill);
            played.heardFrames += (lastFull - fill) * size;
            fill = lastFull;
        }
        const std::int64_t left = std::max<std::int64_t>(samplesPerTone - fill * size, 0);
        const bool more = left > size;
        const std::int64_t frames = exactLength ? std::min(left, size) : size;
        switch (rule.next(more, frames)) {
        case FillUse::Refuse:
            return {true, 0, 0};
        case FillUse::Play:
            played.heardFrames += frames;
            // 250 samples in four buffers of 100 hold 50 frames in the third and 100 in the
            // fourth.
            played.heldFrames += frames - std::min(left, frames);
            break;
        case FillUse::Drop:
            break;
        }
    }
    return played;
}

} // namespace varnel::engine
