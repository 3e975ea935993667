// The fast fill: the same bytes and the same final state as fillBufferReference, at
// a fraction of the cost.
//
// The buffer is cut into chunks between events (the end of the tone, a loop restart,
// an edge of the pulse gate, at most kChunk samples), so that within a chunk every
// sample has the same gate and no restart happens. A chunk then takes three passes:
//
// 1. The phases, serially. Each step is the reference's extended-precision step
//    (synthesis::advancePhase): computed in double arithmetic where that is proven
//    to give the same bits, and by the extended-precision step itself otherwise.
// 2. The wave values of the phases from the cheap double evaluations of fastwave.h,
//    in blocks that the compiler vectorises. Each value is checked against its error
//    bound: when the bound cannot decide a rounding (of the final integer, of the
//    square's sign, or of the triangle's two 32-bit roundings), the value is marked
//    unproven. Passes 1 and 2 are interleaved block by block, so that the vector
//    work runs while the phase recurrence waits on its own latency.
// 3. Unproven samples are computed by the reference's own extended-precision
//    evaluation (synthesis::waveValue); then the offset, and the bytes are written.
//
// The 8-bit path's held samples, the gate, the loop restart and the end of a tone
// follow the reference sample for sample; they only move from per sample to per chunk.
// A noise takes none of the passes: its values come from the reference's own steps
// (noise.h), in a loop over the chunk.

#include "generator/engine/engine.h"
#include "generator/engine/fastwave.h"
#include "generator/engine/rounding.h"
#include "generator/engine/synthesis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace varnel::engine {

using namespace synthesis;

namespace {

constexpr std::int32_t kChunk = 512;

// Wave values above this are left to the reference (they only come from level
// factors far above 1), so that every proven value converts to int32 safely.
constexpr double kMaxValue = 0x1p30;

// A candidate value that the cheap evaluation could not prove.
constexpr double kUnproven = std::numeric_limits<double>::quiet_NaN();

// Samples are evaluated in blocks of a fixed size, which the compiler turns into
// whole vectors; a chunk's arrays have room for its last block to be full.
constexpr std::int32_t kBlock = 8;

struct Chunk {
    std::array<double, kChunk + kBlock> phases{};
    std::array<double, kChunk + kBlock> candidates{};
    std::array<std::int32_t, kChunk> values{};
    std::int64_t extendedSteps = 0; // oscillator steps taken in extended precision
};

// Pass 2 for the sine: Round(sin x × scale). The value is proven when it lies further
// than its bound from the nearest half-integer.
struct SineBlock {
    double scale;
    double scaleBound;

    VARNEL_INLINE void operator()(const double* phases, double* candidates) const
    {
        for (std::int32_t j = 0; j < kBlock; ++j) {
            const double x = phases[j];
            const double v = fastwave::sine(x) * scale;
            const double rounded = fastwave::roundToIntegral(v);
            const double bound = std::fabs(v) * fastwave::kRelativeBound + scaleBound;
            const bool proven = (std::fabs(x) <= fastwave::kMaxPhase) &
                                (std::fabs(v) <= kMaxValue) &
                                (std::fabs(v - rounded) < 0.5 - bound);
            candidates[j] = proven ? rounded : kUnproven;
        }
    }
};

// Pass 2 for the square: only the sign of the sine matters (the sine rounded to a
// double is 0, and the square positive, only at a phase of exactly 0). The sign is
// proven when the sine lies further than its bound from 0.
struct SquareBlock {
    double positive;
    double negative;

    VARNEL_INLINE void operator()(const double* phases, double* candidates) const
    {
        for (std::int32_t j = 0; j < kBlock; ++j) {
            const double x = phases[j];
            const double s = fastwave::sine(x);
            const bool proven =
                (std::fabs(x) <= fastwave::kMaxPhase) & (std::fabs(s) > fastwave::bound(s));
            candidates[j] = proven ? (s < 0 ? negative : positive) : kUnproven;
        }
    }
};

// Pass 2 for the triangle: the phase rounded to float p (exact and cheap), a the sine
// of p rounded to float, T = arcsin(a) × 2/π rounded to float (a itself where |a| is
// 1), then Round(T × scale). Each float rounding is proven when both ends of the
// value's bound interval round to the same float (rounding is monotonic, so all of
// the interval does); the interval is widened by one more bound for the rounding of
// its own ends. T × scale is exact in the reference (24 + 39 bits); here its double
// product is within 2^-53 of it, so Round is proven away from the half-integers.
struct TriangleBlock {
    double scale;

