// The noises as the engine fills them: their spectra (Welch's method over a few
// seconds, from a fixed seed), their level and clipping, and their seeding.

#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"
#include "generator/engine/shaping.h"
#include "generator/engine/tonesource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <vector>

using namespace varnel::engine;

namespace {

// `seconds` of a noise at `sampleRate`, 16 bits, from the default seed.
std::vector<double> noiseSamples(WaveForm waveForm, std::int32_t sampleRate, double seconds,
                                 float levelFactor = 1.0f, std::uint64_t seed = kDefaultNoiseSeed)
{
    EngineState state;
    state.SampleRate = sampleRate;
    state.SamplesPerTone = static_cast<std::int32_t>(sampleRate * seconds);
    state.LevelFactor = levelFactor;
    state.noise = seededNoise(seed);
    startTone(state);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.SamplesPerTone) * 2);
    fillBuffer(state, bytes.data(), static_cast<std::int32_t>(bytes.size()),
               FillSettings{false, waveForm, false, 16});
    std::vector<double> samples;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return samples;
}

// In-place radix-2 FFT.
void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Welch's power spectrum: Hann-windowed segments of `n` samples, half overlapping,
// periodograms averaged (in arbitrary units; only ratios are compared).
std::vector<double> welch(const std::vector<double>& x, std::size_t n)
{
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
    std::vector<double> power(n / 2 + 1, 0.0);
    std::size_t count = 0;
    for (std::size_t start = 0; start + n <= x.size(); start += n / 2, ++count) {
        std::vector<std::complex<double>> segment(n);
        for (std::size_t i = 0; i < n; ++i)
            segment[i] = x[start + i] * window[i];
        fft(segment);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(segment[k]);
    }
    for (double& p : power)
        p /= double(count);
    return power;
}

struct Spectrum {
    double slope;     // least-squares line through the band levels, dB per octave
    double deviation; // largest distance of a band level from the ideal line, dB
};

// Band levels a third of an octave wide, evenly spaced from `low` to `high` Hz, against
// the ideal slope.
Spectrum measure(const std::vector<double>& samples, std::int32_t sampleRate, double low,
                 double high, double idealSlope)
{
    // Bins about 2.7 Hz apart at 44100 or 48000 samples/s, 2.9 Hz at 96000.
    const std::size_t n = sampleRate > 48000 ? 32768 : 16384;
    const std::vector<double> power = welch(samples, n);
    const double binHz = double(sampleRate) / double(n);
    const int steps = static_cast<int>(std::ceil(3 * std::log2(high / low)));
    std::vector<double> octaves;
    std::vector<double> levels;
    for (int k = 0; k <= steps; ++k) {
        const double centre = low * std::pow(high / low, double(k) / steps);
        double sum = 0;
        int bins = 0;
        for (std::size_t b = 1; b < power.size(); ++b) {
            const double f = double(b) * binHz;
            if (f >= centre * std::pow(2, -1.0 / 6) && f < centre * std::pow(2, 1.0 / 6)) {
                sum += power[b];
                ++bins;
            }
        }
        octaves.push_back(std::log2(centre));
        levels.push_back(10 * std::log10(sum / bins));
    }
    const double count = double(octaves.size());
    const double meanX = std::accumulate(octaves.begin(), octaves.end(), 0.0) / count;
    const double meanY = std::accumulate(levels.begin(), levels.end(), 0.0) / count;
    double sxy = 0;
    double sxx = 0;
    double meanResidual = 0;
    for (std::size_t i = 0; i < octaves.size(); ++i) {
        sxy += (octaves[i] - meanX) * (levels[i] - meanY);
        sxx += (octaves[i] - meanX) * (octaves[i] - meanX);
        meanResidual += (levels[i] - idealSlope * octaves[i]) / count;
    }
    double deviation = 0;
    for (std::size_t i = 0; i < octaves.size(); ++i)
        deviation =
            std::max(deviation, std::fabs(levels[i] - idealSlope * octaves[i] - meanResidual));
    return {sxy / sxx, deviation};
}

