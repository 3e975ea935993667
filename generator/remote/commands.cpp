/*
 * Runs SCPI text from one client against the generator's window. A line is split into units that
 * wait in a queue; each is tokenised, completed with the path the units before it left, looked up
 * in a table of header patterns and handed to that entry's setting or query. Handlers work through
 * a short-lived context, which gives them the instrument, the script control and the session's own
 * error queue, answers and level unit. A unit that must wait stays at the head of the queue, and
 * the caller runs the session again later. Answers gather across such waits and leave as one line
 * once the queue is empty.
 */
#include "generator/remote/commands.h"

#include "generator/engine/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>

namespace varnel::remote {

// One line per wave form; FUNCtion? answers the short form.
const std::vector<FunctionName> kFunctionNames = {
    {engine::WaveForm::Sine, "SINusoid"},     {engine::WaveForm::Square, "SQUare"},
    {engine::WaveForm::Triangle, "TRIangle"}, {engine::WaveForm::WhiteNoise, "WNOise"},
    {engine::WaveForm::PinkNoise, "PNOise"},  {engine::WaveForm::BrownNoise, "BNOise"},
};

namespace {

// Pairs an output channels item with its keyword: the setting searches by keyword, the query by
// item, and the query answers the keyword's short form.
struct ChannelsName {
    engine::OutputChannels channels;
    std::string_view keyword;
};
constexpr ChannelsName kChannelsNames[] = {
    {engine::OutputChannels::Mono, "MONO"},         {engine::OutputChannels::Both, "BOTH"},
    {engine::OutputChannels::Left, "LEFT"},         {engine::OutputChannels::Right, "RIGHt"},
    {engine::OutputChannels::Inverted, "INVerted"},
};
static_assert(std::size(kChannelsNames) == engine::kOutputChannelsItems,
              "every output channels item needs its SCPI name");

// Suffixes a number may carry, with the factor to the base unit: 1.5 KHZ stands for 1500. MHZ is
// mega here, as SCPI has it for hertz, while the M of MS is milli.
const std::vector<UnitSuffix> kHertz = {{"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}};
const std::vector<UnitSuffix> kSeconds = {{"S", 1.0}, {"MS", 1e-3}, {"US", 1e-6}};
const std::vector<UnitSuffix> kPercent = {{"PCT", 1.0}};
const std::vector<UnitSuffix> kDecibels = {{"DB", 1.0}};
// Pulses per second take plain HZ only; the field's range ends at 120.
const std::vector<UnitSuffix> kPerSecond = {{"HZ", 1.0}};

// SCPI's "not a number", for a field whose text reads as none.
constexpr std::string_view kNotANumber = "9.91E+37";

// The integer a numeric value stands for, when it is one.
std::optional<std::int32_t> wholeNumber(double value)
{
    // The bound of 1e9 keeps the cast below inside 32 bits. A NaN differs from its own rounding,
    // so it gives nothing too.
    if (value != std::nearbyint(value) || std::fabs(value) > 1e9)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string integerText(std::int32_t value)
{
    return std::to_string(value);
}

// A 32-bit value (a frequency as the engine reads it) with as few digits as give it
// back: 440.1, not 440.100006.
std::string floatResponse(float value)
{
    // Tries 6, 7, then 8 significant digits and stops at the first text that reads back as the
    // same float. For the float nearest 440.1, "440.1" already does at 6 digits. The text is then
    // read as a double, so the answer carries the short number and not the float's own expansion.
    for (int digits = 6; digits < 9; ++digits) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value)
            return numberResponse(std::strtod(buffer, nullptr));
    }
    // Nine digits are enough for any float; one that needs them all goes on as it stands.
    return numberResponse(static_cast<double>(value));
}

} // namespace

// What a handler sees of its session while one unit runs. It holds references only and lives for a
// single call of execute, so nothing may keep it. Being nested in Session, it can reach the
// private members.
struct Session::Context {
    Session& session;
    const MessageUnit& unit;
    Instrument& instrument() { return session.m_instrument; }
    ScriptControl& scripts() { return session.m_scripts; }
    ErrorQueue& errors() { return session.m_errors; }
    bool& levelInDecibels() { return session.m_levelInDecibels; }
    void error(ErrorCode code, std::string_view detail = {})
    {
        session.m_errors.push(code, detail);
    }
    // Queues one answer; run joins the queued ones with semicolons when the line is done.
    void respond(std::string text) { session.m_responses.push_back(std::move(text)); }