    VARNEL_INLINE void operator()(const double* phases, double* candidates) const
    {
        for (std::int32_t j = 0; j < kBlock; ++j) {
            const double x = phases[j];
            const bool inRange = std::fabs(x) <= fastwave::kMaxPhase;
            const auto p = static_cast<float>(inRange ? x : 0.0);

            const double s = fastwave::sine(p);
            const double sBound = 2 * fastwave::bound(s);
            const auto a = static_cast<float>(s - sBound);
            const bool aProven = a == static_cast<float>(s + sBound);

            const bool unit = std::fabs(a) == 1.0f;
            const double t = fastwave::triangleOfSine(a);
            const double tBound = 2 * fastwave::bound(t);
            const auto tLow = static_cast<float>(t - tBound);
            const bool tProven = unit | (tLow == static_cast<float>(t + tBound));
            const double triangle = unit ? static_cast<double>(a) : static_cast<double>(tLow);

            const double v = triangle * scale;
            const double rounded = fastwave::roundToIntegral(v);
            const bool proven = inRange & aProven & tProven & (std::fabs(v) <= kMaxValue) &
                                (std::fabs(v - rounded) < 0.5 - std::fabs(v) * 0x1p-52);
            candidates[j] = proven ? rounded : kUnproven;
        }
    }
};

// ---- the phase recurrence in double arithmetic ----------------------------------
//
// The extended-precision step rounds twice: the exact sum (or product) to 64 bits,
// then to 53. Its x87 form costs a store and a reload per rounding on the serial
// chain. In double arithmetic the sum rounded once to 53 bits is the same value
// unless the 64-bit rounding lands exactly on a midpoint between two doubles, which
// needs the exact rounding error e of the double result s to lie within 2^-64 × |s|
// of half a unit in the last place (ulp) of s without being exactly half an ulp (an
// exact midpoint has 54 bits, the 64-bit rounding keeps it, and both round it to even
// alike). So a step is proven when |e| is below ulp/2 × (1 - 2^-10) or exactly ulp/2,
// and s is no power of two (where the ulp below s is half the ulp above); e is exact
// (Knuth's TwoSum for a sum, a fused multiply-add for a product).
// Any step that is not proven (also infinities, NaNs, subnormal results) is taken by
// the extended-precision step from the same inputs instead.
//
// The wrap: a double compares above the extended 2π exactly when it is above
// kTwoPiBelow, the largest double below it (no double lies in between). Then
// phase - 2π is exact in 64 bits (a multiple of 2^-61 below 8), so the reference
// rounds it only once; here phase - kTwoPiBelow is exact (Sterbenz, for a phase up
// to twice that) and subtracting the rest, kTwoPiRest (exact in a double), rounds it
// once in the same way.

constexpr double kTwoPiBelow = static_cast<double>(kTwoPi);
static_assert(kTwoPiBelow < kTwoPi, "the double nearest 2π lies below the extended 2π");
constexpr double kTwoPiRest = static_cast<double>(kTwoPi - kTwoPiBelow);
static_assert(kTwoPiBelow + static_cast<long double>(kTwoPiRest) == kTwoPi, "exact split");

VARNEL_INLINE bool midpointFar(double s, double e)
{
    const auto bits = std::bit_cast<std::uint64_t>(s);
    const double binade = std::bit_cast<double>(bits & 0x7FF0000000000000u);
    const bool powerOfTwo = (bits & 0x000FFFFFFFFFFFFFu) == 0;
    const double halfUlp = binade * 0x1p-53;
    const double error = std::fabs(e);
    return ((error < halfUlp * (1 - 0x1p-10)) | (error == halfUlp)) & !powerOfTwo &
           (binade >= 0x1p-900);
}

// round53(round64(a + b)) into `sum`, or false.
VARNEL_INLINE bool provenSum(double a, double b, double& sum)
{
    const double s = a + b;
    const double t = s - a;
    const double e = (a - (s - t)) + (b - t);
    sum = s;
    return midpointFar(s, e);
}

// round53(round64(a × b)) into `product`, or false; needs a fused multiply-add.
VARNEL_INLINE bool provenProduct(double a, double b, double& product)
{
    const double p = a * b;
    const double e = std::fma(a, b, -p);
    product = p;
    return midpointFar(p, e);
}

// One step of advancePhaseAs<Kind> in double arithmetic where it is proven, else the
// extended-precision step itself.
template <Sweep Kind, bool Fma>
VARNEL_INLINE void advancePhaseProven(double& phase, double& increment, float factor, float addend,
                                      std::int64_t& extendedSteps)
{
    if constexpr (Kind == Sweep::Any || (Kind == Sweep::Logarithmic && !Fma)) {
        advancePhaseAs<Kind>(phase, increment, factor, addend);
        ++extendedSteps;
    } else {
        double nextPhase;
        bool proven = provenSum(phase, increment, nextPhase);
        double nextIncrement = increment;
        if constexpr (Kind == Sweep::Logarithmic)
            proven &= provenProduct(increment, factor, nextIncrement);
        else if constexpr (Kind == Sweep::Linear)
            proven &= provenSum(increment, addend, nextIncrement);
        if (nextPhase > kTwoPiBelow) {
            proven &= nextPhase <= 2 * kTwoPiBelow;
            nextPhase = (nextPhase - kTwoPiBelow) - kTwoPiRest;
        }
        if (proven) [[likely]] {
            phase = nextPhase;
            increment = nextIncrement;
        } else {
            advancePhaseAs<Kind>(phase, increment, factor, addend);
            ++extendedSteps;
        }
    }
}

template <Sweep Kind, bool Fma>
VARNEL_INLINE void advancePhases(double& phase, double& increment, float factor, float addend,
                                 double* phases, std::int32_t n, std::int64_t& extendedSteps)
{
    for (std::int32_t j = 0; j < n; ++j) {
        advancePhaseProven<Kind, Fma>(phase, increment, factor, addend, extendedSteps);
        phases[j] = phase;
    }
}

// Passes 1 and 2, interleaved by blocks: while the serial phase recurrence of the next
// block runs (bound by the latency of its extended-precision steps), the processor
// evaluates the current block with otherwise idle vector units.
template <Sweep Kind, bool Fma, typename Block>
VARNEL_INLINE void stepAndEvaluate(EngineState& state, Chunk& chunk, std::int32_t n,
                                   const Block& block)
{
    double phase = state.Phase;
    double increment = state.PhaseIncrement;
    const float factor = state.SweepFactor;
    const float addend = state.SweepAddend;
    advancePhases<Kind, Fma>(phase, increment, factor, addend, chunk.phases.data(),
                             std::min(kBlock, n), chunk.extendedSteps);
    for (std::int32_t b = 0; b < n; b += kBlock) {
        const std::int32_t next = b + kBlock;
        if (next < n)
            advancePhases<Kind, Fma>(phase, increment, factor, addend, chunk.phases.data() + next,
                                     std::min(kBlock, n - next), chunk.extendedSteps);
        block(chunk.phases.data() + b, chunk.candidates.data() + b);
    }
    state.Phase = phase;
    if (Kind != Sweep::None) // untouched otherwise, as in the reference (down to a NaN's bits)
        state.PhaseIncrement = increment;
}

template <bool Fma, typename Block>
VARNEL_INLINE void stepAndEvaluate(EngineState& state, Chunk& chunk, std::int32_t n, bool sweep,
                                   const Block& block)
{
    switch (sweepKind(sweep, state.PhaseIncrement, state.SweepFactor, state.SweepAddend)) {
    case Sweep::None:
        stepAndEvaluate<Sweep::None, Fma>(state, chunk, n, block);
        break;
    case Sweep::Logarithmic:
        stepAndEvaluate<Sweep::Logarithmic, Fma>(state, chunk, n, block);
        break;
    case Sweep::Linear:
        stepAndEvaluate<Sweep::Linear, Fma>(state, chunk, n, block);
        break;
    case Sweep::Any:
        stepAndEvaluate<Sweep::Any, Fma>(state, chunk, n, block);
        break;
    }
}

// The oscillator alone, for samples whose value does not depend on the phase (a
// closed gate in the 16-bit path, or no wave form), with the baseline instructions.
template <Sweep Kind>
void step(EngineState& state, std::int32_t n, Chunk& chunk)
{
    double phase = state.Phase;
    double increment = state.PhaseIncrement;
    const float factor = state.SweepFactor;
    const float addend = state.SweepAddend;
    for (std::int32_t j = 0; j < n; ++j)
        advancePhaseProven<Kind, false>(phase, increment, factor, addend, chunk.extendedSteps);
    state.Phase = phase;
    if (Kind != Sweep::None)
        state.PhaseIncrement = increment;
}

void step(EngineState& state, std::int32_t n, bool sweep, Chunk& chunk)
{
    switch (sweepKind(sweep, state.PhaseIncrement, state.SweepFactor, state.SweepAddend)) {
    case Sweep::None:
        step<Sweep::None>(state, n, chunk);
        break;
    case Sweep::Logarithmic:
        step<Sweep::Logarithmic>(state, n, chunk);
        break;
    case Sweep::Linear:
        step<Sweep::Linear>(state, n, chunk);
        break;
    case Sweep::Any:
        step<Sweep::Any>(state, n, chunk);
        break;
    }
}

// Passes 1 and 2 for `n` samples of a wave form, advancing the oscillator.
template <bool Fma>
VARNEL_INLINE void candidates(EngineState& state, Chunk& chunk, std::int32_t n, WaveForm waveForm,
                              bool sweep)
{
    const float levelFactor = state.LevelFactor;
    // 32767 × a float has at most 39 significant bits: exact in double and long double.
    const double scale = 32767.0 * static_cast<double>(levelFactor);
    switch (waveForm) {
    case WaveForm::Sine:
        stepAndEvaluate<Fma>(state, chunk, n, sweep,
                             SineBlock{scale, std::fabs(scale) * fastwave::kAbsoluteBound});
        break;
    case WaveForm::Square: {
        const long double wideScale = 32767.0L * levelFactor;
        stepAndEvaluate<Fma>(state, chunk, n, sweep,
                             SquareBlock{static_cast<double>(roundToInt32(wideScale)),
                                         static_cast<double>(roundToInt32(-wideScale))});
        break;
    }
    case WaveForm::Triangle:
        stepAndEvaluate<Fma>(state, chunk, n, sweep, TriangleBlock{scale});
        break;
    case WaveForm::WhiteNoise:
    case WaveForm::PinkNoise:
    case WaveForm::BrownNoise:
        // The noises are drawn by computeNoise, never here.
        break;
    }
}

// The same code for two instruction sets; AVX2 with FMA evaluates four doubles at a
// time instead of two and has the fused multiply-add for the logarithmic sweep, and
// is chosen where the processor has it.
void candidatesBaseline(EngineState& state, Chunk& chunk, std::int32_t n, WaveForm waveForm,
                        bool sweep)
{
    candidates<false>(state, chunk, n, waveForm, sweep);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2,fma")]] void candidatesAvx2(EngineState& state, Chunk& chunk, std::int32_t n,
                                                WaveForm waveForm, bool sweep)
{
    candidates<true>(state, chunk, n, waveForm, sweep);
}

using CandidatesFunction = void (*)(EngineState&, Chunk&, std::int32_t, WaveForm, bool);

// VARNEL_FAST_FILL_BASELINE in the environment keeps the baseline code even where
// AVX2 is present, so that the tests can run both on one machine.
CandidatesFunction chooseCandidates()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
        std::getenv("VARNEL_FAST_FILL_BASELINE") == nullptr)
        return candidatesAvx2;
    return candidatesBaseline;
}

