/*
 * Turns the texts of the signal and level fields into the numbers held in EngineState. Real
 * numbers go through scanReal, which marks where a number ends before from_chars converts it; the
 * strict path (intlFloat) then yields nothing for a bad text, while the lenient readReal and
 * readInteger give a number for whatever they are handed. The derivations depend on each other:
 * the sample rate comes first, then the range check and the tone's length, and last the frequency
 * ratios and sweep steps that divide by both. applySignalTexts runs them in that order and
 * rewrites texts on the way; applyAmplitudeText handles the level on its own.
 */
#include "generator/engine/parameters.h"

#include "generator/engine/rounding.h"
#include "scriptformat/conversion.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace varnel::engine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ' ' is skipped, so a tab before or after a number makes intlFloat refuse it. An `i` at the
// end of the text comes back unchanged.
std::size_t skipSpaces(std::string_view text, std::size_t i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// Locale-independent conversion of a checked decimal text (no leading '+').
std::optional<long double> decimalValue(std::string_view text)
{
    long double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A conversion that stops early counts as a failure too, so a partly read text never passes
    // for a number.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Where the syntax of a real number with '.' as its decimal mark ends: an optional
// sign, digits with an optional '.', and an optional exponent, starting at `i`.
// Counts the mantissa's digits. The exponent is only taken when it is complete.
struct RealScan {
    std::size_t end = 0;
    std::size_t mantissaDigits = 0;
    // Lets readReal tell a value too small for long double from one too large, since decimalValue
    // reports both as a plain failure.
    bool negativeExponent = false;
};

RealScan scanReal(std::string_view text, std::size_t i)
{
    RealScan scan;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++scan.mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++scan.mantissaDigits;
        }
    }
    scan.end = i;
    // The exponent is tried with a separate index, and `end` moves only once a digit follows. For
    // "1.5e" or "1.5e+" the scan therefore ends after "1.5". Without a mantissa digit no exponent
    // is looked for.
    if (scan.mantissaDigits > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negative = text[j] == '-';
            ++j;
        }
        const std::size_t digitsStart = j;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        if (j > digitsStart) {
            scan.end = j;
            scan.negativeExponent = negative;
        }
    }
    return scan;
}

// The value of text[begin, end), which scanReal accepted, with the sign applied.
std::optional<long double> scannedValue(std::string_view text, std::size_t begin, std::size_t end)
{
    std::string_view body = text.substr(begin, end - begin);
    bool negative = false;
    // from_chars refuses a leading '+', so the sign is taken off here and a minus is applied to
    // the result.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const auto value = decimalValue(body);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

std::string invalidFloatMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid floating point value";
}

// IntlStrToFloat without the exception: nothing when the text is not a number.
std::optional<float> intlFloat(std::string_view text)
{
    // The marks are unified on a copy, so the error message still quotes the text as it was typed.
    std::string normal(text);
    for (char& c : normal) {
        if (c == ',')
            c = '.';
    }
    const std::size_t begin = skipSpaces(normal, 0);
    const RealScan scan = scanReal(normal, begin);
    // At least one mantissa digit is required and nothing but spaces may follow. "1.000,5" becomes
    // "1.000.5", the scan stops at the second mark, and the text is refused. Words such as "inf"
    // and "nan", which from_chars would take, fail here for want of a digit.
    if (scan.mantissaDigits == 0 || skipSpaces(normal, scan.end) != normal.size())
        return std::nullopt;
    const auto value = scannedValue(normal, begin, scan.end);
    if (!value)
        return std::nullopt;
    // A text can fit long double and still exceed float, such as "1e39"; it shows up as an
    // infinity after rounding and is refused.
    const float result = roundToFloat(*value);
    if (std::isinf(result))
        return std::nullopt;
    return result;
}

// The digits read from `begin` up to the end of the scan, as one whole number.
long double digitsValue(std::string_view text, std::size_t begin, std::size_t end)
{
    std::string digits;
    // The range can include an exponent, whose digits join the others: "1.5e2%" gives 152, while
    // "1.5e" gives 15 because its scan ended before the 'e'.
    for (std::size_t i = begin; i < end; ++i) {
        if (isDigit(text[i]))
            digits += text[i];
    }
    if (digits.empty())
        return 0;
    // Whole numbers cannot underflow; a failure is a number beyond the range.
    return decimalValue(digits).value_or(std::numeric_limits<long double>::infinity());
}

} // namespace