double rmsRelativeToFullScaleSineDb(const std::vector<double>& samples)
{
    double sum = 0;
    for (const double s : samples)
        sum += s * s;
    return 20 * std::log10(std::sqrt(sum / double(samples.size())) / (32767 / std::sqrt(2.0)));
}

struct SpectrumCase {
    const char* name;
    WaveForm waveForm;
    std::int32_t sampleRate;
    double low;
    double high;
    double idealSlope;
};

class NoiseSpectrum : public testing::TestWithParam<SpectrumCase> {};

// Thirty seconds give band levels within 0.2 dB of the long-run spectrum from 100 Hz up
// (bench/noise_bands.py measures a minute from 20 Hz). One pink pole moved from
// 0.8665 to 0.9 gives a slope of -3.14 and a deviation of 0.5 dB; a brown without the
// zero that straightens its top octaves 0.63 dB.
TEST_P(NoiseSpectrum, HasItsSlopeAndIsSmooth)
{
    const SpectrumCase& c = GetParam();
    const Spectrum s = measure(noiseSamples(c.waveForm, c.sampleRate, 30.0), c.sampleRate, c.low,
                               c.high, c.idealSlope);
    EXPECT_NEAR(s.slope, c.idealSlope, 0.05);
    EXPECT_LT(s.deviation, 0.35);
}

const double kPinkSlope = -10 * std::log10(2.0);
const double kBrownSlope = -20 * std::log10(2.0);

INSTANTIATE_TEST_SUITE_P(
    Table, NoiseSpectrum,
    testing::Values(SpectrumCase{"White44100", WaveForm::WhiteNoise, 44100, 100, 0.9 * 22050, 0},
                    SpectrumCase{"Pink44100", WaveForm::PinkNoise, 44100, 100, 10000, kPinkSlope},
                    SpectrumCase{"Pink96000", WaveForm::PinkNoise, 96000, 100, 10000, kPinkSlope},
                    SpectrumCase{"Brown44100", WaveForm::BrownNoise, 44100, 100, 10000,
                                 kBrownSlope}),
    [](const testing::TestParamInfo<SpectrumCase>& param) { return param.param.name; });

// Level 100 puts every noise's RMS 10 dB below a full-scale sine's, and each step
// down is 1 dB. A minute, as most of a brown noise's power lies in its slow swings.
TEST(NoiseLevel, Level100Is10DbBelowAFullScaleSineAndEachStepIs1Db)
{
    for (const WaveForm waveForm :
         {WaveForm::WhiteNoise, WaveForm::PinkNoise, WaveForm::BrownNoise}) {
        const double full = rmsRelativeToFullScaleSineDb(noiseSamples(waveForm, 11025, 60.0));
        EXPECT_NEAR(full, -10.0, 0.25) << waveFormName(waveForm);
        const double level80 = rmsRelativeToFullScaleSineDb(
            noiseSamples(waveForm, 11025, 60.0, levelFactorForLevel(80)));
        EXPECT_NEAR(level80 - full, -20.0, 0.01) << waveFormName(waveForm);
    }
}

// A sample beyond full scale is clipped, never wrapped: far above full scale every
// sample keeps the sign of the same noise at level 100.
TEST(NoiseLevel, ClipsAtFullScaleWithoutWrapping)
{
    const std::vector<double> normal = noiseSamples(WaveForm::PinkNoise, 44100, 1.0);
    const std::vector<double> loud = noiseSamples(WaveForm::PinkNoise, 44100, 1.0, 1000.0f);
    std::int64_t clipped = 0;
    for (std::size_t i = 0; i < normal.size(); ++i) {
        ASSERT_LE(std::fabs(loud[i]), 32767);
        if (normal[i] != 0) {
            ASSERT_EQ(loud[i] > 0, normal[i] > 0) << "sample " << i;
        }
        clipped += std::fabs(loud[i]) == 32767;
    }
    EXPECT_GT(clipped, static_cast<std::int64_t>(normal.size()) / 2);
}

