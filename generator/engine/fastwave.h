#pragma once
// Cheap double-precision wave forms for the fast fill, and the error bound with which
// the fill proves each sample against the extended-precision engine.
//
// The functions are plain arithmetic (no library calls except sqrt, no branches), so
// that the compiler vectorises the fill's loops over a chunk of phases.
//
// Error bound. The fill takes a cheap value as proof of a sample only when every value
// within kRelativeBound × |value| + kAbsoluteBound of it rounds to the same result;
// otherwise it computes that sample in extended precision. The bound must cover the
// distance between the cheap value and the value the extended-precision engine
// rounds, which is at most the sum of:
//
// - The extended-precision engine's own error: glibc documents its long double sin,
//   atan and sqrt as within a few ulp (2^-63 relative each) of the exact result, and
//   the few long double operations around them add a few 2^-64. Together far below
//   2^-56 relative.
//
// - sine(x), for |x| <= kMaxPhase: k is the integer nearest x/π (|k| <= 3) and
//   r = (x - k·kPiHi) - k·kPiLo. kPiHi is π rounded to double; its three lowest bits
//   are zero, so k·kPiHi is exact. kPiLo is the rest of π rounded to double, and
//   |π - kPiHi - kPiLo| < 3e-33. Where x is near kπ the first subtraction is exact
//   (Sterbenz), elsewhere r is far from 0, so r = (x - kπ)(1 + d) + e with
//   |d| <= 2^-52 and |e| <= 1e-32. Then sin x = (-1)^k sin r with |r| <= π/2 + 2^-50.
//   The Taylor series of sin r stops after r^17; its terms alternate and decrease,
//   so the remainder is below |r|^19/19!, which relative to |sin r| >= 2|r|/π is below
//   4.5e-14. Horner's rule in z = r² stays within 10 × 2^-53 relative (the sum
//   1 + z·Q(z) is at least 0.63, so nothing cancels). In all: relative error below
//   5e-14 (under 2^-44) plus an absolute 1e-32.
//
// - triangleOfSine(a) = arcsin(a) × 2/π for a float |a| < 1: for |a| <= 1/2 the
//   Taylor series of arcsin in z = a² (all terms positive) up to a^41 leaves a
//   remainder below 1e-15 × |a|. For |a| > 1/2 it uses
//   arcsin a = π/2 - 2 arcsin √((1 - |a|) / 2): 1 - |a| is exact (Sterbenz), the
//   square root is correctly rounded and the same series applies with z <= 1/4; the
//   subtraction in 1 - (4/π) arcsin s loses at most a factor 3 because the result is
//   at least 1/3. Horner's rule with positive terms stays within 45 × 2^-53. In all:
//   relative error below 2e-14 (under 2^-45).
//
// kRelativeBound = 2^-36 (about 1.5e-11) is more than 250 times the larger of these,
// and kAbsoluteBound = 2^-60 covers the absolute parts with room to spare (it would
// even cover a sine whose argument reduction used a 64-bit π). The fast-wave tests
// measure the actual errors against long double and check that they stay below the
// derived 2^-44 and 2^-45.

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

// The fill compiles its loops once for the baseline instruction set and once for
// AVX2 with FMA, and picks one at run time; these helpers must be inlined into each
// so that they are compiled for both. (A fused multiply-add only removes roundings,
// so the bounds above hold with or without it.)
#if defined(__GNUC__) || defined(__clang__)
#define VARNEL_INLINE [[gnu::always_inline]] inline
#else
#define VARNEL_INLINE inline
#endif

namespace varnel::engine {

namespace fastwave {

inline constexpr double kRelativeBound = 0x1p-36;
inline constexpr double kAbsoluteBound = 0x1p-60;

// Phases beyond this are left to the extended-precision engine (the oscillator keeps
// its phase between 0 and 2π; anything else comes only from unusual states).
inline constexpr double kMaxPhase = 8.0;

inline constexpr double kPiHi = 0x1.921fb54442d18p+1;
inline constexpr double kPiLo = 0x1.1a62633145c07p-53;
inline constexpr double kInvPi = 0x1.45f306dc9c883p-2;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Adding and subtracting 1.5 × 2^52 rounds a double of magnitude below 2^51 to an
// integer, to nearest with ties to even (the current rounding mode), without a call.
inline constexpr double kRoundingShift = 0x1.8p52;

VARNEL_INLINE double roundToIntegral(double v)
{
    return (v + kRoundingShift) - kRoundingShift;
}

namespace detail {

// (-1)^n / (2n+1)! for n = 1 .. 8: the Taylor coefficients of sin r after r.
constexpr std::array<double, 8> sineCoefficients()
{
    std::array<double, 8> c{};
    long double term = 1.0L;
    for (std::size_t n = 1; n <= c.size(); ++n) {
        term = -term / static_cast<long double>((2 * n) * (2 * n + 1));
        c[n - 1] = static_cast<double>(term);
    }
    return c;
}

// (2n)! / (4^n (n!)² (2n+1)) for n = 1 .. 20: the Taylor coefficients of arcsin a
// after a.
constexpr std::array<double, 20> arcsineCoefficients()
{
    std::array<double, 20> c{};
    long double central = 1.0L; // (2n)! / (4^n (n!)²)
    for (std::size_t n = 1; n <= c.size(); ++n) {
        central = central * static_cast<long double>(2 * n - 1) / static_cast<long double>(2 * n);
        c[n - 1] = static_cast<double>(central / static_cast<long double>(2 * n + 1));
    }
    return c;
}

inline constexpr std::array<double, 8> kSine = sineCoefficients();
inline constexpr std::array<double, 20> kArcsine = arcsineCoefficients();

// Horner's rule, unrolled at compile time so that the loops around it vectorise.
template <std::size_t N, std::size_t... I>
VARNEL_INLINE double hornerUnrolled(double z, const std::array<double, N>& c,
                                    std::index_sequence<I...>)
{
    double p = c[N - 1];
    ((p = p * z + c[N - 2 - I]), ...);
    return p;
}

template <std::size_t N>
VARNEL_INLINE double horner(double z, const std::array<double, N>& c)
{
    return hornerUnrolled(z, c, std::make_index_sequence<N - 1>{});
}

} // namespace detail

// sin x for |x| <= kMaxPhase, within the bound above.
VARNEL_INLINE double sine(double x)
{
    const double k = roundToIntegral(x * kInvPi);
    const double r = (x - k * kPiHi) - k * kPiLo;
    const double z = r * r;
    const double s = r + r * (z * detail::horner(z, detail::kSine));
    const double half = k * 0.5;
    return half != roundToIntegral(half) ? -s : s;
}

// arcsin(a) × 2/π for |a| <= 1, within the bound above.
VARNEL_INLINE double triangleOfSine(double a)
{
    const double m = std::fabs(a);
    const bool small = m <= 0.5;
    const double z = small ? m * m : (1.0 - m) * 0.5;
    const double s = small ? m : std::sqrt(z);
    const double arcsine = s + s * (z * detail::horner(z, detail::kArcsine));
    const double t = small ? kTwoOverPi * arcsine : 1.0 - 2.0 * kTwoOverPi * arcsine;
    return std::copysign(t, a);
}

// The cheap value's error bound, as the fill uses it.
VARNEL_INLINE double bound(double value)
{
    return std::fabs(value) * kRelativeBound + kAbsoluteBound;
}

} // namespace fastwave

} // namespace varnel::engine