float IntlStrToFloat(std::string_view text)
{
    const auto value = intlFloat(text);
    if (!value)
        throw script::ConversionError(invalidFloatMessage(text));
    return *value;
}

bool isFloatText(std::string_view text)
{
    return intlFloat(text).has_value();
}

std::int32_t readInteger(std::string_view text)
{
    const script::IntegerScan scan = script::scanInteger(text);
    if (scan.end == text.size())
        return static_cast<std::int32_t>(scan.negative ? -scan.magnitude : scan.magnitude);
    // Stopped early: the digits without the sign. Only -2^31 is too large for that,
    // and then its last digit is the one that does not fit.
    return static_cast<std::int32_t>(scan.magnitude > 2147483647LL ? scan.beforeLast
                                                                   : scan.magnitude);
}

long double readReal(std::string_view text)
{
    const std::size_t begin = skipSpaces(text, 0);
    const RealScan scan = scanReal(text, begin);
    // Trailing spaces are not skipped here, unlike in intlFloat. "12.5" gives 12.5, but "12.5 "
    // stops before the space and takes the digits path to 125.
    if (scan.end == text.size()) {
        // Covers the empty text, spaces alone, a lone sign and a lone '.', all read to their end
        // without a digit.
        if (scan.mantissaDigits == 0)
            return 0;
        if (const auto value = scannedValue(text, begin, scan.end))
            return *value;
        // Beyond the range of long double: a tiny value is 0, a huge one infinite.
        if (scan.negativeExponent)
            return 0;
        const bool negative = text[begin] == '-';
        const long double infinity = std::numeric_limits<long double>::infinity();
        return negative ? -infinity : infinity;
    }
    return digitsValue(text, begin, scan.end);
}

std::optional<std::string> frequencyTextOnChange(std::string_view text,
                                                 std::string_view defaultText)
{
    // An empty text stays while the field is being edited; validFrequencyText replaces it later.
    if (text.empty() || isFloatText(text))
        return std::nullopt;
    return std::string(defaultText);
}

std::string validFrequencyText(std::string_view text, std::string_view defaultText)
{
    return std::string(isFloatText(text) ? text : defaultText);
}

std::int32_t deriveSampleRate(std::string_view bandwidthText)
{
    return roundToInt32(static_cast<long double>(IntlStrToFloat(bandwidthText)) * 2);
}

std::optional<std::string> frequencyTextInBand(std::string_view text, std::int32_t sampleRate)
{
    // Whole-number division drops the half of an odd rate: 44101 gives a limit of 22050.
    const std::int32_t limit = sampleRate / 2;
    if (static_cast<double>(IntlStrToFloat(text)) > static_cast<double>(limit))
        return std::to_string(limit);
    return std::nullopt;
}

void lowerFrequencyTextsToBand(SignalTexts& signal, std::int32_t sampleRate)
{
    // The fields are handled in turn, so when one holds no number and the conversion throws, those
    // before it may already be lowered.
    for (std::string* field :
         {&signal.frequency, &signal.initialFrequency, &signal.finalFrequency}) {
        if (auto lowered = frequencyTextInBand(*field, sampleRate))
            *field = std::move(*lowered);
    }
}

std::int32_t derivePulsesPerSecond(std::string_view pulsesText)
{
    return readInteger(pulsesText);
}

bool pulsedOnForRate(std::int32_t pulsesPerSecond)
{
    // A sign counts only in a text read to its end: "-3" leaves pulsing off, while "-3x" reads as
    // 3 and turns it on.
    return pulsesPerSecond > 0;
}

float deriveDutyFraction(std::string_view dutyCycleText)
{
    // The result is not limited to 0 to 1. "50" gives 0.5, "12.5%" reads as 125 and gives 1.25,
    // and "12,5" stops at the comma and gives 0.12.
    const float percent = roundToFloat(readReal(dutyCycleText));
    return roundToFloat(static_cast<long double>(percent) / 100);
}

bool frequencyInRange(std::string_view text, std::int32_t sampleRate)
{
    const auto f = intlFloat(text);
    // Both ends are excluded, and a rate of 0 or less lets no frequency through. The division is
    // done in long double, so a rate of 44101 has the limit 22050.5.
    return f && *f > 0 && static_cast<long double>(*f) < static_cast<long double>(sampleRate) / 2;
}

