/*
 * Converts the preset table to the lines of a tone settings file and back. Writing builds the
 * complete text in memory before the file is touched; reading stores each field directly in the
 * caller's slot, with no copy to roll back to. Nothing in the text names a field, so
 * encodeToneSettings and readToneSettings must keep the same order and change together. Values
 * that do not convert leave as exceptions, which pass through readToneSettingsFile unchanged.
 */
#include "generator/settings/tonesettingsfile.h"

#include "scriptformat/conversion.h"
#include "scriptformat/textfile.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel::settings {

namespace {

// The longest word the reader takes for a number.
constexpr std::size_t kNumberWordLength = 32;

const char* booleanText(bool value)
{
    return value ? "True" : "False";
}

bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // std::tolower is undefined for negative arguments, which bytes above 127 are where char
        // is signed; hence the casts.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number with optional blanks around it, sign, fraction and exponent
// ("1", " -0.5 ", "2e3"); its value is only ever compared with zero, which depends on
// the digits before the exponent alone.
std::optional<bool> nonZeroNumber(std::string_view text)
{
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    // Moves i over a run of digits and returns its length. nonZero is switched on but never off,
    // so for "0.5" the fraction turns the false left by the "0" into true.
    const auto digits = [&](bool& nonZero) {
        const std::size_t start = i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            nonZero = nonZero || text[i] != '0';
        return i - start;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool nonZero = false;
    std::size_t mantissa = digits(nonZero);
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits(nonZero);
    }
    // One digit on either side of the point is enough: "5." and ".5" are numbers, while ".", "-"
    // and an empty text are not.
    if (mantissa == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // The exponent must have digits, but they cannot change the answer: "0e5" stays zero and
        // "2e-9" stays non-zero, however small.
        bool ignored = false;
        if (digits(ignored) == 0)
            return std::nullopt;
    }
    skipBlanks();
    // Whatever is left over makes the whole text invalid, as in "1x" or "1 2".
    if (i != text.size())
        return std::nullopt;
    return nonZero;
}

// The boolean of a Loop or Logarithmic line.
bool toneSettingsBoolean(std::string_view text)
{
    if (equalsIgnoringCase(text, "True"))
        return true;
    if (equalsIgnoringCase(text, "False"))
        return false;
    if (const std::optional<bool> number = nonZeroNumber(text))
        return *number;
    // The text type and the boolean type as the platform's conversion names them.
    throw script::ConversionError("Could not convert variant of type (String) into type (Boolean)");
}

std::int32_t readWaveForm(script::TextLineReader& reader)
{
    const std::string word = reader.readWord(kNumberWordLength);
    std::int32_t value = 0;
    // An empty word means the end of the file and keeps the 0, since converting it would be an
    // error.
    if (!word.empty()) {
        try {
            value = script::strToInt(word);
        } catch (const script::ConversionError&) {
            // Gives a bad wave form an exception type of its own, apart from the ConversionError
            // of a bad boolean.
            throw InputOutputError("Invalid numeric input");
        }
    }
    // The word ends before its line does; without this call the next readLine would return the
    // rest of the wave form line as the Loop value.
    reader.readLine();
    return value;
}

} // namespace

std::string encodeToneSettings(const MemoryPresetTable& presets)
{
    std::vector<std::string> lines;
    lines.reserve(presets.size() * 12);
    for (const MemoryRecord& preset : presets) {
        lines.insert(lines.end(),
                     {preset.Name, preset.fEdit, preset.InitFreq, preset.FinalFreq,
                      preset.ActivePage, preset.Duration, preset.Amplitude,
                      std::to_string(preset.WaveForm), booleanText(preset.Loop),
                      booleanText(preset.Logarithmic), preset.Pulses, preset.DutyCycle});
    }
    return script::encodeTextLines(lines);
}

void writeToneSettingsFile(const std::filesystem::path& path, const MemoryPresetTable& presets)
{
    script::writeFileReplacing(path, encodeToneSettings(presets));
}

void readToneSettings(script::TextLineReader& reader, MemoryPresetTable& presets)
{
    for (MemoryRecord& preset : presets) {
        for (std::string* text : {&preset.Name, &preset.fEdit, &preset.InitFreq, &preset.FinalFreq,
                                  &preset.ActivePage, &preset.Duration, &preset.Amplitude})
            *text = reader.readLine();
        // Each helper returns before its field is assigned, so a throw leaves the failing field
        // with its former value.
        preset.WaveForm = readWaveForm(reader);
        preset.Loop = toneSettingsBoolean(reader.readLine());
        preset.Logarithmic = toneSettingsBoolean(reader.readLine());
        preset.Pulses = reader.readLine();
        preset.DutyCycle = reader.readLine();
    }
}

void readToneSettingsFile(const std::filesystem::path& path, MemoryPresetTable& presets)
{
    script::TextLineReader reader = script::TextLineReader::openFile(path);
    readToneSettings(reader, presets);
}

} // namespace varnel::settings
