// Throughput of the buffer fill, in samples per second, for the tones the generator
// plays most: a 16-bit sine and triangle, a 16-bit logarithmic sweep and an 8-bit
// pulsed tone. Each iteration fills one buffer of 4096 samples with Loop on, so the
// tone never ends.

#include "engine.h"
#include "parameters.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::int32_t kSamples = 4096;

void fill(benchmark::State& run, SignalTexts texts, std::int32_t waveForm,
          std::int32_t quantization)
{
    EngineState state;
    ApplySignalTexts(state, texts);
    StartTone(state);
    const FillSettings settings{true, waveForm, texts.SweepPage, quantization};
    const std::int32_t size = kSamples * (quantization == 16 ? 2 : 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    for (auto _ : run) {
        FillBuffer(state, buffer.data(), size, settings);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    run.SetItemsProcessed(run.iterations() * kSamples);
}

SignalTexts constantTone()
{
    SignalTexts texts;
    texts.SweepPage = false;
    return texts;
}

void Sine16(benchmark::State& run)
{
    fill(run, constantTone(), 0, 16);
}

void Triangle16(benchmark::State& run)
{
    fill(run, constantTone(), 2, 16);
}

void LogSweepSine16(benchmark::State& run)
{
    fill(run, SignalTexts{}, 0, 16);
}

void PulsedSine8(benchmark::State& run)
{
    SignalTexts texts = constantTone();
    texts.Pulses = "10";
    texts.DutyCycle = "50";
    fill(run, texts, 0, 8);
}

} // namespace

BENCHMARK(Sine16);
BENCHMARK(Triangle16);
BENCHMARK(LogSweepSine16);
BENCHMARK(PulsedSine8);
