// Throughput of the buffer fill, in samples per second, for the tones the generator
// plays most: a 16-bit sine, square and triangle, a 16-bit logarithmic sweep, an
// 8-bit pulsed tone, and at 96000 samples/s a 16-bit sine beside the three noises, each
// with the fast fill the program uses and with the
// extended-precision reference. Each iteration fills one buffer of 4096 samples with
// Loop on, so the tone never ends. The fast fill also reports the share of samples
// whose wave value it had to compute in extended precision (fallbacks) and the share
// of oscillator steps it took in extended precision (extended_steps).

#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"

#include <benchmark/benchmark.h>

#include <vector>

using varnel::engine::applySignalTexts;
using varnel::engine::EngineState;
using varnel::engine::fillBuffer;
using varnel::engine::fillBufferReference;
using varnel::engine::FillCounters;
using varnel::engine::FillSettings;
using varnel::engine::SignalTexts;
using varnel::engine::startTone;
using varnel::engine::WaveForm;

namespace {

constexpr std::int32_t kSamples = 4096;

void fill(benchmark::State& run, SignalTexts texts, WaveForm waveForm, std::int32_t quantization,
          bool reference)
{
    EngineState state;
    applySignalTexts(state, texts);
    startTone(state);
    const FillSettings settings{true, waveForm, texts.sweep, quantization};
    const std::int32_t size = kSamples * (quantization == 16 ? 2 : 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    FillCounters counters;
    for (auto _ : run) {
        if (reference)
            fillBufferReference(state, buffer.data(), size, settings);
        else
            fillBuffer(state, buffer.data(), size, settings, &counters);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    run.SetItemsProcessed(run.iterations() * kSamples);
    if (!reference && counters.evaluated > 0) {
        const auto evaluated = static_cast<double>(counters.evaluated);
        run.counters["fallbacks"] = static_cast<double>(counters.fallbacks) / evaluated;
        run.counters["extended_steps"] = static_cast<double>(counters.extendedSteps) / evaluated;
    }
}

SignalTexts constantTone(const char* bandwidth = "22050")
{
    SignalTexts texts;
    texts.sweep = false;
    texts.bandwidth = bandwidth;
    return texts;
}

SignalTexts logSweep(const char* bandwidth = "22050")
{
    SignalTexts texts;
    texts.bandwidth = bandwidth;
    return texts;
}

SignalTexts pulsed()
{
    SignalTexts texts = constantTone();
    texts.pulses = "10";
    texts.dutyCycle = "50";
    return texts;
}

void Sine16(benchmark::State& run, bool reference)
{
    fill(run, constantTone(), WaveForm::Sine, 16, reference);
}

void Square16(benchmark::State& run, bool reference)
{
    fill(run, constantTone(), WaveForm::Square, 16, reference);
}

void Triangle16(benchmark::State& run, bool reference)
{
    fill(run, constantTone(), WaveForm::Triangle, 16, reference);
}

void LogSweepSine16(benchmark::State& run, bool reference)
{
    fill(run, logSweep(), WaveForm::Sine, 16, reference);
}

void LogSweepTriangle16At96000(benchmark::State& run, bool reference)
{
    fill(run, logSweep("48000"), WaveForm::Triangle, 16, reference);
}

void PulsedSine8(benchmark::State& run, bool reference)
{
    fill(run, pulsed(), WaveForm::Sine, 8, reference);
}

// The noises' cost against the sine's, at the highest rate.
void Sine16At96000(benchmark::State& run, bool reference)
{
    fill(run, constantTone("48000"), WaveForm::Sine, 16, reference);
}

void WhiteNoise16At96000(benchmark::State& run, bool reference)
{
    fill(run, constantTone("48000"), WaveForm::WhiteNoise, 16, reference);
}

void PinkNoise16At96000(benchmark::State& run, bool reference)
{
    fill(run, constantTone("48000"), WaveForm::PinkNoise, 16, reference);
}

void BrownNoise16At96000(benchmark::State& run, bool reference)
{
    fill(run, constantTone("48000"), WaveForm::BrownNoise, 16, reference);
}

} // namespace

BENCHMARK_CAPTURE(Sine16, fast, false);
BENCHMARK_CAPTURE(Sine16, reference, true);
BENCHMARK_CAPTURE(Square16, fast, false);
BENCHMARK_CAPTURE(Square16, reference, true);
BENCHMARK_CAPTURE(Triangle16, fast, false);
BENCHMARK_CAPTURE(Triangle16, reference, true);
BENCHMARK_CAPTURE(LogSweepSine16, fast, false);
BENCHMARK_CAPTURE(LogSweepSine16, reference, true);
BENCHMARK_CAPTURE(LogSweepTriangle16At96000, fast, false);
BENCHMARK_CAPTURE(LogSweepTriangle16At96000, reference, true);
BENCHMARK_CAPTURE(PulsedSine8, fast, false);
BENCHMARK_CAPTURE(PulsedSine8, reference, true);
BENCHMARK_CAPTURE(Sine16At96000, fast, false);
BENCHMARK_CAPTURE(WhiteNoise16At96000, fast, false);
BENCHMARK_CAPTURE(PinkNoise16At96000, fast, false);
BENCHMARK_CAPTURE(BrownNoise16At96000, fast, false);
BENCHMARK_CAPTURE(WhiteNoise16At96000, reference, true);
BENCHMARK_CAPTURE(PinkNoise16At96000, reference, true);
BENCHMARK_CAPTURE(BrownNoise16At96000, reference, true);
