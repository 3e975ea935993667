#pragma once
// The commands of remote control and one client's session with them. A command reaches
// the generator only through Instrument, whose operations are a user's: typing into a
// field and leaving it, clicking a check box, choosing a list item, pressing On/Off.
// So the window shows what a client set, and the same handlers check it.
//
// Script runs go through ScriptControl, as the File menu starts them.
//
// A session runs the units of one line in order. *OPC? and *WAI hold the rest of the
// line (and the lines after it) while a tone, sweep or script is still to end; the
// caller runs the session again later, never blocking for it.

#include "generator/engine/shaping.h"
#include "generator/engine/waveform.h"
#include "generator/remote/scpi.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::remote {

// The parameter fields of the main window.
enum class Field {
    Frequency,
    InitialFrequency,
    FinalFrequency,
    Duration,
    Level,
    Pulses,
    DutyCycle
};

// Its check marks, and the sweep page (on) or the constant page (off).
enum class Switch { Loop, Logarithmic, Pulsed, SweepPage };

class Instrument {
public:
    virtual ~Instrument() = default;

    virtual std::string fieldText(Field field) const = 0;
    // Types `text` into the field and leaves it.
    virtual void enterField(Field field, const std::string& text) = 0;
    virtual bool switchOn(Switch which) const = 0;
    // Clicks the check box (or the page's tab) when its state differs.
    virtual void setSwitch(Switch which, bool on) = 0;
    virtual engine::WaveForm waveForm() const = 0;
    virtual void chooseWaveForm(engine::WaveForm waveForm) = 0;
    virtual engine::OutputChannels channels() const = 0;
    virtual void chooseChannels(engine::OutputChannels channels) = 0;
    // True while the output is on: from On until it has closed after the tone's end.
    virtual bool outputActive() const = 0;
    // True while the tone or sweep is still to be heard: from On until its last sample
    // has been heard (the output closes a little later).
    virtual bool toneSounding() const = 0;
    // The On/Off button.
    virtual void pressOnOff() = 0;
    // What the range check says of the frequency fields as they stand; empty when all
    // pass.
    virtual std::string frequencyRefusal() const = 0;
    // The window's state of a first start: output off, the parameters' initial texts.
    virtual void reset() = 0;
};

// Script runs, as File > Run Tone Script and the script dialog's Cancel make them.
class ScriptControl {
public:
    virtual ~ScriptControl() = default;

    // A script run, from its request until it has ended, whoever started it.
    virtual bool scriptRunning() const = 0;
    // Whether `path` names a script file that a run could open.
    virtual bool scriptFileExists(const std::string& path) const = 0;
    // Starts the run later, from the event loop; the call returns at once.
    virtual void runScript(const std::string& path) = 0;
    virtual void stopScript() = 0;
};

// The identification *IDN? answers.
inline constexpr std::string_view kIdentification = "Kellwick,Varnel Generator,0,3.4";

// The port bench instruments listen on for raw SCPI.
inline constexpr int kDefaultPort = 5025;

// The longest line a client may send, without its terminator.
inline constexpr std::size_t kMaxLineLength = 4096;

class Session {
public:
    Session(Instrument& instrument, ScriptControl& scripts);

    // Takes one line (its terminator removed) as a program message. Only while the
    // session is not waiting.
    void takeLine(std::string_view line);
    // Runs the units it holds until they are done or one must wait; gives the response
    // messages completed, each ending in a line feed.
    std::string run();
    // An *OPC? or *WAI waits for the output or a script to end, an OUTPut ON for the
    // output to close after a tone heard to its end.
    bool waiting() const { return !m_units.empty(); }
    // A line longer than kMaxLineLength was refused.
    void lineTooLong();
    // An error that the window raised while this session's command ran.
    void executionError(std::string_view detail);

    ErrorQueue& errors() { return m_errors; }

    struct Context;

private:
    bool busy() const;
    // False when the unit must wait and has not run.
    bool execute(const MessageUnit& unit);

    Instrument& m_instrument;
    ScriptControl& m_scripts;
    ErrorQueue m_errors;
    std::deque<std::string> m_units;
    std::vector<std::string> m_responses;
    std::vector<std::string> m_path;
    // VOLTage:UNIT DB: levels in dB below full scale.
    bool m_levelInDecibels = false;
};

// The SCPI name of each wave form, for FUNCtion.
struct FunctionName {
    engine::WaveForm waveForm;
    std::string_view keyword; // in SCPI's notation: the short form in capitals
};
extern const std::vector<FunctionName> kFunctionNames;

} // namespace varnel::remote
