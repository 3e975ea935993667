#pragma once
// White, pink and brown noise for the engine: a xoshiro256** generator, the pink and
// brown filters after it, and the scaling of a noise sample to the level.
//
// Level. At level 100 every noise has an RMS 10 dB below that of a full-scale sine
// (32767 / √20 = 7327 in 16-bit scale), and each level step is 1 dB as for a tone.
// The peaks of a noise have no fixed height: a sample beyond full scale is clipped to
// ±32767, never wrapped. White noise here is the sum of four uniform numbers, so it
// never reaches full scale at level 100 (its peaks stay at 0.77 of it); pink and
// brown noise are close to Gaussian and reach it at about 4.5 times their RMS, which
// bench/noise_bands.py measures as far below 0.1 % of the samples.
//
// Every step is plain double arithmetic without library calls, and both fills use
// these same inline functions, so the straightforward and the fast fill produce the
// same bits. Nothing here allocates.

#include "generator/engine/waveform.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace varnel::engine {

// The seed of the engine's noise until something seeds it: the renderer's and the
// export's noise unless told otherwise. The generator's playback seeds afresh at every
// start.
inline constexpr std::uint64_t kDefaultNoiseSeed = 1;

// The noise's RMS at level 100, relative to full scale: 10 dB below a full-scale
// sine's 1/√2, that is 1/√20.
inline constexpr double kNoiseRms = 0.22360679774997896;

// Where the brown noise's leaky integration turns flat, in Hz: far enough below 40 Hz
// that the slope above is whole, and enough leak that the integral never drifts.
inline constexpr double kBrownCornerHz = 5.0;

struct NoiseState {
    std::array<std::uint64_t, 4> generator{}; // xoshiro256** state, never all zero
    std::array<double, 7> pink{};             // the pink filter's seven terms
    double brown = 0.0;                       // the brown filter's output
    double brownInput = 0.0;                  // the brown filter's previous input
};

