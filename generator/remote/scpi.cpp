/*
 * Turns one line of program text into units, units into header nodes and parameters, and parameter
 * texts into numbers or strings, and builds the text of the answers. A line goes through
 * splitUnits first, then each unit through tokenise, whose upper-case nodes are what HeaderPattern
 * compares. Parameters come out of tokenise as raw text with their quotes still on, for
 * readNumber, readString or keywordMatches to interpret. Refusals are returned as an error code
 * with a detail, not thrown, and ErrorQueue stores them as finished response text. Only the queue
 * changes after construction; the other functions work on their arguments alone.
 */
#include "generator/remote/scpi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varnel::remote {

namespace {

// SCPI's white space: every character up to the blank except the line feed, which ends
// a message and never reaches here.
bool isBlank(char c)
{
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and count
    // as blank.
    return static_cast<unsigned char>(c) <= 0x20;
}

// Plain ASCII ranges, so the result doesn't depend on the locale and no byte of a UTF-8 sequence
// counts as a letter.
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upper);
    return result;
}

// The result is a view into the caller's text, so it must not outlive that text. A text of blanks
// alone gives an empty view, which the callers use as their test for "nothing here".
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// SCPI limits a mnemonic to 12 characters.
constexpr std::size_t kMaxMnemonic = 12;

// The characters a printable detail keeps: anything else would garble the response.
std::string printable(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        // Compared as unsigned, so that bytes from 0x80 up are caught by the upper bound. A
        // two-byte UTF-8 character becomes two question marks.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code >= 0x7f)
            result += '?';
        else
            result += c;
        // The quote was already added once above; this second one makes the doubled form that
        // keeps it from ending the response's string.
        if (c == '"')
            result += '"';
    }
    return result;
}

} // namespace