const CandidatesFunction kCandidates = chooseCandidates();
#else
constexpr auto kCandidates = candidatesBaseline;
#endif

// The wave values of `n` samples, advancing the oscillator. Returns the fallbacks.
std::int64_t computeWave(EngineState& state, Chunk& chunk, std::int32_t n, WaveForm waveForm,
                         bool sweep)
{
    kCandidates(state, chunk, n, waveForm, sweep);
    const float levelFactor = state.LevelFactor;
    // Pass 3.
    std::int64_t fallbacks = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const double candidate = chunk.candidates[j];
        if (std::isnan(candidate)) {
            chunk.values[j] = waveValue(chunk.phases[j], waveForm, levelFactor);
            ++fallbacks;
        } else {
            chunk.values[j] = static_cast<std::int32_t>(candidate);
        }
    }
    return fallbacks;
}

// The values of `n` samples of a noise, from the same steps as the reference's
// NextSample, with the noise state kept in registers over the chunk.
template <WaveForm Noise>
void computeNoise(EngineState& state, Chunk& chunk, std::int32_t n)
{
    NoiseState generator = state.noise;
    const noise::BrownFilter brown = noise::brownFilter(state.SampleRate);
    const double scale = noise::scaleFor(state.LevelFactor);
    for (std::int32_t j = 0; j < n; ++j)
        chunk.values[j] = noise::sample(noise::nextUnit(generator, Noise, brown), scale);
    state.noise = generator;
}