namespace noise {

constexpr std::uint64_t splitMix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

constexpr std::uint64_t rotl(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// xoshiro256** (Blackman and Vigna): 64 random bits per step.
constexpr std::uint64_t nextBits(std::array<std::uint64_t, 4>& s)
{
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// Square root by Newton's method, for constants.
constexpr double constSqrt(double x)
{
    double r = x > 1 ? x : 1.0;
    for (int i = 0; i < 200; ++i)
        r = 0.5 * (r + x / r);
    return r;
}

// White: the four 16-bit quarters of one step summed (mean 131070, variance
// 4 × (65536² − 1) / 12), scaled to unit variance.
inline constexpr double kWhiteScale = 1.0 / 37837.22723720648;

inline double nextWhite(NoiseState& n)
{
    const std::uint64_t bits = nextBits(n.generator);
    const auto sum = static_cast<std::int64_t>((bits & 0xFFFFu) + ((bits >> 16) & 0xFFFFu) +
                                               ((bits >> 32) & 0xFFFFu) + (bits >> 48));
    return static_cast<double>(sum - 131070) * kWhiteScale;
}

// Pink: Paul Kellet's refined filter, six one-pole terms and a delayed tap summed with
// the input, -3.01 dB per octave within 0.05 dB above 9.2 Hz at 44100 samples/s (and
// above that frequency scaled with the sample rate).
inline constexpr std::array<double, 6> kPinkPoles = {0.99886, 0.99332, 0.96900,
                                                     0.86650, 0.55000, -0.7616};
inline constexpr std::array<double, 6> kPinkGains = {0.0555179, 0.0750759, 0.1538520,
                                                     0.3104856, 0.5329522, -0.0168980};
inline constexpr double kPinkDirect = 0.5362;
inline constexpr double kPinkDelayed = 0.115926;

// The filter's power gain for unit white noise: the energy of its impulse response
// h[0] = Σg + direct, h[1] = Σg·a + delayed, h[n] = Σg·aⁿ.
constexpr double pinkEnergy()
{
    double poles = 0;
    double sumG = 0;
    double sumGA = 0;
    for (std::size_t j = 0; j < kPinkPoles.size(); ++j) {
        sumG += kPinkGains[j];
        sumGA += kPinkGains[j] * kPinkPoles[j];
        for (std::size_t k = 0; k < kPinkPoles.size(); ++k)
            poles += kPinkGains[j] * kPinkGains[k] / (1 - kPinkPoles[j] * kPinkPoles[k]);
    }
    const double h0 = sumG + kPinkDirect;
    const double h1 = sumGA + kPinkDelayed;
    return poles - sumG * sumG - sumGA * sumGA + h0 * h0 + h1 * h1;
}

inline constexpr double kPinkScale = 1.0 / constSqrt(pinkEnergy());

inline double nextPink(NoiseState& n)
{
    const double w = nextWhite(n);
    auto& b = n.pink;
    b[0] = kPinkPoles[0] * b[0] + w * kPinkGains[0];
    b[1] = kPinkPoles[1] * b[1] + w * kPinkGains[1];
    b[2] = kPinkPoles[2] * b[2] + w * kPinkGains[2];
    b[3] = kPinkPoles[3] * b[3] + w * kPinkGains[3];
    b[4] = kPinkPoles[4] * b[4] + w * kPinkGains[4];
    b[5] = kPinkPoles[5] * b[5] + w * kPinkGains[5];
    const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * kPinkDirect;
    b[6] = w * kPinkDelayed;
    return pink * kPinkScale;
}

// Brown: a leaky integrator, y[n] = a·y[n−1] + g·(x[n] + b·x[n−1]). The leak (a below
// 1) keeps the output bounded; the small zero b = 5 − √24 takes back the rise of a
// plain sum's response towards half the sample rate (1 / sin² against 1 / ω²), so that
// the slope stays -6.02 dB per octave up to 10 kHz at 44100 samples/s.
inline constexpr double kBrownZero = 0.10102051443364424;

struct BrownFilter {
    double leak = 0.0;
    double gain = 0.0;
};

// The brown filter at a sample rate; rates below 1000 are taken as 1000.
inline BrownFilter brownFilter(std::int32_t sampleRate)
{
    const double rate = sampleRate > 1000 ? sampleRate : 1000.0;
    const double a = std::exp(-2 * 3.141592653589793 * kBrownCornerHz / rate);
    // Energy of the response: h[0] = 1, h[n] = aⁿ⁻¹(a + b).
    const double tail = a + kBrownZero;
    const double energy = 1 + tail * tail / (1 - a * a);
    return {a, 1 / std::sqrt(energy)};
}

inline double nextBrown(NoiseState& n, const BrownFilter& filter)
{
    const double w = nextWhite(n);
    n.brown = filter.leak * n.brown + filter.gain * (w + kBrownZero * n.brownInput);
    n.brownInput = w;
    return n.brown;
}

// The next noise value of unit RMS; 0 for a wave form that is no noise.
inline double nextUnit(NoiseState& n, WaveForm waveForm, const BrownFilter& brown)
{
    switch (waveForm) {
    case WaveForm::WhiteNoise:
        return nextWhite(n);
    case WaveForm::PinkNoise:
        return nextPink(n);
    case WaveForm::BrownNoise:
        return nextBrown(n, brown);
    case WaveForm::Sine:
    case WaveForm::Square:
    case WaveForm::Triangle:
        break;
    }
    return 0.0;
}

// The factor from a unit value to 16-bit scale at a level factor.
inline double scaleFor(float levelFactor)
{
    return 32767.0 * kNoiseRms * static_cast<double>(levelFactor);
}

// A unit value in 16-bit scale, clipped to ±32767 and rounded to nearest, ties to even
// (NaN, from an unusual level factor, gives 0).
inline std::int32_t sample(double unit, double scale)
{
    double v = unit * scale;
    if (std::isnan(v))
        return 0;
    v = v > 32767.0 ? 32767.0 : (v < -32767.0 ? -32767.0 : v);
    // Adding and subtracting 1.5 × 2^52 rounds to an integer in the current rounding
    // mode, to nearest with ties to even.
    constexpr double shift = 0x1.8p52;
    return static_cast<std::int32_t>((v + shift) - shift);
}

} // namespace noise

// A noise state started from `seed`: the generator's state from splitmix64 of the
// seed, as its authors advise, and the filters at rest.
constexpr NoiseState seededNoise(std::uint64_t seed)
{
    NoiseState n;
    for (std::uint64_t& word : n.generator)
        word = noise::splitMix64(seed);
    return n;
}

} // namespace varnel::engine