std::string_view errorText(ErrorCode code)
{
    switch (code) {
    case ErrorCode::NoError:
        return "No error";
    case ErrorCode::CommandError:
        return "Command error";
    case ErrorCode::InvalidCharacter:
        return "Invalid character";
    case ErrorCode::SyntaxError:
        return "Syntax error";
    case ErrorCode::DataTypeError:
        return "Data type error";
    case ErrorCode::ParameterNotAllowed:
        return "Parameter not allowed";
    case ErrorCode::MissingParameter:
        return "Missing parameter";
    case ErrorCode::HeaderSeparatorError:
        return "Header separator error";
    case ErrorCode::ProgramMnemonicTooLong:
        return "Program mnemonic too long";
    case ErrorCode::UndefinedHeader:
        return "Undefined header";
    case ErrorCode::NumericDataError:
        return "Numeric data error";
    case ErrorCode::InvalidSuffix:
        return "Invalid suffix";
    case ErrorCode::SuffixNotAllowed:
        return "Suffix not allowed";
    case ErrorCode::InvalidCharacterData:
        return "Invalid character data";
    case ErrorCode::InvalidStringData:
        return "Invalid string data";
    case ErrorCode::ExecutionError:
        return "Execution error";
    case ErrorCode::SettingsConflict:
        return "Settings conflict";
    case ErrorCode::DataOutOfRange:
        return "Data out of range";
    case ErrorCode::IllegalParameterValue:
        return "Illegal parameter value";
    case ErrorCode::FileNameNotFound:
        return "File name not found";
    case ErrorCode::QueueOverflow:
        return "Queue overflow";
    case ErrorCode::InputBufferOverrun:
        return "Input buffer overrun";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new code lacks its text.
    return "Command error";
}

std::string errorResponse(ErrorCode code, std::string_view detail)
{
    // The opening quote is added here and the closing one on return, outside printable(), which
    // would double them. A detail of FOO with -113 gives -113,"Undefined header;FOO".
    std::string result =
        std::to_string(static_cast<int>(code)) + ",\"" + printable(errorText(code));
    if (!detail.empty())
        result += ';' + printable(detail);
    return result + '"';
}

void ErrorQueue::push(ErrorCode code, std::string_view detail)
{
    // The entry is stored as finished text, so nothing refers to the caller's detail afterwards.
    if (m_entries.size() < kCapacity) {
        m_entries.push_back(errorResponse(code, detail));
        return;
    }
    // The sixteenth entry is overwritten, so the older fifteen survive. Further errors write the
    // same overflow text over it again, and the count stays at the capacity.
    m_entries.back() = errorResponse(ErrorCode::QueueOverflow);
}

std::string ErrorQueue::pop()
{
    // An empty queue still answers, so a client can read until it gets code 0.
    if (m_entries.empty())
        return errorResponse(ErrorCode::NoError);
    std::string oldest = std::move(m_entries.front());
    m_entries.pop_front();
    return oldest;
}

std::vector<std::string> splitUnits(std::string_view line)
{
    std::vector<std::string> units;
    std::string current;
    // The quote character that opened the current string, or 0 outside one. Remembering which one
    // lets the other kind stand inside as plain text.
    char quote = 0;
    for (const char c : line) {
        if (quote) {
            // A doubled quote closes and reopens the string: the same as staying in it.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            if (!trimmed(current).empty())
                units.push_back(std::move(current));
            // Needed after the move as well, since a moved-from string has no specified content.
            current.clear();
            continue;
        }
        current += c;
    }
    // The last unit has no semicolon to end it. With an unclosed quote it holds the rest of the
    // line, semicolons included, and tokenise reports the fault.
    if (!trimmed(current).empty())
        units.push_back(std::move(current));
    return units;
}

TokenisedUnit tokenise(std::string_view unitText)
{
    TokenisedUnit result;
    const std::string_view text = trimmed(unitText);
    MessageUnit unit;
    std::size_t at = 0;
    // Returns a copy of the result with its unit still empty. Callers must test the unit first:
    // the fault has meaning only when there is none.
    const auto fault = [&result](ErrorCode code, std::string_view detail) {
        result.fault = {code, std::string(detail)};
        return result;
    };

    if (at < text.size() && text[at] == '*') {
        unit.common = true;
        ++at;
        const std::size_t start = at;
        // Letters only, so the 1 in *RST1 ends the name and is refused as an invalid character by
        // the check after the header.
        while (at < text.size() && isLetter(text[at]))
            ++at;
        if (at == start)
            return fault(ErrorCode::CommandError, {});
        unit.nodes.push_back(upperCase(text.substr(start, at - start)));
    } else {
        if (at < text.size() && text[at] == ':') {
            unit.rooted = true;
            ++at;
        }
        // Each pass takes one node, and a colon after it demands another. SYST: ends in a command
        // error because the text runs out, while SYST::ERR gives an invalid character at the
        // second colon.
        while (true) {
            const std::size_t start = at;
            if (at >= text.size() || !isLetter(text[at]))
                return fault(at < text.size() && !isBlank(text[at]) && text[at] != '?'
                                 ? ErrorCode::InvalidCharacter
                                 : ErrorCode::CommandError,
                             {});
            while (at < text.size() && (isLetter(text[at]) || isDigit(text[at]) || text[at] == '_'))
                ++at;
            if (at - start > kMaxMnemonic)
                return fault(ErrorCode::ProgramMnemonicTooLong, {});
            unit.nodes.push_back(upperCase(text.substr(start, at - start)));
            if (at < text.size() && text[at] == ':') {
                ++at;
                continue;
            }
            break;
        }
    }
    if (at < text.size() && text[at] == '?') {
        unit.query = true;
        ++at;
    }
    // A header must be followed by a blank or the end. FREQ,100 gives a header separator error,
    // FREQ#1 an invalid character.
    if (at < text.size() && !isBlank(text[at]))
        return fault(text[at] == ',' || text[at] == ';' || text[at] == ':' || text[at] == '?'
                         ? ErrorCode::HeaderSeparatorError
                         : ErrorCode::InvalidCharacter,
                     {});

    // The parameters: split at the commas outside strings.
    const std::string_view rest = trimmed(text.substr(at));
    if (!rest.empty()) {
        std::string current;
        char quote = 0;
        for (const char c : rest) {
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ',') {
                // Catches 1,,2 and a leading comma. An empty string parameter passes, because its
                // quotes are part of the text.
                if (trimmed(current).empty())
                    return fault(ErrorCode::MissingParameter, {});
                unit.parameters.push_back({std::string(trimmed(current))});
                current.clear();
                continue;
            }
            current += c;
        }
        if (quote)
            return fault(ErrorCode::InvalidStringData, "unterminated string");
        // Text remained after the header, so nothing after the last comma means a parameter was
        // left out, as in "1,".
        if (trimmed(current).empty())
            return fault(ErrorCode::MissingParameter, {});
        unit.parameters.push_back({std::string(trimmed(current))});
    }
    // The unit is set only here, once everything was accepted, so a caller never sees a half-read
    // one.
    result.unit = std::move(unit);
    return result;
}

