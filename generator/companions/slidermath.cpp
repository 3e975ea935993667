/*
 * Converts between track-bar positions and frequencies, and between floats and the text of the end
 * fields, without keeping any state. Both conversions to a position share one helper, which throws
 * for values that have no logarithm. The text parser answers bad input with an empty optional
 * instead, so its caller can tell a malformed number from a frequency that is out of domain. The
 * height limits at the end are separate integer arithmetic.
 */
#include "generator/companions/slidermath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace varnel::companions {

namespace {

const char* const kDivisionByZero = "Floating point division by zero";
const char* const kInvalidOperation = "Invalid floating point operation";

// Round(1000 * log10(value / 2)) with ties to even; `value` is already extended.
int roundedLogPosition(long double value)
{
    // Zero is tested first because the next test would also catch it, but with the other message.
    if (value == 0.0L)
        throw FloatingPointError(kDivisionByZero);
    // NaN and negative values fail the comparison; positive infinity fails the finiteness test.
    if (!(value > 0.0L) || !std::isfinite(value))
        throw FloatingPointError(kInvalidOperation);
    // Any finite positive float lies within about +-46000 positions: no overflow.
    return static_cast<int>(std::nearbyint(1000.0L * std::log10(value)));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::int64_t sliderFrequency(int position)
{
    // Position 2699 gives about 1000.07 here, which rounds to 1000.
    const long double f = 2.0L * std::pow(10.0L, static_cast<long double>(position) / 1000.0L);
    // Positions come from finite floats, so this stays far below the limit; the clamp
    // only keeps an absurd position from overflowing the conversion.
    const long double limit =
        static_cast<long double>(std::numeric_limits<std::int64_t>::max() / 2);
    return static_cast<std::int64_t>(std::nearbyint(std::min(f, limit)));
}

int sliderPosition(float frequency)
{
    return roundedLogPosition(static_cast<long double>(frequency) / 2.0L);
}

int sliderMaximum(int sampleRate)
{
    // The quarter rate is taken as a 32-bit float before the logarithm.
    const float quarter = static_cast<float>(sampleRate / 4);
    // The right end is half the rate and the scale divides by 2 Hz, hence a quarter. The integer
    // division drops the remainder: 22050 gives 5512 and so position 3741.
    return roundedLogPosition(static_cast<long double>(quarter));
}

std::optional<float> plainStrToFloat(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts the digits on both sides of the mark together, so "5." and ".5" pass while "." or a
    // lone sign is refused.
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused rather
        // than read as 1.
        std::size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Only leading blanks are skipped, so "20 " with a trailing blank is refused here.
    if (i != text.size())
        return std::nullopt;

    // The grammar is checked above; from_chars does the correctly rounded conversion.
    // It takes neither a '+' sign nor an exponent '+', so those are dropped first.
    std::string number;
    number.reserve(text.size() - start);
    // The checks above leave '+' possible only as a sign, so dropping each one keeps the value:
    // "+2.5e+3" becomes "2.5e3".
    for (std::size_t k = start; k < text.size(); ++k) {
        if (text[k] != '+')
            number += text[k];
    }
    float value = 0.0F;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::string generalFloatText(float value, char decimalSeparator)
{
    constexpr int kPrecision = 15;
    const long double widened = value;
    // Negative zero compares equal as well and is written without its sign.
    if (widened == 0.0L)
        return "0";
    if (std::isnan(widened))
        return "NAN";
    if (std::isinf(widened))
        return widened > 0 ? "INF" : "-INF";

    // Fifteen significant digits, rounded once, as "d.ddddddddddddddde[+-]x".
    char buffer[64];
    // The precision counts the digits after the mark, so one less than fifteen leaves room for the
    // leading digit. 25.3f becomes "2.52999992370605e+01".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, widened,
                                      std::chars_format::scientific, kPrecision - 1);
    std::string scientific(buffer, result.ptr);
    const bool negative = scientific.front() == '-';
    if (negative)
        scientific.erase(0, 1);
    const std::size_t ePos = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(ePos + 1));
    // Joins the leading digit with those between the mark at index 1 and the 'e', leaving a plain
    // digit string whose scale is held by the exponent alone.
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = negative ? "-" : "";
    // Exponents from -5 to 14 are written out in full; the test uses the exponent after rounding
    // to fifteen digits.
    if (exponent < -5 || exponent >= kPrecision) {
        text += digits.front();
        if (digits.size() > 1) {
            text += decimalSeparator;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent < 0) {
        text += '0';
        text += decimalSeparator;
        // 0.03125 has the digits "3125" and exponent -2, so one zero goes between the mark and the
        // digits.
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        // Zeros stripped earlier are put back up to the units place: 1500 has the digits "15" and
        // exponent 3, so two zeros follow.
        if (digits.size() <= integerDigits) {
            text += digits;
            text.append(integerDigits - digits.size(), '0');
        } else {
            text.append(digits, 0, integerDigits);
            text += decimalSeparator;
            text.append(digits, integerDigits);
        }
    }
    return text;
}

HeightLimits sliderClientHeightLimits(int frame)
{
    constexpr int kMinOuterHeight = 79;
    constexpr int kMaxOuterHeight = 105;
    constexpr int kContentsHeight = 55;
    constexpr int kDesignClientHeight = 71;
    // A 20 pixel frame gives client limits of 59 and 85. With 40 pixels the contents and the
    // design height take over, giving 55 and 71.
    const int minimum = std::max(kContentsHeight, kMinOuterHeight - frame);
    return {minimum, std::max({minimum, kDesignClientHeight, kMaxOuterHeight - frame})};
}

} // namespace varnel::companions
