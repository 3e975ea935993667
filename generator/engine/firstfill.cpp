#include "generator/engine/firstfill.h"

#include <algorithm>

namespace varnel::engine {

std::int32_t OutputFillBytes(std::int32_t requestedBytes, std::int32_t frameBytes)
{
    const std::int32_t requested = std::clamp(requestedBytes, 0, kMaxFillBytes);
    const std::int32_t size = requested - requested % frameBytes;
    if (size >= kMinFillBytes)
        return size;
    return (kMinFillBytes + frameBytes - 1) / frameBytes * frameBytes;
}

bool FirstFillEndsTone(std::int32_t samplesPerTone, std::int32_t samplesPerFill)
{
    return samplesPerTone <= samplesPerFill;
}

} // namespace varnel::engine
