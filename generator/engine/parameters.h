#pragma once
// From the main window's parameter texts to the engine state.
//
// The window keeps the signal parameters as texts and check marks. fEditExit turns
// them into the engine state step by step, and the window interleaves control writes
// with those steps (the pulse check box, stopping a tone, the frequency slider), so
// each step is its own function here and the window only reads and writes controls
// between the calls. applySignalTexts runs the whole chain on plain texts for callers
// without a window.
//
// Text conversions: IntlStrToFloat is strict and throws ConversionError; the lenient
// readings readInteger and readReal never fail. strToInt (strict whole numbers) is in
// scriptformat/conversion.h.

#include "generator/engine/engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::engine {

// ---- text conversions ----------------------------------------------------------

// Text to 32-bit float for frequencies, bandwidth and level. Every ',' and '.' is a
// decimal mark, whatever the locale, so "1,5" and "1.5" are both 1.5, "1,000" is
// 1.0 and "1.000,5" (two marks) is not a number. Accepted: leading and trailing
// spaces, an optional sign, digits with at most one decimal mark (at least one digit
// in all), an optional exponent ('e' or 'E', optional sign, digits). The value is
// read in extended precision and then rounded to float. Anything else, an empty text
// and a value beyond the float range throw ConversionError with the message
// "'<text>' is not a valid floating point value".
float IntlStrToFloat(std::string_view text);

// True when IntlStrToFloat accepts the text.
bool isFloatText(std::string_view text);

// The lenient integer reading (pulses, duration, level on leaving the field). Leading
// spaces, an optional '+' or '-', then decimal digits, or hexadecimal digits after
// '$', 'x', 'X', "0x" or "0X". A text read to its end gives the signed number.
// Otherwise reading stops at the first character that does not fit, and the result
// is the number formed by the digits before it, without the sign ("12.5%" gives 12,
// "-3x" gives 3). A digit that would take the number beyond 32 bits does not fit
// either. An empty text gives 0. Never fails.
std::int32_t readInteger(std::string_view text);

// The lenient real reading (duty cycle). Leading spaces, an optional sign, digits, an
// optional '.' with more digits, an optional exponent. The decimal mark is always '.'.
// A text read to its end gives its value. Otherwise the result is the number formed
// by all digits read before the first character that does not fit, with neither the
// decimal point nor the sign applied: "12.5%" gives 125. An empty text gives 0.
// Never fails; a value beyond the range of long double is infinite.
long double readReal(std::string_view text);

// ---- fEditExit, step by step -------------------------------------------------------

// The texts that replace a frequency text that is not a number.
inline constexpr std::string_view kDefaultFEdit = "1000";
inline constexpr std::string_view kDefaultFInit = "100";
inline constexpr std::string_view kDefaultFFinal = "10000";

// fEditChange, fInitChange, fFinalChange: the text that replaces a non-empty text
// that is not a number, or nothing when the text stays.
std::optional<std::string> frequencyTextOnChange(std::string_view text,
                                                 std::string_view defaultText);

// The first thing fEditExit does to each frequency field: the text itself when
// IntlStrToFloat accepts it, the default otherwise (an empty text included).
std::string validFrequencyText(std::string_view text, std::string_view defaultText);

// SampleRate from the bandwidth text, Round(IntlStrToFloat(text) × 2).
// Throws ConversionError (an empty list selection gives an empty text).
std::int32_t deriveSampleRate(std::string_view bandwidthText);

// FSListChange on each frequency field: a frequency above the new band comes down to
// its edge, half the sample rate in whole hertz; nothing when the text stays. Throws
// ConversionError for a text that is no number.
std::optional<std::string> frequencyTextInBand(std::string_view text, std::int32_t sampleRate);

// PulsesPerSecond, the integer reading of the pulses text.
std::int32_t derivePulsesPerSecond(std::string_view pulsesText);

// The check mark PulsedOn must carry for this pulse rate. When it differs from the
// current mark, the window sets it, and its click handler (PulsedOnClick) runs in the
// middle of fEditExit, before the duty cycle is read.
bool pulsedOnForRate(std::int32_t pulsesPerSecond);

// DutyFraction, the real reading of the duty text rounded to float, divided
// by 100 and rounded to float again.
float deriveDutyFraction(std::string_view dutyCycleText);

// The range check. True when each of the three frequencies f satisfies
// 0 < f < sampleRate / 2 (half the rate as a real number). Both pages check all
// three. A text that IntlStrToFloat refuses counts as out of range (fEditExit has
// replaced such texts by their defaults before). When this fails, fEditExit ends: a
// playing tone is stopped, and neither the slider nor SamplesPerTone nor the frequency
// state is touched.
bool frequenciesInRange(std::string_view fEditText, std::string_view fInitText,
                        std::string_view fFinalText, std::int32_t sampleRate);