    // A setting takes exactly one parameter, a query none.
    bool oneParameter()
    {
        if (unit.parameters.empty()) {
            error(ErrorCode::MissingParameter);
            return false;
        }
        if (unit.parameters.size() > 1) {
            error(ErrorCode::ParameterNotAllowed);
            return false;
        }
        return true;
    }
    // Needs at least one parameter. execute sees to that, through oneParameter before a setting
    // and through its own count before a hold check.
    const std::string& parameter() const { return unit.parameters.front().text; }

    // Reads the parameter with the given suffixes. A failure has already queued its error when
    // nothing comes back, so callers just return and must not report it again.
    std::optional<double> number(const std::vector<UnitSuffix>& units)
    {
        const NumberReading reading = readNumber(parameter(), units);
        if (!reading.value)
            error(reading.fault.code, reading.fault.detail);
        return reading.value;
    }

    // ON, OFF, or a number (non-zero is on).
    std::optional<bool> boolean()
    {
        if (keywordMatches(parameter(), "ON"))
            return true;
        if (keywordMatches(parameter(), "OFF"))
            return false;
        const NumberReading reading = readNumber(parameter());
        if (!reading.value) {
            error(ErrorCode::IllegalParameterValue);
            return std::nullopt;
        }
        // The number is rounded before the test, so 0.4 is off and 1 or -1 is on.
        return std::nearbyint(*reading.value) != 0.0;
    }

    // A number from `low` to `high`, whole when `whole` says so, written into the field.
    void enterNumber(Field field, const std::vector<UnitSuffix>& units, double low, double high,
                     bool whole)
    {
        // The order matters: the range is checked before the whole number, so 130.5 for a limit of
        // 120 answers out of range, and 1.5 within it answers not whole. With `whole` set, the
        // cast at the end only sees values that passed both.
        const std::optional<double> value = number(units);
        if (!value)
            return;
        if (*value < low || *value > high) {
            error(ErrorCode::DataOutOfRange);
            return;
        }
        if (whole && !wholeNumber(*value)) {
            error(ErrorCode::IllegalParameterValue, "not a whole number");
            return;
        }
        instrument().enterField(field, whole ? integerText(static_cast<std::int32_t>(*value))
                                             : numberResponse(*value));
    }

    // A frequency: any positive number goes into the field; the window's range check
    // decides, and its message comes back with the error.
    void enterFrequency(Field field)
    {
        const std::optional<double> value = number(kHertz);
        if (!value)
            return;
        // Written as a negated comparison so that a NaN, which is greater than nothing, is refused
        // as well.
        if (!(*value > 0.0) || *value > 1e9) {
            error(ErrorCode::DataOutOfRange);
            return;
        }
        instrument().enterField(field, numberResponse(*value));
        // The check looks at the frequency fields as they stand after the entry, so the text must
        // be in the field first. The refusal does not take it out again here.
        if (const std::string refusal = instrument().frequencyRefusal(); !refusal.empty())
            error(ErrorCode::DataOutOfRange, refusal);
    }

    // Answers from the field's text, read as the engine reads it, so a client hears the value that
    // counts and not the characters typed. A frequency text that is no number answers 9.91E+37 and
    // queues no error.
    void respondField(Field field)
    {
        const std::string text = instrument().fieldText(field);
        switch (field) {
        case Field::Frequency:
        case Field::InitialFrequency:
        case Field::FinalFrequency:
            respond(engine::isFloatText(text) ? floatResponse(engine::IntlStrToFloat(text))
                                              : std::string(kNotANumber));
            return;
        case Field::Duration:
        case Field::Level:
        case Field::Pulses:
            respond(integerText(engine::readInteger(text)));
            return;
        case Field::DutyCycle:
            respond(numberResponse(static_cast<double>(engine::readReal(text))));
            return;
        }
    }

