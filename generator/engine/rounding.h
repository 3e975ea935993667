#pragma once
// Rounding of extended-precision results to the widths the engine stores. Each
// helper rounds to nearest, ties to even, and maps what does not fit to a defined
// value instead of leaving the conversion undefined.

#include <cmath>
#include <cstdint>
#include <limits>

namespace varnel::engine {

// Smallest magnitudes that round to infinity in float and double (halfway between
// the largest finite value and the next power of two, where the tie goes to the even
// infinity).
inline constexpr long double kFloatOverflow = 0x1.ffffffp+127L;
inline constexpr long double kDoubleOverflow = 0x1.fffffffffffff8p+1023L;

inline float roundToFloat(long double value)
{
    if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow)
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

inline double roundToDouble(long double value)
{
    if (std::isfinite(value) && std::fabs(value) >= kDoubleOverflow)
        return value > 0 ? std::numeric_limits<double>::infinity()
                         : -std::numeric_limits<double>::infinity();
    return static_cast<double>(value);
}

// Round to nearest, ties to even, saturated to the 32-bit range; NaN gives 0.
inline std::int32_t roundToInt32(long double value)
{
    if (std::isnan(value))
        return 0;
    const long double rounded = std::nearbyint(value);
    if (rounded >= 2147483647.0L)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0L)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// A 64-bit value saturated to the 32-bit range.
inline std::int32_t saturateToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace varnel::engine
