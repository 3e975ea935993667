#pragma once
// The text layer of remote control: SCPI program messages as bench instruments take
// them over a raw socket. A line is one program message; `;` separates its units, `:`
// the nodes of a header, `,` the parameters. Headers match their table entries in short
// or long form, in any letter case; numbers take SCPI's decimal forms with an optional
// unit suffix; strings are quoted with " or '. Nothing here is evaluated: a parameter is
// only ever read as a number, a keyword or a string.
//
// Errors carry the standard SCPI codes and texts; each client has a queue of them.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::remote {

// The standard error codes this instrument raises.
enum class ErrorCode : int {
    NoError = 0,
    CommandError = -100,
    InvalidCharacter = -101,
    SyntaxError = -102,
    DataTypeError = -104,
    ParameterNotAllowed = -108,
    MissingParameter = -109,
    HeaderSeparatorError = -111,
    ProgramMnemonicTooLong = -112,
    UndefinedHeader = -113,
    NumericDataError = -120,
    InvalidSuffix = -131,
    SuffixNotAllowed = -138,
    InvalidCharacterData = -141,
    InvalidStringData = -151,
    ExecutionError = -200,
    SettingsConflict = -221,
    DataOutOfRange = -222,
    IllegalParameterValue = -224,
    FileNameNotFound = -256,
    QueueOverflow = -350,
    InputBufferOverrun = -363,
};

// The standard text of a code ("Undefined header").
std::string_view errorText(ErrorCode code);

// One entry as SYSTem:ERRor? answers it: -113,"Undefined header", with the detail
// after a semicolon inside the quotes when there is one. Quotes in the detail are
// doubled, as SCPI strings escape them.
std::string errorResponse(ErrorCode code, std::string_view detail = {});

// A client's error queue: oldest first. When it is full, the newest entry becomes
// -350,"Queue overflow" and further errors are dropped until one is read.
class ErrorQueue {
public:
    static constexpr std::size_t kCapacity = 16;

    void push(ErrorCode code, std::string_view detail = {});
    // The oldest entry as a response, removed; 0,"No error" when empty.
    std::string pop();
    std::size_t count() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    std::deque<std::string> m_entries;
};

// A parameter as it stood in the message, blanks around it removed.
struct Parameter {
    std::string text;
};

// One program message unit after tokenising: its header nodes (with any `?` removed),
// whether it is a common command (`*IDN?`), whether it asks, whether its header began
// at the root (`:`), and its parameters.
struct MessageUnit {
    std::vector<std::string> nodes;
    bool common = false;
    bool query = false;
    bool rooted = false;
    std::vector<Parameter> parameters;
};

// What splitting or tokenising refused, and why.
struct SyntaxFault {
    ErrorCode code;
    std::string detail;
};

// The units of one line, split at the semicolons outside strings. Blank units (a line
// that ends in `;`, an empty line) are left out.
std::vector<std::string> splitUnits(std::string_view line);

// Tokenises one unit; a malformed one gives its fault instead.
struct TokenisedUnit {
    std::optional<MessageUnit> unit;
    SyntaxFault fault;
};
TokenisedUnit tokenise(std::string_view unitText);

// A header pattern in SCPI's own notation, such as "SYSTem:ERRor[:NEXT]": upper-case
// letters are the short form, the whole word the long form; a bracketed node may be left
// out.
class HeaderPattern {
public:
    explicit HeaderPattern(std::string_view pattern);
    bool matches(const std::vector<std::string>& nodes) const;

private:
    struct Node {
        std::string shortForm;
        std::string longForm;
        bool optional = false;
    };
    bool matchesFrom(std::size_t patternAt, const std::vector<std::string>& nodes,
                     std::size_t nodeAt) const;
    std::vector<Node> m_nodes;
};

// The short form of a keyword given as "SQUare": "SQU".
std::string shortForm(std::string_view keyword);

// Whether `word` names a keyword given as "SQUare" (short or long form, any case).
bool keywordMatches(std::string_view word, std::string_view keyword);

// A unit suffix that a numeric parameter may carry, and what it multiplies by.
struct UnitSuffix {
    std::string_view name; // as SCPI spells it, upper case ("KHZ")
    double factor;
};

// The number of a numeric parameter: SCPI's decimal forms (`1000`, `1E3`, `+.5`,
// `1.5e-3`), followed by blanks and one of `units` (any case) when the command lists
// any. A text that is no number, or a suffix not listed, gives the fault.
struct NumberReading {
    std::optional<double> value;
    SyntaxFault fault;
};
NumberReading readNumber(std::string_view text, const std::vector<UnitSuffix>& units = {});

// A quoted string parameter's contents, doubled quotes made single; nothing for a text
// that is not one quoted string.
std::optional<std::string> readString(std::string_view text);

// A number as a response: integers without a decimal point, others with up to nine
// significant digits.
std::string numberResponse(double value);

} // namespace varnel::remote
