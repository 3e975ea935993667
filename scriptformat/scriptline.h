#pragma once
// One line of a tone script: its command, the values of a line as the script editor
// writes it, and the two ways of splitting a line into fields.
//
// A line is a command word followed by its fields, each single space starting a new
// field (two spaces enclose an empty field; a tab is part of a field). The generator
// and the editor read lines differently, and both ways are kept exactly:
//  - the generator trims the line, compares the command word exactly, and keeps a store
//    of nine fields from line to line, so a short line takes the fields it does not
//    reach from the lines before it;
//  - the editor neither trims nor keeps anything: 25 fields, those a line does not
//    reach empty, and the command word compared with the letters A to Z in either case.
// Fields beyond a store's capacity are ignored.

#include <array>
#include <string>
#include <string_view>

namespace varnel::script {

enum class ScriptCommand { None, Tone, Sweep, Delay, Pause, Repeat, End, Rem };

// The values of one script line as the editor holds them. `frequency` is the initial
// frequency of a sweep. Texts are UTF-8 and are written exactly as they stand.
struct ScriptLineValues {
    ScriptCommand command = ScriptCommand::Tone;
    std::string frequency;
    std::string finalFrequency;
    std::string duration;
    std::string level;
    std::string pulses;
    std::string dutyCycle;
    bool pulsed = false;
    bool logarithmic = false;

    bool operator==(const ScriptLineValues&) const = default;
};

// Which program's rules a matcher follows.
enum class ScriptVariant { Generator, Editor };

// The generator's fields: nine, kept from one line to the next.
class GeneratorFieldStore {
public:
    static constexpr int kCapacity = 9;

    // Field `number`, counted from 1 (1 is the command word); empty outside 1 to 9.
    const std::string& field(int number) const;

    bool operator==(const GeneratorFieldStore&) const = default;

private:
    friend void splitScriptLine(std::string_view line, GeneratorFieldStore& store);
    std::array<std::string, kCapacity> m_fields;
};

// The editor's fields of one line: 25, those the line does not reach empty.
class EditorFields {
public:
    static constexpr int kCapacity = 25;

    // Field `number`, counted from 1 (1 is the command word); empty outside 1 to 25.
    const std::string& field(int number) const;

    bool operator==(const EditorFields&) const = default;

private:
    friend void splitScriptLine(std::string_view line, EditorFields& fields);
    std::array<std::string, kCapacity> m_fields;
};

// Where the values of a tone, a sweep and a delay line stand, for either program's
// fields (GeneratorFieldStore or EditorFields). The view refers to the fields and must
// not outlive them. Texts are handed out exactly as the line holds them.
template <typename Fields>
class ToneLineFields {
public:
    explicit ToneLineFields(const Fields& fields) : m_fields(fields) {}

    const std::string& frequency() const { return m_fields.field(2); }
    const std::string& duration() const { return m_fields.field(3); }
    const std::string& pulses() const { return m_fields.field(4); }
    const std::string& dutyCycle() const { return m_fields.field(5); }
    const std::string& level() const { return m_fields.field(6); }

private:
    const Fields& m_fields;
};

template <typename Fields>
class SweepLineFields {
public:
    explicit SweepLineFields(const Fields& fields) : m_fields(fields) {}

    const std::string& initialFrequency() const { return m_fields.field(2); }
    const std::string& finalFrequency() const { return m_fields.field(3); }
    const std::string& duration() const { return m_fields.field(4); }
    const std::string& pulses() const { return m_fields.field(5); }
    const std::string& dutyCycle() const { return m_fields.field(6); }
    const std::string& level() const { return m_fields.field(7); }
    // Only the exact text "1" makes a sweep logarithmic; "01", "yes" or an empty field
    // make it linear.
    bool logarithmic() const { return m_fields.field(8) == "1"; }

private:
    const Fields& m_fields;
};

template <typename Fields>
class DelayLineFields {
public:
    explicit DelayLineFields(const Fields& fields) : m_fields(fields) {}

    // Whole seconds, as text.
    const std::string& duration() const { return m_fields.field(2); }

private:
    const Fields& m_fields;
};

// The generator's splitting: removes the characters of code 0x20 and below from both
// ends, then empties field 1 and each field that a space starts and fills them; the
// fields the line does not reach keep their values.
void splitScriptLine(std::string_view line, GeneratorFieldStore& store);

// The editor's splitting: no trimming; every field is set, those the line does not
// reach to empty.
void splitScriptLine(std::string_view line, EditorFields& fields);

// Which command `word` is: the generator compares exactly ("tone" only), the editor
// after lowering the letters A to Z ("TONE", "Tone"). None when it is no command word.
ScriptCommand matchScriptCommand(std::string_view word, ScriptVariant variant);
// The word that writes `command` in a script ("tone"); empty for None.
std::string_view scriptCommandWord(ScriptCommand command);

// The editor's reading of a line into the values of its line: sets the command and the
// values that the command's fields give, in the order tone / sweep list them, and leaves
// the other values as they were. Pulsed is set when the pulses field, read as a strict
// whole number, is greater than 0; a pulses field that does not convert throws
// ConversionError after the values before it have been set. Returns the command; for
// None and Rem nothing is set.
ScriptCommand applyEditorLine(const EditorFields& fields, ScriptLineValues& values);

// The generator's message for a line whose command word is not a command.
std::string invalidScriptCommandMessage(int lineNumber);

} // namespace varnel::script