void computeNoise(EngineState& state, Chunk& chunk, std::int32_t n, WaveForm waveForm)
{
    switch (waveForm) {
    case WaveForm::WhiteNoise:
        computeNoise<WaveForm::WhiteNoise>(state, chunk, n);
        break;
    case WaveForm::PinkNoise:
        computeNoise<WaveForm::PinkNoise>(state, chunk, n);
        break;
    case WaveForm::BrownNoise:
        computeNoise<WaveForm::BrownNoise>(state, chunk, n);
        break;
    case WaveForm::Sine:
    case WaveForm::Square:
    case WaveForm::Triangle:
        break;
    }
}

// The gate from the current counter on: whether it is open, and for how many samples
// (at least 1) it stays so. For a counter c >= 0 and a period P, the gate is open when
// P × DutyFraction > c mod |P|; the product is exact in long double (at most 32 + 24
// bits), so for the whole-number remainder r that is r < K with K = ceil(P ×
// DutyFraction) limited to 0 .. |P|. A negative counter only comes from unusual
// states; it is taken one sample at a time.
struct GateRun {
    bool open = true;
    std::int64_t length = std::numeric_limits<std::int64_t>::max();
};

GateRun gateRun(const EngineState& state)
{
    if (state.PulsesPerSecond == 0)
        return {};
    const std::int32_t counter = state.SampleCounter;
    if (counter < 0)
        return {gateOpen(state, counter), 1};
    const std::int64_t period = pulsePeriod(state);
    const std::int64_t span = period < 0 ? -period : period;
    const std::int64_t r = counter % period;
    const long double product = static_cast<long double>(period) * state.DutyFraction;
    std::int64_t open = 0;
    if (product >= static_cast<long double>(span))
        open = span;
    else if (product > 0)
        open = static_cast<std::int64_t>(std::ceil(product));
    if (r < open)
        return {true, open == span ? span - r : open - r};
    return {false, span - r};
}