bool frequenciesInRange(std::string_view fEditText, std::string_view fInitText,
                        std::string_view fFinalText, std::int32_t sampleRate)
{
    return frequencyInRange(fEditText, sampleRate) && frequencyInRange(fInitText, sampleRate) &&
           frequencyInRange(fFinalText, sampleRate);
}

std::optional<std::string> frequencyRangeRefusal(std::string_view fEditText,
                                                 std::string_view fInitText,
                                                 std::string_view fFinalText,
                                                 std::int32_t sampleRate)
{
    const std::pair<std::string_view, std::string_view> fields[] = {
        {"The frequency", fEditText},
        {"The initial frequency", fInitText},
        {"The final frequency", fFinalText}};
    for (const auto& [name, text] : fields) {
        if (frequencyInRange(text, sampleRate))
            continue;
        // The text is trimmed for display only. A blank one needs its own case, because substr
        // throws when it starts at npos.
        const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
        const std::string_view shown =
            first == std::string_view::npos
                ? std::string_view{}
                : text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
        char limit[32];
        // %g drops trailing zeros and keeps six significant digits, so 44100 shows 22050 and 44101
        // shows 22050.5.
        std::snprintf(limit, sizeof limit, "%g", static_cast<double>(sampleRate) / 2);
        return std::string(name) + " (" + std::string(shown) + " Hz) must be above 0 and below " +
               limit + " Hz, half the sample rate.";
    }
    return std::nullopt;
}

std::int32_t deriveSamplesPerTone(std::string_view durationText, std::int32_t sampleRate)
{
    // The product is formed in 64 bits, where two 32-bit factors always fit: "100000" at 44100 is
    // 4410000000, which is then clamped. The usual "3" gives 132300.
    return saturateToInt32(static_cast<std::int64_t>(readInteger(durationText)) * sampleRate);
}

void deriveFrequencies(EngineState& state, bool sweepPage, std::string_view fEditText,
                       std::string_view fInitText, std::string_view fFinalText, bool logarithmic)
{
    // The range check passes only for a positive rate; without one there is no ratio.
    if (state.SampleRate <= 0)
        return;
    const auto ratio = [&state](std::string_view text) {
        return roundToFloat(static_cast<long double>(IntlStrToFloat(text)) / state.SampleRate);
    };
    // Phase advance per sample in radians: 1000 Hz at 44100 is a ratio of about 0.02268 and a step
    // of about 0.1425.
    const auto stepFor = [](float freqRatio) {
        return roundToDouble(static_cast<long double>(freqRatio) * 2 * kPi);
    };

    if (!sweepPage) {
        state.InitialFreqRatio = ratio(fEditText);
        state.PhaseIncrement = stepFor(state.InitialFreqRatio);
        // An addend of 0 and a factor of 1 leave the increment constant; setting both clears what
        // an earlier sweep left in the state.
        state.SweepAddend = 0.0f;
        state.SweepFactor = 1.0f;
        return;
    }

    const float initial = ratio(fInitText);
    const float final = ratio(fFinalText);
    state.InitialFreqRatio = initial;
    state.PhaseIncrement = stepFor(initial);
    // The increment is updated after every sample but the last, so that the sweep
    // ends on its final frequency. A duration of 0 gives the divisor -1.
    const long double updates = static_cast<long double>(state.SamplesPerTone) - 1;
    // A logarithmic sweep multiplies the increment by a fixed factor, the `updates`-th root of
    // final / initial. From 100 to 10000 Hz over 132300 samples it is exp(4.60517 / 132299), about
    // 1.0000348. The logarithms need frequencies above 0, which the range check ensures.
    if (logarithmic) {
        state.SweepFactor =
            updates == 0 ? 1.0f
                         : roundToFloat(std::exp((std::log(static_cast<long double>(final)) -
                                                  std::log(static_cast<long double>(initial))) /
                                                 updates));
        state.SweepAddend = 0.0f;
    } else {
        state.SweepFactor = 1.0f;
        // A linear sweep adds an equal share of the whole change in radians each time: for the
        // same 100 to 10000 Hz about 1.41051 / 132299, or 0.0000107.
        state.SweepAddend =
            updates == 0
                ? 0.0f
                : roundToFloat((static_cast<long double>(final) - initial) * kTwoPi / updates);
    }
}