    void respondBoolean(bool on) { respond(on ? "1" : "0"); }

    void setSwitch(Switch which)
    {
        // boolean has queued the error when it gives nothing; the switch then stays as it is.
        if (const std::optional<bool> on = boolean())
            instrument().setSwitch(which, *on);
    }
};

namespace {

using Context = Session::Context;

// What a command does when set, and when asked; either may be missing.
struct Command {
    // In SCPI notation: capitals are the short form, brackets mark optional nodes, and a leading *
    // marks a common command.
    std::string_view pattern;
    // An empty function means the form does not exist, and execute answers it with an undefined
    // header error.
    std::function<void(Context&)> set;
    std::function<void(Context&)> query;
    // Allowed while a script runs (its own stop, and what changes nothing).
    bool duringScript = false;
    // The setting takes one parameter; the others none.
    bool takesParameter = true;
    // True while the setting must wait, holding the client's later commands with it.
    std::function<bool(Context&)> holdSet = {};
};

// A field's setting and query.
Command fieldCommand(std::string_view pattern, Field field, std::function<void(Context&)> set)
{
    // The lambda takes the field by value, since it lives on in the table long after this call.
    return {pattern, std::move(set), [field](Context& c) { c.respondField(field); }};
}

// Setting and query for a check mark or the sweep page: ON, OFF or a number to set, 1 or 0 as the
// answer.
Command switchCommand(std::string_view pattern, Switch which)
{
    return {pattern, [which](Context& c) { c.setSwitch(which); },
            [which](Context& c) { c.respondBoolean(c.instrument().switchOn(which)); }};
}

const std::vector<Command>& commands()
{
    // Built at the first call and kept for the program's life. patterns() holds pointers to its
    // elements, so it must never change after that.
    static const std::vector<Command> table = {
        {"*IDN", nullptr, [](Context& c) { c.respond(std::string(kIdentification)); }, true},
        {"*RST",
         [](Context& c) {
             // The level unit belongs to the session and not to the window, so it is reset
             // separately.
             c.instrument().reset();
             c.levelInDecibels() = false;
         },
         nullptr, false, false},
        {"*CLS", [](Context& c) { c.errors().clear(); }, nullptr, true, false},
        // Waiting has been done before a unit runs; what is left is the answer.
        {"*OPC", [](Context&) {}, [](Context& c) { c.respond("1"); }, true, false},
        {"*WAI", [](Context&) {}, nullptr, true, false},
        {"SYSTem:ERRor[:NEXT]", nullptr, [](Context& c) { c.respond(c.errors().pop()); }, true},
        {"SYSTem:ERRor:COUNt", nullptr,
         [](Context& c) { c.respond(std::to_string(c.errors().count())); }, true},
        {"SYSTem:VERSion", nullptr, [](Context& c) { c.respond("1999.0"); }, true},

        {"[SOURce]:FUNCtion[:SHAPe]",
         [](Context& c) {
             const auto name = std::find_if(
                 kFunctionNames.begin(), kFunctionNames.end(),
                 [&c](const FunctionName& f) { return keywordMatches(c.parameter(), f.keyword); });
             if (name == kFunctionNames.end())
                 c.error(ErrorCode::IllegalParameterValue);
             else
                 c.instrument().chooseWaveForm(name->waveForm);
         },
         [](Context& c) {
             const engine::WaveForm current = c.instrument().waveForm();
             const auto name =
                 std::find_if(kFunctionNames.begin(), kFunctionNames.end(),
                              [current](const FunctionName& f) { return f.waveForm == current; });
             if (name == kFunctionNames.end())
                 c.error(ErrorCode::ExecutionError, "a wave form without a remote name");
             else
                 c.respond(shortForm(name->keyword));
         }},
        fieldCommand("[SOURce]:FREQuency[:CW]", Field::Frequency,
                     [](Context& c) { c.enterFrequency(Field::Frequency); }),
        {"[SOURce]:VOLTage[:LEVel][:IMMediate][:AMPLitude]",
         [](Context& c) {
             const NumberReading reading = readNumber(c.parameter(), kDecibels);
             if (!reading.value) {
                 c.error(reading.fault.code, reading.fault.detail);
                 return;
             }
             // A level given with its unit is in dB whatever VOLTage:UNIT says.
             const std::string& text = c.parameter();
             // Looks at the last two characters of the text, so "-20DB" counts as decibels even
             // while the unit is LEVel.
             const bool withUnit =
                 text.size() >= 2 && keywordMatches(text.substr(text.size() - 2), "DB");
             const bool decibels = c.levelInDecibels() || withUnit;
             // The field runs from 0 to 100, with 100 as 0 dB: -20 dB becomes 80, and anything
             // above 0 dB or below -100 dB fails the range check. -6.5 dB becomes 93.5, which is
             // in range but no whole step.
             const double level = decibels ? *reading.value + 100.0 : *reading.value;
             if (level < 0.0 || level > 100.0) {
                 c.error(ErrorCode::DataOutOfRange);
                 return;
             }
             const std::optional<std::int32_t> whole = wholeNumber(level);
             if (!whole) {
                 c.error(ErrorCode::IllegalParameterValue, "levels go in steps of 1 dB");
                 return;
             }
             c.instrument().enterField(Field::Level, integerText(*whole));
         },
         [](Context& c) {
             const std::int32_t level = engine::readInteger(c.instrument().fieldText(Field::Level));
             c.respond(integerText(c.levelInDecibels() ? level - 100 : level));
         }},
        {"[SOURce]:VOLTage:UNIT",
         [](Context& c) {
             if (keywordMatches(c.parameter(), "DB"))
                 c.levelInDecibels() = true;
             else if (keywordMatches(c.parameter(), "LEVel"))
                 c.levelInDecibels() = false;
             else
                 c.error(ErrorCode::IllegalParameterValue);
         },
         [](Context& c) { c.respond(c.levelInDecibels() ? "DB" : "LEV"); }, true},
        {"OUTPut[:STATe]",
         [](Context& c) {
             const std::optional<bool> on = c.boolean();
             // On/Off toggles, so it is pressed only when the output's state differs; a second ON
             // would otherwise stop the tone.
             if (on && *on != c.instrument().outputActive())
                 c.instrument().pressOnOff();
         },
         [](Context& c) { c.respondBoolean(c.instrument().outputActive()); }, false, true,
         // A tone heard to its end may still hold the output for its last buffers'
         // silence; On/Off would stop that instead of starting, so On waits for it.
         [](Context& c) {
             // execute asks this only when there is exactly one parameter. A text that is no
             // number counts as 0 here and does not wait; the setting then reports it.
             const std::string& on = c.parameter();
             const bool starts = keywordMatches(on, "ON") || readNumber(on).value.value_or(0) != 0;
             return starts && c.instrument().outputActive() && !c.instrument().toneSounding();
         }},
        {"OUTPut:CHANnels",
         [](Context& c) {
             const auto name = std::find_if(
                 std::begin(kChannelsNames), std::end(kChannelsNames),
                 [&c](const ChannelsName& n) { return keywordMatches(c.parameter(), n.keyword); });
             // The keyword is judged first, so an unknown one gives its own error even while the
             // output plays.
             if (name == std::end(kChannelsNames))
                 c.error(ErrorCode::IllegalParameterValue);
             else if (c.instrument().outputActive())
                 c.error(ErrorCode::SettingsConflict, "the output plays");
             else
                 c.instrument().chooseChannels(name->channels);
         },
         [](Context& c) {
             const engine::OutputChannels current = c.instrument().channels();
             for (const ChannelsName& name : kChannelsNames) {
                 if (name.channels == current)
                     c.respond(shortForm(name.keyword));
             }
         }},
        fieldCommand("[SOURce]:SWEep:STARt", Field::InitialFrequency,
                     [](Context& c) { c.enterFrequency(Field::InitialFrequency); }),
        fieldCommand("[SOURce]:SWEep:STOP", Field::FinalFrequency,
                     [](Context& c) { c.enterFrequency(Field::FinalFrequency); }),
        fieldCommand("[SOURce]:SWEep:TIME", Field::Duration,
                     [](Context& c) { c.enterNumber(Field::Duration, kSeconds, 1, 120, true); }),
        {"[SOURce]:SWEep:SPACing",
         [](Context& c) {
             if (keywordMatches(c.parameter(), "LOGarithmic"))
                 c.instrument().setSwitch(Switch::Logarithmic, true);
             else if (keywordMatches(c.parameter(), "LINear"))
                 c.instrument().setSwitch(Switch::Logarithmic, false);
             else
                 c.error(ErrorCode::IllegalParameterValue);
         },
         [](Context& c) {
             c.respond(c.instrument().switchOn(Switch::Logarithmic) ? "LOG" : "LIN");
         }},
        switchCommand("[SOURce]:SWEep:STATe", Switch::SweepPage),
        switchCommand("[SOURce]:PULSe:STATe", Switch::Pulsed),
        fieldCommand("[SOURce]:PULSe:FREQuency", Field::Pulses,
                     [](Context& c) { c.enterNumber(Field::Pulses, kPerSecond, 0, 120, true); }),
        fieldCommand("[SOURce]:PULSe:DCYCle", Field::DutyCycle,
                     [](Context& c) { c.enterNumber(Field::DutyCycle, kPercent, 1, 100, false); }),
        fieldCommand("[SOURce]:BURSt:TIME", Field::Duration,
                     [](Context& c) { c.enterNumber(Field::Duration, kSeconds, 1, 120, true); }),
        switchCommand("[SOURce]:[BURSt]:LOOP", Switch::Loop),
        {"SCRipt:RUN",
         [](Context& c) {
             const std::optional<std::string> path = readString(c.parameter());
             if (!path) {
                 c.error(ErrorCode::DataTypeError, "a quoted path");
                 return;
             }
             // The file is looked for now because the run itself starts later, when this command
             // can no longer answer for it.
             if (!c.scripts().scriptFileExists(*path)) {
                 c.error(ErrorCode::FileNameNotFound);
                 return;
             }
             // A run counts from its request, so a later setting on the same line is refused with
             // "a script runs" unless a *WAI stands between.
             c.scripts().runScript(*path);
         },
         nullptr},
        {"SCRipt:STOP", [](Context& c) { c.scripts().stopScript(); }, nullptr, true, false},
    };
    return table;
}

// A parsed header pattern with the table entry it leads to. `common` keeps the star apart from the
// nodes, so RST without it does not find *RST.
struct PatternedCommand {
    HeaderPattern pattern;
    const Command* command;
    bool common;
};

const std::vector<PatternedCommand>& patterns()
{
    // Parses the patterns once, at the first lookup. The star is cut off here because a tokenised
    // unit carries it as a flag and not in its nodes.
    static const std::vector<PatternedCommand> all = [] {
        std::vector<PatternedCommand> result;
        for (const Command& command : commands()) {
            const bool common = command.pattern.front() == '*';
            result.push_back({HeaderPattern(common ? command.pattern.substr(1) : command.pattern),
                              &command, common});
        }
        return result;
    }();
    return all;
}

} // namespace

Session::Session(Instrument& instrument, ScriptControl& scripts)
    : m_instrument(instrument), m_scripts(scripts)
{}

// Each line starts at the root, so the path is cleared. Were a unit still held from an earlier
// line, it would lose the path it needs to run again, hence the rule that no line is taken while
// waiting.
void Session::takeLine(std::string_view line)
{
    for (std::string& unit : splitUnits(line))
        m_units.push_back(std::move(unit));
    m_path.clear();
}

void Session::lineTooLong()
{
    // The text repeats the value of kMaxLineLength; change both together.
    m_errors.push(ErrorCode::InputBufferOverrun, "line longer than 4096 characters");
}

void Session::executionError(std::string_view detail)
{
    m_errors.push(ErrorCode::ExecutionError, detail);
}

// Tells *OPC? and *WAI whether to hold. With Loop on they pass at once although the tone sounds,
// unless a script runs.
bool Session::busy() const
{
    // A looping tone is a steady output, not an operation that ends.
    return m_scripts.scriptRunning() ||
           (m_instrument.toneSounding() && !m_instrument.switchOn(Switch::Loop));
}

std::string Session::run()
{
    // A unit leaves the queue only after it has run, so one that must wait is found again at the
    // front next time. A unit that cannot be tokenised queues its error and the rest of the line
    // goes on.
    while (!m_units.empty()) {
        const TokenisedUnit tokenised = tokenise(m_units.front());
        if (!tokenised.unit) {
            m_errors.push(tokenised.fault.code, tokenised.fault.detail);
            m_units.pop_front();
            continue;
        }
        const MessageUnit& unit = *tokenised.unit;
        // *WAI and the query *OPC? wait; *OPC as a setting does not.
        const bool waits = unit.common && unit.nodes.size() == 1 &&
                           (unit.nodes[0] == "OPC" || unit.nodes[0] == "WAI") &&
                           (unit.query || unit.nodes[0] == "WAI");
        // Answers gathered so far stay in m_responses. "*IDN?;*OPC?" during a tone sends nothing
        // until the tone ends, then both parts in one line.
        if (waits && busy())
            return {};
        if (!execute(unit))
            return {};
        m_units.pop_front();
    }
    std::string response;
    for (const std::string& part : m_responses) {
        if (!response.empty())
            response += ';';
        response += part;
    }
    m_responses.clear();
    return response.empty() ? response : response + '\n';
}

// Finds the command and runs it. True means the unit is finished, also when it ended in an error,
// so run can drop it.
bool Session::execute(const MessageUnit& unit)
{
    std::vector<std::string> nodes;
    if (!unit.common && !unit.rooted)
        nodes = m_path;
    // A header without a leading colon continues from the last one's path: in "SWE:STAR 100;STOP
    // 200" the first leaves SWE, and STOP is looked up as SWE:STOP. Common commands ignore the
    // path.
    nodes.insert(nodes.end(), unit.nodes.begin(), unit.nodes.end());
    const auto found = std::find_if(patterns().begin(), patterns().end(),
                                    [&unit, &nodes](const PatternedCommand& p) {
                                        return p.common == unit.common && p.pattern.matches(nodes);
                                    });
    if (found == patterns().end()) {
        m_errors.push(ErrorCode::UndefinedHeader);
        return true;
    }
    const Command& command = *found->command;
    Context context{*this, unit};
    // Held before the path moves on: the unit runs again from the same path.
    if (!unit.query && command.holdSet && unit.parameters.size() == 1 && command.holdSet(context))
        return false;
    // Common commands leave the path alone, so "SWE:STAR 100;*WAI;STOP 200" still works. The path
    // moves even when the checks below refuse the command; only an unknown header or a hold leaves
    // it.
    if (!unit.common)
        m_path.assign(nodes.begin(), nodes.end() - 1);
    const auto& handler = unit.query ? command.query : command.set;
    if (!handler) {
        m_errors.push(ErrorCode::UndefinedHeader, unit.query ? "no query form" : "query only");
        return true;
    }
    // Queries pass while a script runs. This comes before the parameter count, so a refused
    // setting reports the script and not its parameters.
    if (!unit.query && !command.duringScript && m_scripts.scriptRunning()) {
        m_errors.push(ErrorCode::ExecutionError, "a script runs");
        return true;
    }
    if (unit.query) {
        if (!unit.parameters.empty()) {
            m_errors.push(ErrorCode::ParameterNotAllowed);
            return true;
        }
    } else if (command.takesParameter) {
        if (!context.oneParameter())
            return true;
    } else if (!unit.parameters.empty()) {
        m_errors.push(ErrorCode::ParameterNotAllowed);
        return true;
    }
    handler(context);
    return true;
}

} // namespace varnel::remote
