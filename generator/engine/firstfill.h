#pragma once
// How the wave output sizes its fills, which of them it plays and when it refuses to
// start a tone, as plain arithmetic: the output applies it fill by fill, and the script
// timeline and the renderer predict with it what a tone sounds like.
//
// The output plays whole buffers. Its first fill must leave data to play, or it refuses
// to start ("There must be at least one filled buffer"). The first NumBuffers fills are
// all played, whatever they return: a tone that ends within them is followed by its last
// sample, held to the end of those buffers. A later fill is played only when it reports
// more data, so a longer tone is cut where the buffer holding its end would begin.
// With exact length, each fill writes only what is left of the tone and is played up to
// there, however early the tone ends; only a tone of no samples is refused.

#include <cstdint>
#include <iterator>
#include <string_view>

namespace varnel::engine {

// The output settings the generator offers, in the order of its lists (the remembered
// settings store an item's index), and what it chooses when it remembers nothing:
// bandwidth 11025 Hz (22050 samples per second), 16 bits, 4 buffers of 16384 bytes.
inline constexpr std::string_view kBandwidthTexts[] = {"5512.5", "11025", "22050", "24000",
                                                       "48000"};
inline constexpr std::int32_t kResolutions[] = {8, 16}; // bits per sample
inline constexpr std::int32_t kBufferCounts[] = {2, 3, 4};
inline constexpr std::int32_t kBufferSizes[] = {4096, 8192, 16384, 32768, 64536};
inline constexpr std::string_view kDefaultBandwidth = "11025";
inline constexpr std::int32_t kDefaultQuantization = 16;
inline constexpr std::int32_t kDefaultBufferSize = 16384;
inline constexpr std::int32_t kDefaultBufferCount = 4;

// The bits per sample of an item of the resolution list; an item outside it (a list with
// nothing chosen) is the default.
constexpr std::int32_t resolutionOfItem(std::int32_t item)
{
    return item >= 0 && item < std::int32_t(std::size(kResolutions))
               ? kResolutions[std::size_t(item)]
               : kDefaultQuantization;
}

// The bytes of one sample at `quantization` bits: 16 bits, or else 8.
constexpr std::int32_t sampleBytes(std::int32_t quantization)
{
    return quantization == 16 ? 2 : 1;
}

// The bytes of every fill for a requested buffer size: whole frames, at least
// kMinFillBytes (rounded up to a whole frame), at most kMaxFillBytes.
inline constexpr std::int32_t kMinFillBytes = 512;
inline constexpr std::int32_t kMaxFillBytes = 1 << 22;
std::int32_t outputFillBytes(std::int32_t requestedBytes, std::int32_t frameBytes);

// The frames of each fill for the buffer size of the output settings, at `quantization` bits
// and `channels` channels: a buffer lasts as long in stereo as in mono (twice the bytes for
// the same frames).
std::int32_t outputBufferFrames(std::int32_t bufferSize, std::int32_t quantization,
                                std::int32_t channels);

// What the output does with one fill.
enum class FillUse {
    Play,   // queue the buffer: what the fill wrote is heard
    Drop,   // the buffer is not queued
    Refuse, // the first fill left nothing to play: the start fails
};

// The output's rule over the fills of one stream, from its start.
class OutputBufferRule {
public:
    OutputBufferRule(std::int32_t numBuffers, bool exactLength);

    // The use of the next fill, which returned `more` (false: the data ends with it) and
    // wrote `frames` frames.
    FillUse next(bool more, std::int64_t frames);
    // Whether the output fills a buffer again once it has been played. Without exact
    // length it always does, until the queue is empty; with it, not after the fill that
    // ended the data, which has nothing left to write.
    bool fillsMore() const;
    // True once no later fill can be played.
    bool ended() const;
    // Counts `count` fills that each wrote a whole buffer and reported more data, which
    // are all played: the middle of a long tone, skipped by a prediction.
    void skipFullFills(std::int64_t count);

private:
    std::int32_t m_numBuffers;
    bool m_exactLength;
    std::int64_t m_fills = 0;
    bool m_dataEnded = false;
};

// What the output plays of a tone of `samplesPerTone` samples started with Loop off.
struct PlayedTone {
    bool refused = false;         // the start fails: nothing is heard
    std::int64_t heardFrames = 0; // frames handed to the device
    std::int64_t heldFrames = 0;  // of them, the tone's last sample held after its end
    // The tone's own samples that are heard; the rest of it is cut.
    std::int64_t toneFrames() const { return heardFrames - heldFrames; }
};

// The output's rule applied to the fills of one tone, in buffers of `framesPerBuffer`
// frames: each fill writes the next buffer of the tone and reports more data while the
// tone has samples after it; with exact length it writes only the samples left.
PlayedTone playTone(std::int64_t samplesPerTone, std::int32_t framesPerBuffer,
                    std::int32_t numBuffers, bool exactLength);

} // namespace varnel::engine