void writeSamples(std::uint8_t* out, const std::int32_t* values, std::int32_t n, bool eightBit)
{
    if (eightBit) {
        for (std::int32_t j = 0; j < n; ++j)
            out[j] = eightBitByte(values[j]);
    } else {
        for (std::int32_t j = 0; j < n; ++j) {
            const auto bits = static_cast<std::uint32_t>(values[j]);
            out[2 * j] = static_cast<std::uint8_t>(bits & 0xFFu);
            out[2 * j + 1] = static_cast<std::uint8_t>((bits >> 8) & 0xFFu);
        }
    }
}

void writeHeld(std::uint8_t* out, std::int32_t sample, std::int32_t n, bool eightBit)
{
    if (eightBit) {
        std::fill(out, out + n, eightBitByte(sample));
    } else {
        const auto bits = static_cast<std::uint32_t>(sample);
        for (std::int32_t j = 0; j < n; ++j) {
            out[2 * j] = static_cast<std::uint8_t>(bits & 0xFFu);
            out[2 * j + 1] = static_cast<std::uint8_t>((bits >> 8) & 0xFFu);
        }
    }
}

// The counter after n more samples, as n calls of advanceCounter leave it.
void advanceCounterBy(EngineState& state, std::int32_t n)
{
    const std::int64_t next = static_cast<std::int64_t>(state.SampleCounter) + n;
    state.SampleCounter = static_cast<std::int32_t>(std::min<std::int64_t>(next, kCounterMax));
}

} // namespace