HeaderPattern::HeaderPattern(std::string_view pattern)
{
    std::size_t at = 0;
    // SYSTem:ERRor[:NEXT] takes three passes: SYSTem with the colon after it, ERRor up to the
    // bracket, then NEXT as optional. Patterns may hold only letters, digits, colons and brackets,
    // since nothing else moves the position on, and each pair of brackets encloses one node.
    while (at < pattern.size()) {
        Node node;
        if (pattern[at] == '[') {
            node.optional = true;
            ++at;
        }
        if (at < pattern.size() && pattern[at] == ':')
            ++at;
        const std::size_t start = at;
        while (at < pattern.size() && (isLetter(pattern[at]) || isDigit(pattern[at])))
            ++at;
        const std::string_view word = pattern.substr(start, at - start);
        node.shortForm = shortForm(word);
        node.longForm = upperCase(word);
        if (at < pattern.size() && pattern[at] == ']')
            ++at;
        if (at < pattern.size() && pattern[at] == ':')
            ++at;
        m_nodes.push_back(std::move(node));
    }
}

// The nodes must already be upper case, as tokenise leaves them; the comparison is exact.
bool HeaderPattern::matches(const std::vector<std::string>& nodes) const
{
    return matchesFrom(0, nodes, 0);
}

bool HeaderPattern::matchesFrom(std::size_t patternAt, const std::vector<std::string>& nodes,
                                std::size_t nodeAt) const
{
    // Both sides must run out together; leftover nodes in the message mean no match.
    if (patternAt == m_nodes.size())
        return nodeAt == nodes.size();
    const Node& node = m_nodes[patternAt];
    if (nodeAt < nodes.size() &&
        (nodes[nodeAt] == node.shortForm || nodes[nodeAt] == node.longForm) &&
        matchesFrom(patternAt + 1, nodes, nodeAt + 1))
        return true;
    // Tried when taking the node failed, either here or further along, so an optional node is
    // skipped even if its word fitted. This is also how SYST:ERR matches with [:NEXT] left over.
    return node.optional && matchesFrom(patternAt + 1, nodes, nodeAt);
}

std::string shortForm(std::string_view keyword)
{
    std::string result;
    for (const char c : keyword) {
        // Drops only lower-case letters, so digits in a keyword belong to both forms.
        if (!(c >= 'a' && c <= 'z'))
            result += c;
    }
    return result;
}

bool keywordMatches(std::string_view word, std::string_view keyword)
{
    const std::string given = upperCase(word);
    // Nothing between the two forms is accepted: SQUA matches neither SQU nor SQUARE.
    return given == shortForm(keyword) || given == upperCase(keyword);
}

