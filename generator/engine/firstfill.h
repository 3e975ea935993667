#pragma once
// How the wave output sizes its fills and when it refuses to start a tone, as plain
// arithmetic: the output applies it, and the script timeline predicts a run with it.

#include <cstdint>

namespace varnel::engine {

// The bytes of every fill for a requested buffer size: whole frames, at least
// kMinFillBytes (rounded up to a whole frame), at most kMaxFillBytes.
inline constexpr std::int32_t kMinFillBytes = 512;
inline constexpr std::int32_t kMaxFillBytes = 1 << 22;
std::int32_t OutputFillBytes(std::int32_t requestedBytes, std::int32_t frameBytes);

// The output fills its first buffer at the start and refuses to start ("There must be
// at least one filled buffer") when that fill reports no more data. A fill from a
// fresh start with Loop off reports that once the sample counter has reached the
// tone's length, so a tone no longer than one fill cannot start.
bool FirstFillEndsTone(std::int32_t samplesPerTone, std::int32_t samplesPerFill);

} // namespace varnel::engine