// At level 100 clipping is rare: below 0.1 % of the samples for every noise.
TEST(NoiseLevel, RarelyClipsAtLevel100)
{
    for (const WaveForm waveForm :
         {WaveForm::WhiteNoise, WaveForm::PinkNoise, WaveForm::BrownNoise}) {
        const std::vector<double> samples = noiseSamples(waveForm, 96000, 10.0);
        const auto clipped = std::count_if(samples.begin(), samples.end(),
                                           [](double s) { return std::fabs(s) >= 32767; });
        EXPECT_LT(double(clipped) / double(samples.size()), 0.001) << waveFormName(waveForm);
    }
}

TEST(NoiseSeed, SameSeedSameNoiseOtherSeedOtherNoise)
{
    EXPECT_EQ(noiseSamples(WaveForm::BrownNoise, 22050, 0.5, 1.0f, 7),
              noiseSamples(WaveForm::BrownNoise, 22050, 0.5, 1.0f, 7));
    EXPECT_NE(noiseSamples(WaveForm::WhiteNoise, 22050, 0.5, 1.0f, 7),
              noiseSamples(WaveForm::WhiteNoise, 22050, 0.5, 1.0f, 8));
}

// The generator's playback: each start sounds a noise of its own.
TEST(NoiseSeed, EachStartOfThePlaybackDrawsAFreshNoise)
{
    ToneSource source;
    source.state().SampleRate = 44100;
    source.state().SamplesPerTone = 44100;
    source.setWaveForm(WaveForm::WhiteNoise);
    const auto firstFill = [&] {
        source.start(ShapeSettings{}, false);
        std::vector<std::uint8_t> bytes(2048);
        auto size = static_cast<std::int32_t>(bytes.size());
        source.fill(bytes.data(), size);
        return bytes;
    };
    const std::vector<std::uint8_t> first = firstFill();
    EXPECT_NE(firstFill(), first);
}

// Both channels carry the same noise; Both, Right Inverted inverts it on the right.
TEST(NoiseChannels, BothCarryTheSameNoiseAndInvertedInvertsTheRight)
{
    for (const OutputChannels channels : {OutputChannels::Both, OutputChannels::Inverted}) {
        ToneSource source;
        source.state().SampleRate = 44100;
        source.state().SamplesPerTone = 44100;
        source.setWaveForm(WaveForm::PinkNoise);
        source.start(ShapeSettings{0, channels, 16, false}, false);
        std::vector<std::uint8_t> bytes(4 * 4096);
        auto size = static_cast<std::int32_t>(bytes.size());
        source.fill(bytes.data(), size);
        ASSERT_EQ(size, 4 * 4096);
        int nonZero = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const auto left = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
            const auto right = static_cast<std::int16_t>(bytes[i + 2] | (bytes[i + 3] << 8));
            ASSERT_EQ(right, channels == OutputChannels::Both ? left : -left) << "frame " << i / 4;
            nonZero += left != 0;
        }
        EXPECT_GT(nonZero, 4000);
    }
}

// A noise leaves the oscillator alone, so the phase that a tone would go on from is
// where it was.
TEST(NoiseSeed, NoiseLeavesTheOscillatorAlone)
{
    EngineState state;
    state.SampleRate = 44100;
    state.SamplesPerTone = 44100;
    deriveFrequencies(state, false, "1000", "1000", "1000", true);
    startTone(state);
    const EngineState before = state;
    std::vector<std::uint8_t> bytes(4000);
    fillBuffer(state, bytes.data(), 4000, FillSettings{false, WaveForm::PinkNoise, false, 16});
    EXPECT_EQ(state.Phase, before.Phase);
    EXPECT_EQ(state.PhaseIncrement, before.PhaseIncrement);
    EXPECT_EQ(state.SampleCounter, 2000);
}

} // namespace
