#pragma once
// The tone synthesiser: the engine state, one sample at a time, and the fill of an
// output buffer.
//
// All arithmetic is carried out in long double (x87 80-bit extended precision) and
// rounded to the widths of the state's fields only where a value is stored, and at
// the few points the comments name. Round means round to nearest, ties to even.
//
// Thread: the engine belongs to the UI thread. Fills and changes of the state never
// overlap, so nothing here locks.

#include "generator/engine/noise.h"
#include "generator/engine/waveform.h"

#include <cstdint>
#include <limits>
#include <optional>

// The golden samples and every rounding point are defined in the x87 80-bit extended
// type. Where long double is something else (a plain double with MSVC, a 128-bit quad on
// AArch64 Linux) the engine would compute other samples, and the golden tests would
// fail as if the engine were wrong; stop the build here instead.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the engine's arithmetic is defined in the x87 80-bit extended type: long double "
              "must have a 64-bit mantissa and a 15-bit exponent on this platform");

namespace varnel::engine {

// One instance in the generator. Most of it is derived from the window's parameter
// fields (parameters.h); SampleCounter and Phase are reset at every start of a tone
// (startTone); CurrentSample is never reset.
struct EngineState {
    std::int32_t SampleRate = 0;      // output samples per second
    std::int32_t PulsesPerSecond = 0; // pulse rate of the gate; 0 = continuous
    float DutyFraction = 0.0f;        // sounding fraction of each pulse period
    std::int32_t SamplesPerTone = 0;  // length of a tone, or of one pass of a sweep
    float InitialFreqRatio = 0.0f;    // (initial) frequency / SampleRate, cycles per sample
    double Phase = 0.0;               // oscillator phase in radians
    double PhaseIncrement = 0.0;      // phase advance per sample in radians
    float SweepFactor = 1.0f;         // per-sample multiplier of the increment (log sweep)
    float SweepAddend = 0.0f;         // per-sample addend of the increment (linear sweep)
    float LevelFactor = 1.0f;         // amplitude; 1.0 is full scale
    bool OffsetEnabled = false;       // map samples into the positive half of the range
    std::int32_t SampleCounter = 0;   // samples produced in the current tone
    std::int32_t CurrentSample = 0;   // last computed sample, 16-bit scale
    // The noise generator and its filters: they move on only with the samples of a
    // noise, and a start leaves them as they are (the generator's playback seeds them
    // afresh at its starts, the renderer once per file).
    NoiseState noise = seededNoise(kDefaultNoiseSeed);
};

// The window settings that a fill reads. They cannot change within one fill.
struct FillSettings {
    bool loop = false; // restart the tone at its end
    // The WaveForm list's selection; none (a list without one) plays silence.
    std::optional<engine::WaveForm> waveForm = engine::WaveForm::Sine;
    bool sweepPageActive = false;   // the Sweep page of SignalType is the active one
    std::int32_t quantization = 16; // 16 bits; any other value means 8 bits
};

// 2π in 80-bit extended precision (6.283185307179586477). The phase wrap compares
// against exactly this value.
inline constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;
inline constexpr long double kPi = kTwoPi / 2;

// -1 when x < 0, otherwise +1 (also for 0 and -0).
std::int32_t sign(double x);

// Triangle wave of period 2π between -1 and +1, rising through 0 at phase 0 like the
// sine: arcsin of the sine, with the sine rounded to 32 bits first.
float triangle(float x);

// The positive-offset mapping of a sample: (value div 2) + 16384, div truncating.
std::int32_t positiveOffset(std::int32_t value);

// The 8-bit byte of a 16-bit-scale sample: low 8 bits of (sample div 256) + 128.
std::uint8_t eightBitByte(std::int32_t sample);

// The pulse gate for the sample counted `sampleCounter`: open when
// period × DutyFraction > (counter mod period), with period = SampleRate div
// PulsesPerSecond (truncating). Always open when PulsesPerSecond is 0.
// A pulse rate above the sample rate gives a period of 0; the period is then taken
// as 1 (as -1 for a negative rate), so the gate follows the duty fraction alone:
// open for a positive fraction, and a negative rate stays silent as all negative
// rates do.
bool gateOpen(const EngineState& state, std::int32_t sampleCounter);

// Advances the oscillator by one sample and returns the sample in 16-bit scale (0
// without a wave form, where the gate is open). Writes Phase and PhaseIncrement,
// nothing else. A noise instead leaves the oscillator alone and takes its next value
// where the gate is open, writing only `noise`.
std::int32_t NextSample(EngineState& state, std::optional<WaveForm> waveForm, bool sweepPageActive);

// What the fast fill did, for tests and measurements: how many wave values it
// computed (a noise's included, which never need the extended precision), how many of
// those it had to compute in extended precision because the cheap value lay too close
// to a rounding boundary to decide the sample, and how many oscillator steps it took in
// extended precision because the double step could not be proven the same (or has no
// double form for that sweep).
struct FillCounters {
    std::int64_t evaluated = 0;
    std::int64_t fallbacks = 0;
    std::int64_t extendedSteps = 0;
};

// Fills `size` bytes at `buffer` with samples of 16 bits (signed, little-endian) or
// 8 bits (unsigned), as the output asks for them. Returns false (no more data) when
// the tone has ended and Loop is off, true otherwise. `size` is expected to be a
// positive multiple of the sample width; a size of 0 or less writes nothing, and a
// trailing byte that cannot hold a whole 16-bit sample is set to 0.
//
// fillBuffer is the fast fill the program uses (fastfill.cpp): it produces exactly
// the bytes and the final state of fillBufferReference, the straightforward
// extended-precision engine that computes one long double sine per sample, for every
// input. `counters`, when given, is added to.
bool fillBuffer(EngineState& state, std::uint8_t* buffer, std::int32_t size,
                const FillSettings& settings, FillCounters* counters = nullptr);
bool fillBufferReference(EngineState& state, std::uint8_t* buffer, std::int32_t size,
                         const FillSettings& settings);

// The start of a tone, after the state has been derived: counter and phase to 0.
void startTone(EngineState& state);

} // namespace varnel::engine