std::string pulsesTextForPulsedOn(bool pulsedOn, std::string_view pulsesText)
{
    if (!pulsedOn)
        return "0";
    return pulsesText == "0" ? "1" : std::string(pulsesText);
}

float levelFactorForLevel(std::int32_t level)
{
    // Level 100 gives 1, 80 gives 0.1 and 0 gives 0.00001, so level 0 is very quiet but not
    // silent. The level is not limited here.
    return roundToFloat(std::pow(10.0L, (static_cast<long double>(level) - 100) / 20));
}

std::optional<std::string> amplitudeTextCorrection(std::string_view text)
{
    if (text.empty())
        return "100";
    const auto value = intlFloat(text);
    if (!value || *value > 100)
        return "100";
    if (*value < 0)
        return "0";
    return std::nullopt;
}

float levelFactorForText(std::string_view amplitudeText)
{
    return levelFactorForLevel(script::strToInt(amplitudeText));
}

bool isWholeLevelText(std::string_view text)
{
    const script::IntegerScan scan = script::scanInteger(text);
    // The integer scan also takes hexadecimal forms such as "$32"; isFloatText rules them out, as
    // amplitudeTextCorrection would replace them by "100".
    return scan.end == text.size() && scan.end != scan.digitsBegin && isFloatText(text);
}

std::string amplitudeExitText(std::string_view text)
{
    // "50.5" becomes "50", "-5" becomes "0", and a text without a leading number becomes "0".
    const std::int32_t level = readInteger(text);
    return std::to_string(level < 0 ? 0 : (level > 100 ? 100 : level));
}

DeriveOutcome applySignalTexts(EngineState& state, SignalTexts& texts)
{
    texts.frequency = validFrequencyText(texts.frequency, kDefaultFEdit);
    texts.initialFrequency = validFrequencyText(texts.initialFrequency, kDefaultFInit);
    texts.finalFrequency = validFrequencyText(texts.finalFrequency, kDefaultFFinal);
    state.SampleRate = deriveSampleRate(texts.bandwidth);
    state.PulsesPerSecond = derivePulsesPerSecond(texts.pulses);
    const bool pulsedOn = pulsedOnForRate(state.PulsesPerSecond);
    if (pulsedOn != texts.pulsed) {
        // The new check mark runs PulsedOnClick, which rewrites the pulses text and
        // derives everything once more before this run goes on.
        texts.pulsed = pulsedOn;
        texts.pulses = pulsesTextForPulsedOn(pulsedOn, texts.pulses);
        // The recursion is one level deep: the mark is already set, and the rewritten text gives
        // the same mark again ("0" stays off, a positive rate keeps its text). The inner outcome
        // can be dropped because the outer run repeats the remaining steps on the same texts.
        applySignalTexts(state, texts);
    }
    state.DutyFraction = deriveDutyFraction(texts.dutyCycle);
    state.OffsetEnabled = texts.positiveOffset;
    // SampleRate, PulsesPerSecond, DutyFraction and OffsetEnabled already hold new values when
    // this returns early, beside the old tone length and frequency state.
    if (!frequenciesInRange(texts.frequency, texts.initialFrequency, texts.finalFrequency,
                            state.SampleRate))
        return DeriveOutcome::FrequencyOutOfRange;
    state.SamplesPerTone = deriveSamplesPerTone(texts.duration, state.SampleRate);
    deriveFrequencies(state, texts.sweep, texts.frequency, texts.initialFrequency,
                      texts.finalFrequency, texts.logarithmic);
    return DeriveOutcome::Derived;
}

std::string applyAmplitudeText(EngineState& state, std::string_view amplitudeText)
{
    std::string text(amplitudeText);
    const auto change = [&state, &text] {
        // Ends after one replacement at most, since neither "100" nor "0" is corrected again.
        while (const auto corrected = amplitudeTextCorrection(text))
            text = *corrected;
        try {
            state.LevelFactor = levelFactorForText(text);
        } catch (const script::ConversionError&) {
            // The window reports this and keeps the level; leaving the field fixes it.
        }
    };
    // The first call applies the text as typed, the second the whole number left on exit. With
    // "50.5" the first keeps the old LevelFactor, the text becomes "50", and the second sets the
    // factor for 50.
    change();
    text = amplitudeExitText(text);
    change();
    return text;
}

} // namespace varnel::engine
