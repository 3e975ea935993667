// Arbitrary texts through every conversion and the whole derivation, and arbitrary
// engine states through a short fill: nothing may crash or be undefined (the
// sanitizer build runs this), the strict and lenient readings must agree with
// themselves, and the fast fill with the extended-precision reference.

#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/parameters.h"
#include "scriptformat/conversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace varnel::engine;
using varnel::script::ConversionError;

namespace {

template <typename T>
T take(std::string_view& bytes)
{
    T value{};
    const std::size_t n = bytes.size() < sizeof(T) ? bytes.size() : sizeof(T);
    std::memcpy(&value, bytes.data(), n);
    bytes.remove_prefix(n);
    return value;
}

void checkTexts(std::string_view text)
{
    bool converted = true;
    try {
        IntlStrToFloat(text);
    } catch (const ConversionError&) {
        converted = false;
    }
    if (converted != isFloatText(text))
        __builtin_trap();
    readInteger(text);
    readReal(text);
    deriveDutyFraction(text);
    deriveSamplesPerTone(text, 96000);
    amplitudeExitText(text);
    if (!amplitudeTextCorrection(text)) {
        try {
            levelFactorForText(text);
        } catch (const ConversionError&) {
        }
    }
}

// Bit for bit, except that a NaN equals any NaN: the two paths may carry different
// payloads through their arithmetic, and no text can give a phase that is not a number.
bool samePhase(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// A short fill of the fast engine and of the extended-precision reference from the
// same state: the bytes, the result and the whole state must agree bit for bit.
void fillSome(EngineState& state, bool loop, std::optional<WaveForm> waveForm, bool sweep,
              bool eightBit)
{
    std::vector<std::uint8_t> fast(130);
    std::vector<std::uint8_t> reference(130);
    const FillSettings settings{loop, waveForm, sweep, eightBit ? 8 : 16};
    const std::int32_t size = eightBit ? 65 : 129;
    EngineState referenceState = state;
    const bool fastMore = fillBuffer(state, fast.data(), size, settings);
    const bool referenceMore =
        fillBufferReference(referenceState, reference.data(), size, settings);
    if (fastMore != referenceMore || fast != reference ||
        !samePhase(state.Phase, referenceState.Phase) ||
        !samePhase(state.PhaseIncrement, referenceState.PhaseIncrement) ||
        state.SampleCounter != referenceState.SampleCounter ||
        state.CurrentSample != referenceState.CurrentSample)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string_view raw(input);

    // Arbitrary engine state.
    EngineState state;
    state.SampleRate = take<std::int32_t>(raw);
    state.PulsesPerSecond = take<std::int32_t>(raw);
    state.DutyFraction = take<float>(raw);
    state.SamplesPerTone = take<std::int32_t>(raw);
    state.InitialFreqRatio = take<float>(raw);
    state.Phase = take<double>(raw);
    state.PhaseIncrement = take<double>(raw);
    state.SweepFactor = take<float>(raw);
    state.SweepAddend = take<float>(raw);
    state.LevelFactor = take<float>(raw);
    state.SampleCounter = take<std::int32_t>(raw);
    const auto flags = take<std::uint8_t>(raw);
    state.OffsetEnabled = (flags & 1) != 0;
    fillSome(state, (flags & 2) != 0, waveFormOfItem(static_cast<std::int32_t>(flags >> 5) - 1),
             (flags & 4) != 0, (flags & 8) != 0);

    // The same bytes as parameter texts, one per line.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\n') {
            fields.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    for (const std::string& field : fields)
        checkTexts(field);
    fields.resize(8);

    SignalTexts texts;
    texts.frequency = fields[0];
    texts.initialFrequency = fields[1];
    texts.finalFrequency = fields[2];
    texts.duration = fields[3];
    texts.pulses = fields[4];
    texts.dutyCycle = fields[5];
    texts.bandwidth = std::string(kBandwidthTexts[flags % std::size(kBandwidthTexts)]);
    texts.sweep = (flags & 16) != 0;
    texts.logarithmic = (flags & 32) != 0;
    texts.pulsed = (flags & 64) != 0;
    texts.positiveOffset = (flags & 1) != 0;
    EngineState derived;
    applyAmplitudeText(derived, fields[6]);
    if (applySignalTexts(derived, texts) == DeriveOutcome::Derived) {
        startTone(derived);
        fillSome(derived, (flags & 2) != 0, kWaveForms[flags % kWaveForms.size()], texts.sweep,
                 (flags & 8) != 0);
    }
    return 0;
}
