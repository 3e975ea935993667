#pragma once
// Arithmetic of the frequency slider: its logarithmic scale (1000 positions per
// decade, position 0 = 2 Hz), the right end for an output rate, and the two text
// conversions of its end fields. Plain C++, no Qt.
//
// The scale is computed in extended precision (long double) and rounded to the
// nearest whole number with ties to even, so that a position and its frequency
// agree with what the slider has always shown (2699 is 1000 Hz, 2342 is 440 Hz).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel::companions {

// The logarithm of a frequency of 0 or less: the text is what the user sees in the
// error box ("Floating point division by zero" for 0, "Invalid floating point
// operation" for a negative or non-finite value).
class FloatingPointError : public std::runtime_error {
public:
    explicit FloatingPointError(const std::string& message) : std::runtime_error(message) {}
};

// Frequency in hertz of a track-bar position: Round(2 * 10^(position / 1000)).
std::int64_t sliderFrequency(int position);

// Track-bar position of a frequency: Round(1000 * log10(frequency / 2)).
// Throws FloatingPointError for a frequency of 0 or less, infinity or NaN.
int sliderPosition(float frequency);

// Right end of the track bar for an output rate: Round(1000 * log10(sampleRate div 4)),
// the quotient taken as a 32-bit float (44100 gives 4042). Throws FloatingPointError
// for a rate below 4.
int sliderMaximum(int sampleRate);

// The plain number conversion of the end fields: optional leading blanks, an optional
// sign, digits with an optional '.' and fraction, an optional exponent ('E' or 'e',
// optional sign, digits), nothing after. The decimal mark is always '.', so "12,5"
// is refused. The result is rounded to a 32-bit float; a value outside its range is
// refused as well. nullopt when the text is not such a number.
std::optional<float> plainStrToFloat(std::string_view text);

// The general format of a 32-bit float widened to extended precision: the shortest
// form with up to 15 significant digits, no thousands separator, `decimalSeparator`
// as decimal mark, scientific notation ("9.5367431640625E-7") only for values below
// 0.00001 or with more than 15 integer digits. 25.3f gives "25.2999992370605",
// 25 gives "25", 25.5 gives "25.5".
std::string generalFloatText(float value, char decimalSeparator);

// Limits of the window's client height for a frame (caption and borders) `frame`
// pixels tall: the whole window between 79 and 105 pixels, as long as the contents
// (the end fields, 55 pixels) fit; a frame too tall for that (Qt's own decorations on
// some desktops) still leaves the contents their room and the design's 71 pixels
// within reach.
struct HeightLimits {
    int minimum;
    int maximum;
    bool operator==(const HeightLimits&) const = default;
};
HeightLimits sliderClientHeightLimits(int frame);

} // namespace varnel::companions
