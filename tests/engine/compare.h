#pragma once
// Runs the fast fill and the extended-precision reference side by side from the same
// state and compares every byte, every return value and the whole final state after
// each fill. Also the table of tones that both the everyday and the long comparison
// run.

#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Fill sizes in bytes, taken in turn: the largest buffers, tiny and odd ones (a
// trailing byte of a 16-bit fill), so that chunks start and end everywhere.
inline const std::vector<std::int32_t> kFillSizes16 = {8192, 2, 64536, 333, 4096, 7, 30000};
inline const std::vector<std::int32_t> kFillSizes8 = {4096, 1, 64536, 333, 2, 17, 30000};

inline testing::AssertionResult sameState(const varnel::engine::EngineState& fast,
                                          const varnel::engine::EngineState& reference)
{
    std::ostringstream differences;
    auto compare = [&](const char* name, auto a, auto b) {
        if constexpr (std::is_floating_point_v<decltype(a)>) {
            if (std::memcmp(&a, &b, sizeof a) != 0)
                differences << ' ' << name << ' ' << a << " != " << b;
        } else if (a != b) {
            differences << ' ' << name << ' ' << a << " != " << b;
        }
    };
    compare("SampleRate", fast.SampleRate, reference.SampleRate);
    compare("PulsesPerSecond", fast.PulsesPerSecond, reference.PulsesPerSecond);
    compare("DutyFraction", fast.DutyFraction, reference.DutyFraction);
    compare("SamplesPerTone", fast.SamplesPerTone, reference.SamplesPerTone);
    compare("InitialFreqRatio", fast.InitialFreqRatio, reference.InitialFreqRatio);
    compare("Phase", fast.Phase, reference.Phase);
    compare("PhaseIncrement", fast.PhaseIncrement, reference.PhaseIncrement);
    compare("SweepFactor", fast.SweepFactor, reference.SweepFactor);
    compare("SweepAddend", fast.SweepAddend, reference.SweepAddend);
    compare("LevelFactor", fast.LevelFactor, reference.LevelFactor);
    compare("OffsetEnabled", fast.OffsetEnabled, reference.OffsetEnabled);
    compare("SampleCounter", fast.SampleCounter, reference.SampleCounter);
    compare("CurrentSample", fast.CurrentSample, reference.CurrentSample);
    if (std::memcmp(&fast.noise, &reference.noise, sizeof fast.noise) != 0)
        differences << " Noise";
    if (differences.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "state differs:" << differences.str();
}

// Fills until `samples` samples have been written, with the fill sizes in turn, and
// stops at the first difference. `state` ends as both engines left it.
inline testing::AssertionResult sameAsReference(varnel::engine::EngineState& state,
                                                const varnel::engine::FillSettings& settings,
                                                std::int64_t samples,
                                                varnel::engine::FillCounters* counters = nullptr)
{
    const bool eightBit = settings.quantization != 16;
    const std::vector<std::int32_t>& sizes = eightBit ? kFillSizes8 : kFillSizes16;
    const std::int32_t width = eightBit ? 1 : 2;
    const auto largest = static_cast<std::size_t>(*std::max_element(sizes.begin(), sizes.end()));
    std::vector<std::uint8_t> fastBytes(largest);
    std::vector<std::uint8_t> referenceBytes(largest);
    varnel::engine::EngineState reference = state;
    std::int64_t written = 0;
    for (std::size_t fill = 0; written < samples; ++fill) {
        const std::int32_t size = sizes[fill % sizes.size()];
        const varnel::engine::EngineState before = state;
        const bool fastMore =
            varnel::engine::fillBuffer(state, fastBytes.data(), size, settings, counters);
        const bool referenceMore =
            varnel::engine::fillBufferReference(reference, referenceBytes.data(), size, settings);
        const auto bytes = static_cast<std::size_t>(size);
        const auto mismatch =
            std::mismatch(fastBytes.begin(), fastBytes.begin() + static_cast<std::ptrdiff_t>(bytes),
                          referenceBytes.begin());
        if (mismatch.first != fastBytes.begin() + static_cast<std::ptrdiff_t>(bytes)) {
            const auto at = mismatch.first - fastBytes.begin();
            return testing::AssertionFailure()
                   << "byte " << at << " of fill " << fill << " (sample " << written + at / width
                   << ") is " << int{*mismatch.first} << ", reference " << int{*mismatch.second}
                   << "; the fill started at phase " << before.Phase << ", counter "
                   << before.SampleCounter;
        }
        if (fastMore != referenceMore)
            return testing::AssertionFailure() << "fill " << fill << " returns " << fastMore;
        if (testing::AssertionResult same = sameState(state, reference); !same)
            return same << " after fill " << fill << " (sample " << written << ")";
        written += size / width;
    }
    return testing::AssertionSuccess();
}

// One tone as the user sets it up: the window's texts, the level, the wave form, the
// sample width and Loop.
struct ToneCase {
    const char* name;
    varnel::engine::WaveForm waveForm;
    std::int32_t quantization;
    const char* bandwidth; // half the sample rate
    bool sweep;
    const char* fEdit;  // constant tone
    const char* fInit;  // sweep
    const char* fFinal; // sweep
    bool logarithmic;
    const char* duration;
    const char* level;
    const char* pulses; // "0": continuous
    const char* dutyCycle;
    bool offset;
    bool loop;
};

inline std::ostream& operator<<(std::ostream& out, const ToneCase& tone)
{
    return out << tone.name;
}

// The started tone of a case: the derivation from the texts, the level, startTone.
inline varnel::engine::EngineState startedTone(const ToneCase& tone)
{
    varnel::engine::SignalTexts texts;
    texts.bandwidth = tone.bandwidth;
    texts.sweep = tone.sweep;
    // All three frequencies must pass the range check on either page.
    texts.frequency = tone.sweep ? tone.fInit : tone.fEdit;
    texts.initialFrequency = tone.sweep ? tone.fInit : tone.fEdit;
    texts.finalFrequency = tone.sweep ? tone.fFinal : tone.fEdit;
    texts.logarithmic = tone.logarithmic;
    texts.duration = tone.duration;
    texts.pulses = tone.pulses;
    texts.pulsed = std::string(tone.pulses) != "0";
    texts.dutyCycle = tone.dutyCycle;
    texts.positiveOffset = tone.offset;
    varnel::engine::EngineState state;
    varnel::engine::applyAmplitudeText(state, tone.level);
    if (varnel::engine::applySignalTexts(state, texts) != varnel::engine::DeriveOutcome::Derived)
        ADD_FAILURE() << tone.name << ": the texts do not derive";
    state.OffsetEnabled = tone.offset;
    varnel::engine::startTone(state);
    return state;
}

inline varnel::engine::FillSettings settingsOf(const ToneCase& tone)
{
    return varnel::engine::FillSettings{tone.loop, tone.waveForm, tone.sweep, tone.quantization};
}

// The wave column's names.
inline constexpr varnel::engine::WaveForm kSine = varnel::engine::WaveForm::Sine;
inline constexpr varnel::engine::WaveForm kSquare = varnel::engine::WaveForm::Square;
inline constexpr varnel::engine::WaveForm kTriangle = varnel::engine::WaveForm::Triangle;
inline constexpr varnel::engine::WaveForm kWhite = varnel::engine::WaveForm::WhiteNoise;
inline constexpr varnel::engine::WaveForm kPink = varnel::engine::WaveForm::PinkNoise;
inline constexpr varnel::engine::WaveForm kBrown = varnel::engine::WaveForm::BrownNoise;

// Every wave form at both widths; constant tones at awkward frequencies (1, 997.3 and
// 22049 Hz at 44100 samples/s, 5512 Hz at 11025, a quarter of the sample rate where
// every other phase lies next to a zero of the sine); logarithmic and linear sweeps
// up and down; levels 100, 94, 37 and 1; pulsed and continuous; with and without
// offset; looped so that the tones restart several times, and a few that end.
// clang-format off
inline const std::vector<ToneCase> kToneCases = {
    // name                                 wave       bits bandwidth sweep fEdit    fInit    fFinal   log    dur   level  pulses duty offset loop
    {"Sine16Const1Hz",                      kSine,     16, "22050",  false, "1",     "",      "",      false, "10", "100", "0",  "50", false, true},
    {"Sine16Const997_3HzLevel94Offset",     kSine,     16, "22050",  false, "997.3", "",      "",      false, "7",  "94",  "0",  "50", true,  true},
    {"Sine16Const22049HzLevel37",           kSine,     16, "22050",  false, "22049", "",      "",      false, "13", "37",  "0",  "50", false, true},
    {"Sine8Const5512HzAt11025",             kSine,     8,  "5512.5", false, "5512",  "",      "",      false, "60", "100", "0",  "50", false, true},
    {"Sine16QuarterRatePulsed",             kSine,     16, "22050",  false, "11025", "",      "",      false, "9",  "100", "10", "50", false, true},
    {"Sine16LogUp96000",                    kSine,     16, "48000",  true,  "",      "100",   "10000", true,  "10", "100", "0",  "50", false, true},
    {"Sine8LogDownLevel94Pulsed",           kSine,     8,  "22050",  true,  "",      "15000", "20",    true,  "20", "94",  "7",  "30", false, true},
    {"Sine16LinUpLevel37Offset",            kSine,     16, "24000",  true,  "",      "20",    "20000", false, "15", "37",  "0",  "50", true,  true},
    {"Sine16LinDownPulsedOffset",           kSine,     16, "22050",  true,  "",      "22000", "10",    false, "12", "100", "3",  "70", true,  true},
    {"Sine8LogUpLevel1PulsedOffset",        kSine,     8,  "22050",  true,  "",      "30",    "18000", true,  "25", "1",   "50", "25", true,  true},
    {"Sine16LogUpEnds",                     kSine,     16, "22050",  true,  "",      "100",   "10000", true,  "2",  "100", "0",  "50", false, false},
    {"Square16Const997_3Hz",                kSquare,   16, "22050",  false, "997.3", "",      "",      false, "11", "100", "0",  "50", false, true},
    {"Square8Const22049HzLevel94Pulsed",    kSquare,   8,  "22050",  false, "22049", "",      "",      false, "10", "94",  "10", "50", false, true},
    {"Square16Const5512HzAt11025Level1",    kSquare,   16, "5512.5", false, "5512",  "",      "",      false, "30", "1",   "0",  "50", false, true},
    {"Square16LogUp96000Level94",           kSquare,   16, "48000",  true,  "",      "20",    "20000", true,  "10", "94",  "0",  "50", false, true},
    {"Square8LinDownLevel37Offset",         kSquare,   8,  "22050",  true,  "",      "20000", "50",    false, "30", "37",  "0",  "50", true,  true},
    {"Square16QuarterRateOffset",           kSquare,   16, "22050",  false, "11025", "",      "",      false, "8",  "100", "0",  "50", true,  true},
    {"Triangle16Const1Hz",                  kTriangle, 16, "22050",  false, "1",     "",      "",      false, "10", "100", "0",  "50", false, true},
    {"Triangle16Const997_3HzLevel37Offset", kTriangle, 16, "22050",  false, "997.3", "",      "",      false, "9",  "37",  "0",  "50", true,  true},
    {"Triangle8Const22049Hz",               kTriangle, 8,  "22050",  false, "22049", "",      "",      false, "30", "100", "0",  "50", false, true},
    {"Triangle16Const5512HzAt11025Pulsed",  kTriangle, 16, "5512.5", false, "5512",  "",      "",      false, "40", "94",  "7",  "33", false, true},
    {"Triangle16QuarterRate",               kTriangle, 16, "22050",  false, "11025", "",      "",      false, "10", "100", "0",  "50", false, true},
    {"Triangle16LogUp96000",                kTriangle, 16, "48000",  true,  "",      "100",   "10000", true,  "10", "100", "0",  "50", false, true},
    {"Triangle16LogDownLevel94Pulsed",      kTriangle, 16, "22050",  true,  "",      "20000", "20",    true,  "20", "94",  "2",  "60", false, true},
    {"Triangle8LinUpLevel1Offset",          kTriangle, 8,  "22050",  true,  "",      "20",    "20000", false, "25", "1",   "0",  "50", true,  true},
    {"Triangle16LinDownLevel37",            kTriangle, 16, "24000",  true,  "",      "21000", "40",    false, "15", "37",  "0",  "50", false, true},
    {"Triangle16LinUpEndsPulsedOffset",     kTriangle, 16, "22050",  true,  "",      "50",    "5000",  false, "2",  "100", "5",  "50", true,  false},
    {"White16PulsedOffset",                 kWhite,    16, "22050",  false, "1000",  "",      "",      false, "10", "100", "7",  "30", true,  true},
    {"White8Level94",                       kWhite,    8,  "5512.5", false, "1000",  "",      "",      false, "20", "94",  "0",  "50", false, true},
    {"Pink16SweepPageLevel37",              kPink,     16, "48000",  true,  "",      "100",   "10000", true,  "10", "37",  "0",  "50", false, true},
    {"Pink8PulsedOffset",                   kPink,     8,  "22050",  false, "1000",  "",      "",      false, "15", "100", "3",  "60", true,  true},
    {"Brown16Ends",                         kBrown,    16, "24000",  false, "1000",  "",      "",      false, "2",  "100", "0",  "50", false, false},
    {"Brown8SweepPagePulsedLevel1",         kBrown,    8,  "22050",  true,  "",      "20",    "20000", false, "12", "1",   "10", "50", false, true},
};
// clang-format on

inline std::string toneCaseName(const testing::TestParamInfo<ToneCase>& info)
{
    return info.param.name;
}