bool fillBuffer(EngineState& state, std::uint8_t* buffer, std::int32_t size,
                const FillSettings& settings, FillCounters* counters)
{
    const bool loop = settings.loop;
    const bool eightBit = settings.quantization != 16;
    const std::int32_t width = eightBit ? 1 : 2;
    const std::int32_t samples = size > 0 ? size / width : 0;
    const std::optional<WaveForm> waveForm = settings.waveForm;
    const bool noise = waveForm && isNoise(*waveForm);

    Chunk chunk;
    std::int64_t evaluated = 0;
    std::int64_t fallbacks = 0;
    for (std::int32_t i = 0; i < samples;) {
        std::uint8_t* out = buffer + static_cast<std::ptrdiff_t>(i) * width;
        const std::int32_t left = samples - i;
        if (!toneRunning(state, loop)) {
            // The tone has ended (Loop is off): the rest holds its last sample.
            writeHeld(out, state.CurrentSample, left, eightBit);
            advanceCounterBy(state, left);
            break;
        }
        // No restart and no end of the tone inside a chunk: it stops where the counter
        // reaches SamplesPerTone, or after one sample when it is already there.
        std::int64_t n = std::min(left, kChunk);
        if (state.SampleCounter < state.SamplesPerTone)
            n = std::min<std::int64_t>(n, static_cast<std::int64_t>(state.SamplesPerTone) -
                                              state.SampleCounter);
        else
            n = 1;
        const GateRun gate = gateRun(state);
        n = std::min(n, gate.length);
        const auto count = static_cast<std::int32_t>(n);

        if (eightBit && !gate.open) {
            // The 8-bit path does not compute while the gate is closed: the oscillator
            // stands still and the last open sample is held.
            writeHeld(out, state.CurrentSample, count, eightBit);
        } else {
            if (noise && gate.open) {
                computeNoise(state, chunk, count, *waveForm);
                evaluated += count;
            } else if (gate.open && waveForm) {
                fallbacks += computeWave(state, chunk, count, *waveForm, settings.sweepPageActive);
                evaluated += count;
            } else {
                // A noise's closed gate leaves the oscillator alone, as it always does.
                if (!noise)
                    step(state, count, settings.sweepPageActive, chunk);
                std::fill(chunk.values.begin(), chunk.values.begin() + count, 0);
            }
            if (state.OffsetEnabled) {
                for (std::int32_t j = 0; j < count; ++j)
                    chunk.values[j] = positiveOffset(chunk.values[j]);
            }
            writeSamples(out, chunk.values.data(), count, eightBit);
            state.CurrentSample = chunk.values[count - 1];
        }
        advanceCounterBy(state, count);
        loopRestart(state, loop);
        i += count;
    }
    if (!eightBit && size > 0 && size % 2 != 0)
        buffer[size - 1] = 0;
    if (counters) {
        counters->evaluated += evaluated;
        counters->fallbacks += fallbacks;
        counters->extendedSteps += chunk.extendedSteps;
    }
    return !(state.SampleCounter >= state.SamplesPerTone && !loop);
}

} // namespace varnel::engine