// The range check for one frequency text: 0 < f < sampleRate / 2.
bool frequencyInRange(std::string_view text, std::int32_t sampleRate);

// Why a start refuses these frequencies, in the words the generator shows: the first
// of the three fields out of range, named, with its text and the band's limit ("The final
// frequency (11025 Hz) must be above 0 and below 11025 Hz, half the sample rate."); nothing
// when all three are in range. A frequency out of range would play the tone of the last
// accepted one, not the one shown, so the generator does not start.
std::optional<std::string> frequencyRangeRefusal(std::string_view fEditText,
                                                 std::string_view fInitText,
                                                 std::string_view fFinalText,
                                                 std::int32_t sampleRate);

// SamplesPerTone, the integer reading of the duration times the sample rate.
// A product beyond 32 bits is clamped to the largest (or, when negative, smallest)
// 32-bit value instead of wrapping around.
std::int32_t deriveSamplesPerTone(std::string_view durationText, std::int32_t sampleRate);

// InitialFreqRatio, PhaseIncrement, SweepFactor and SweepAddend from the frequency
// texts, using state.SampleRate and state.SamplesPerTone, which must be derived first.
// The texts must have passed the range check. A sweep of a single sample has nothing
// to sweep and gets factor 1 and addend 0 (its divisor, SamplesPerTone - 1, is 0).
void deriveFrequencies(EngineState& state, bool sweepPage, std::string_view fEditText,
                       std::string_view fInitText, std::string_view fFinalText, bool logarithmic);

// ---- PulsedOnClick -----------------------------------------------------------------

// PulsedOnClick's rewrite of the pulses text after the check mark became `pulsedOn`:
// "1" for a checked box whose text is exactly "0", "0" for an unchecked box, and the
// text unchanged otherwise. The window then enables or disables the pulse fields and
// runs fEditExit.
std::string pulsesTextForPulsedOn(bool pulsedOn, std::string_view pulsesText);

// ---- level ---------------------------------------------------------------------------

// LevelFactor for a level of 0 to 100 (1 dB steps): 10^((level - 100) / 20) as float.
float levelFactorForLevel(std::int32_t level);

// AmplitudeChange, first: the text the level field must be given, or nothing when
// the text stays. An empty text or one that is not a number gives "100", a value
// above 100 gives "100", one below 0 gives "0". After writing the new text the
// window's change handler runs again and finds nothing to correct.
std::optional<std::string> amplitudeTextCorrection(std::string_view text);

// AmplitudeChange, then: LevelFactor for a text that needs no correction. Throws
// ConversionError "'<text>' is not a valid integer value" for a text that is not a
// whole number (such as "50.5"); LevelFactor then keeps its value.
float levelFactorForText(std::string_view amplitudeText);

// True when a level text that the user is typing can be applied as it stands: a whole
// number that AmplitudeChange neither replaces by "100" (as it does a text that is no
// number) nor refuses ("50.5"). Any other text ("", "-", "50.", "1e", "0x") is a step on
// the way to a number: it must not change what is heard.
bool isWholeLevelText(std::string_view text);

// AmplitudeExit: the level text rewritten as a whole number from 0 to 100 (the
// integer reading, limited).
std::string amplitudeExitText(std::string_view text);

// ---- the whole chain without a window ---------------------------------------------------

// The texts and check marks of the main window's parameter controls, with their
// initial texts. `sweep` is true when the Sweep page of SignalType is the active one.
struct SignalTexts {
    std::string frequency = "1000";
    std::string initialFrequency = "100";
    std::string finalFrequency = "10000";
    std::string duration = "3";
    std::string pulses = "0";
    std::string dutyCycle = "50";
    std::string bandwidth = "22050";
    bool sweep = true;
    bool logarithmic = true;
    bool pulsed = false;
    bool positiveOffset = false;
};

// The three frequency fields as a bandwidth change leaves them.
void lowerFrequencyTextsToBand(SignalTexts& signal, std::int32_t sampleRate);

enum class DeriveOutcome {
    Derived,            // every step ran
    FrequencyOutOfRange // the range check failed: SamplesPerTone and the frequency
                        // state kept their old values
};

// fEditExit on plain texts, in the window's order, including the texts it rewrites
// (invalid frequencies become their defaults) and the PulsedOn interplay: when the pulse
// rate changes the mark, PulsedOnClick rewrites the pulses text and runs the whole chain
// again before the outer run goes on. Throws ConversionError for a bandwidth text
// that is not a number.
DeriveOutcome applySignalTexts(EngineState& state, SignalTexts& texts);

// The level field typed and then left: AmplitudeChange (an error there leaves
// LevelFactor unchanged, as the window's error box would), then AmplitudeExit and the
// change handler it runs. Returns the final text ("0" to "100").
std::string applyAmplitudeText(EngineState& state, std::string_view amplitudeText);

} // namespace varnel::engine
