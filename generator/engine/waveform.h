#pragma once
// The wave forms, in the order of the generator's Wave Form list. A wave form's item
// index in that list is its number, which the remembered settings and the tone settings
// files store; numbers from outside (a file, a list with no selection) become a wave
// form here, once, and are checked against this list.
//
// Adding a wave form: the enum, its name below, the engine's two switches (the
// reference and the fast fill) and the picture; switches over WaveForm have no
// default, so the compiler names each place, and the count is checked against the enum.
//
// The noises come after the three tones, so that the numbers 0 to 2 that older files
// and settings hold keep their meaning.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace varnel::engine {

enum class WaveForm : std::int32_t {
    Sine = 0,
    Square,
    Triangle,
    WhiteNoise,
    PinkNoise,
    BrownNoise
};
inline constexpr std::int32_t kWaveFormItems = 6;

// The wave form's item text in the list ("Sine", "Square", "Triangular", "White Noise",
// "Pink Noise", "Brown Noise"); empty for a number that is no wave form.
constexpr std::string_view waveFormName(WaveForm waveForm)
{
    switch (waveForm) {
    case WaveForm::Sine:
        return "Sine";
    case WaveForm::Square:
        return "Square";
    case WaveForm::Triangle:
        return "Triangular";
    case WaveForm::WhiteNoise:
        return "White Noise";
    case WaveForm::PinkNoise:
        return "Pink Noise";
    case WaveForm::BrownNoise:
        return "Brown Noise";
    }
    return {};
}

// Every wave form, in the list's order.
inline constexpr std::array<WaveForm, kWaveFormItems> kWaveForms = [] {
    std::array<WaveForm, kWaveFormItems> all{};
    for (std::int32_t i = 0; i < kWaveFormItems; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<WaveForm>(i);
    return all;
}();

// The count covers every wave form and nothing more: each number below it has a name,
// the next none.
static_assert(
    [] {
        for (const WaveForm waveForm : kWaveForms) {
            if (waveFormName(waveForm).empty())
                return false;
        }
        return waveFormName(static_cast<WaveForm>(kWaveFormItems)).empty();
    }(),
    "kWaveFormItems must count the enumerators of WaveForm");

// A noise has no frequency: the oscillator stands still while one plays, and the
// frequency fields and the sweep have no part in it.
constexpr bool isNoise(WaveForm waveForm)
{
    switch (waveForm) {
    case WaveForm::Sine:
    case WaveForm::Square:
    case WaveForm::Triangle:
        return false;
    case WaveForm::WhiteNoise:
    case WaveForm::PinkNoise:
    case WaveForm::BrownNoise:
        return true;
    }
    return false;
}

// The wave form's number: its item index in the list.
constexpr std::int32_t waveFormItem(WaveForm waveForm)
{
    return static_cast<std::int32_t>(waveForm);
}

// The wave form numbered `item`, or nothing for a number outside the list (-1 is a
// list with no selection).
constexpr std::optional<WaveForm> waveFormOfItem(std::int32_t item)
{
    if (item < 0 || item >= kWaveFormItems)
        return std::nullopt;
    return static_cast<WaveForm>(item);
}

} // namespace varnel::engine