// The scan decides how far the number reaches and strtod only converts that part, so forms strtod
// knows but SCPI's decimals lack, such as hexadecimal or "inf", are refused. The text must start
// without blanks, as tokenise delivers it.
NumberReading readNumber(std::string_view text, const std::vector<UnitSuffix>& units)
{
    NumberReading result;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" don't.
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0) {
        // A word such as SQU is the wrong type of data; an empty text or a lone sign is a
        // malformed number.
        result.fault = {isLetter(text.empty() ? ' ' : text[0]) ? ErrorCode::DataTypeError
                                                               : ErrorCode::NumericDataError,
                        {}};
        return result;
    }
    // The exponent, blanks allowed around its E. An E followed by no digits is a
    // number without its exponent: an error, since no unit here begins with E.
    std::size_t mark = at;
    // Looks ahead with its own index. In "10 KHZ" no E is found, so `at` stays behind the 10 and
    // the rest is read as the suffix.
    while (mark < text.size() && isBlank(text[mark]))
        ++mark;
    if (mark < text.size() && (text[mark] == 'e' || text[mark] == 'E')) {
        std::size_t exponent = mark + 1;
        while (exponent < text.size() && isBlank(text[exponent]))
            ++exponent;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        while (exponent < text.size() && isBlank(text[exponent]))
            ++exponent;
        if (exponent >= text.size() || !isDigit(text[exponent])) {
            result.fault = {ErrorCode::NumericDataError, {}};
            return result;
        }
        while (exponent < text.size() && isDigit(text[exponent]))
            ++exponent;
        at = exponent;
    }
    // The mantissa and exponent without the blanks SCPI allows inside the exponent.
    std::string number;
    // "1 E 3" becomes "1E3". Stopping at `at` keeps the suffix out, and the copy gives strtod the
    // terminating null that a view lacks.
    for (const char c : text.substr(0, at)) {
        if (!isBlank(c))
            number += c;
    }
    const double value = std::strtod(number.c_str(), nullptr);
    // A number too large for a double, such as 1E400, comes back from strtod as infinity.
    if (!std::isfinite(value)) {
        result.fault = {ErrorCode::DataOutOfRange, {}};
        return result;
    }
    double factor = 1.0;
    const std::string_view suffix = trimmed(text.substr(at));
    if (!suffix.empty()) {
        if (units.empty()) {
            result.fault = {ErrorCode::SuffixNotAllowed, {}};
            return result;
        }
        // Only the given suffix is raised to upper case, so the names in `units` must be upper
        // case already. With KHZ listed at 1000, "2.5 kHz" gives 2500.
        const std::string given = upperCase(suffix);
        const auto unit = std::find_if(units.begin(), units.end(),
                                       [&given](const UnitSuffix& u) { return u.name == given; });
        if (unit == units.end()) {
            result.fault = {ErrorCode::InvalidSuffix, {}};
            return result;
        }
        factor = unit->factor;
    }
    result.value = value * factor;
    return result;
}

std::optional<std::string> readString(std::string_view text)
{
    // At least two characters, so that a lone quote can't serve as both opening and closing one.
    // Two quotes alone are a valid, empty string.
    if (text.size() < 2 || (text.front() != '"' && text.front() != '\'') ||
        text.back() != text.front())
        return std::nullopt;
    const char quote = text.front();
    std::string result;
    // Runs over the inside only, leaving out the closing quote.
    for (std::size_t at = 1; at + 1 < text.size(); ++at) {
        if (text[at] == quote) {
            // Only a doubled quote may stand inside.
            if (at + 2 >= text.size() || text[at + 1] != quote)
                return std::nullopt;
            // Steps to the second quote of the pair, which is then added once: "a""b" gives a"b.
            // In "a"" the second quote is the closing one, so the text was refused above.
            ++at;
        }
        result += text[at];
    }
    return result;
}

std::string numberResponse(double value)
{
    char buffer[32];
    // No "-0".
    value += 0.0;
    // Whole numbers below 1e15 are printed in full, where nine significant digits would turn
    // 1234567890 into 1.23456789e+09. The limit also keeps the text within the buffer; from 1e15
    // up the exponent form is used.
    if (value == std::nearbyint(value) && std::fabs(value) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

} // namespace varnel::remote
