// The command language over a stateful fake window: what each message answers, what
// it leaves in the error queue, and what it writes into the window.

#include "generator/remote/commands.h"
#include "generator/remote/scpi.h"
#include "tests/remote/fakeinstrument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace varnel::remote;
using varnel::engine::OutputChannels;
using varnel::engine::WaveForm;
using varnel::remote::testing::FakeInstrument;

namespace {

// One row of the table: the lines go through a single session in order, and what they leave is
// compared at the end. A row without a check of the window gets one that does nothing.
struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Every response message, in order, each with its line feed.
    std::string responses;
    // The error queue afterwards, oldest first, as SYSTem:ERRor? gives it.
    std::vector<std::string> errors;
    // What the window holds afterwards.
    std::function<void(const FakeInstrument&)> check = [](const FakeInstrument&) {};
};

// Empties the queue as it reads. The count has to end the loop, because pop on an empty queue
// keeps giving "No error".
std::vector<std::string> drain(Session& session)
{
    std::vector<std::string> errors;
    while (session.errors().count() > 0)
        errors.push_back(session.errors().pop());
    return errors;
}

class Messages : public ::testing::TestWithParam<Case> {};

// Every row starts with a fresh window and session, so rows do not depend on each other, while the
// lines within a row build on what the earlier ones left.
TEST_P(Messages, AnswerAndLeaveTheirErrors)
{
    const Case& c = GetParam();
    FakeInstrument instrument;
    Session session(instrument, instrument);
    std::string responses;
    for (const std::string& line : c.lines) {
        session.takeLine(line);
        responses += session.run();
        // A waiting session takes no further line, so a row must not contain a command that holds.
        // Such commands have tests of their own below, where the end of the tone or script can be
        // played.
        ASSERT_FALSE(session.waiting()) << line;
    }
    EXPECT_EQ(responses, c.responses);
    // Read after all lines have run, so errors that a row fetched itself with SYST:ERR? are
    // already gone. UndefinedHeader thus expects an empty queue although FREQX failed.
    EXPECT_EQ(drain(session), c.errors);
    // A refused value may still have reached the window. FREQ 20000 is entered first and then
    // refused by the window's range check, so the field keeps 20000, while FREQ -5 is refused
    // before it is entered and leaves 1000.
    c.check(instrument);
}

// A header after a semicolon continues the path of the one before it, a leading colon returns to
// the root, and each line starts at the root. STOP 2000 after SWE:STAR 200 is thus the sweep's
// stop, but STOP 300 on a line of its own is undefined. Levels in decibels count down from 100: -6
// dB is stored as 94, -20 dB as 80, and -101 falls below the range.
const Case kCases[] = {
    {"Identification", {"*IDN?"}, "Kellwick,Varnel Generator,0,3.4\n", {}},
    {"LowerCaseLongForm",
     {"*idn?", ":source:frequency 440", "frequency?"},
     "Kellwick,Varnel Generator,0,3.4\n440\n",
     {}},
    {"FrequencyAndOutputOnOneLine",
     {"FREQ 440;:OUTP ON", "FREQ?;:OUTP?"},
     "440;1\n",
     {},
     [](const FakeInstrument& i) {
         EXPECT_EQ(i.fields.at(Field::Frequency), "440");
         EXPECT_TRUE(i.active);
         // On/Off is a toggle, so the count matters as much as the state: a second press would
         // switch the output off again.
         EXPECT_EQ(i.onOffPresses, 1);
     }},
    {"OutputOnTwicePressesOnce",
     {"OUTP ON", "OUTP 1", "OUTP?"},
     "1\n",
     {},
     [](const FakeInstrument& i) { EXPECT_EQ(i.onOffPresses, 1); }},
    {"OutputOff",
     {"OUTP ON", "OUTP OFF", "OUTP 0", "OUTP?"},
     "0\n",
     {},
     [](const FakeInstrument& i) { EXPECT_EQ(i.onOffPresses, 2); }},
    {"NumbersInScpiForms",
     {"FREQ 1E3", "FREQ?", "FREQ 1.5 kHz", "FREQ?", "FREQ +.25e+2HZ", "FREQ?", "FREQ 440.1",
      "FREQ?"},
     "1000\n1500\n25\n440.1\n",
     {}},
    {"RelativePathAfterSemicolon",
     {"SWE:STAR 200;STOP 2000;TIME 5", "SWE:STAR?;STOP?;TIME?"},
     "200;2000;5\n",
     {}},
    {"PathResetsAtEachLine", {"SWE:STAR 200", "STOP 300"}, "", {"-113,\"Undefined header\""}},
    {"UndefinedHeader",
     {"FREQX 440", "SYST:ERR?", "SYST:ERR?"},
     "-113,\"Undefined header\"\n0,\"No error\"\n",
     {}},
    {"MissingParameter", {"FREQ"}, "", {"-109,\"Missing parameter\""}},
    {"ParameterNotAllowed",
     {"FREQ 1,2", "*IDN? 3"},
     "",
     {"-108,\"Parameter not allowed\"", "-108,\"Parameter not allowed\""}},
    {"RangeCheckOfTheWindow",
     {"FREQ 20000"},
     "",
     {"-222,\"Data out of range;Frequency out of band\""},
     [](const FakeInstrument& i) { EXPECT_EQ(i.fields.at(Field::Frequency), "20000"); }},
    {"NegativeFrequency",
     {"FREQ -5"},
     "",
     {"-222,\"Data out of range\""},
     [](const FakeInstrument& i) { EXPECT_EQ(i.fields.at(Field::Frequency), "1000"); }},
    {"NotANumber",
     {"FREQ abc", "FREQ 1e"},
     "",
     {"-104,\"Data type error\"", "-120,\"Numeric data error\""}},
    {"UnitsPerCommand",
     {"FREQ 5 s", "BURS:TIME 2 Hz", "VOLT 3 PCT"},
     "",
     {"-131,\"Invalid suffix\"", "-131,\"Invalid suffix\"", "-131,\"Invalid suffix\""}},
    {"SuffixWhereNoneIsListed", {"OUTP 1 s"}, "", {"-224,\"Illegal parameter value\""}},
    {"LevelSteps",
     {"VOLT 50", "VOLT?", "VOLT 50.5", "VOLT 101", "VOLT -1"},
     "50\n",
     {"-224,\"Illegal parameter value;levels go in steps of 1 dB\"", "-222,\"Data out of range\"",
      "-222,\"Data out of range\""}},
    {"LevelInDecibels",
     {"VOLT:UNIT DB", "VOLT -6", "VOLT?", "VOLT:UNIT?", "VOLT -101", "VOLT:UNIT LEV", "VOLT?"},
     "-6\nDB\n94\n",
     {"-222,\"Data out of range\""},
     [](const FakeInstrument& i) { EXPECT_EQ(i.fields.at(Field::Level), "94"); }},
    {"LevelWithDecibelSuffix", {"VOLT -20 dB", "VOLT?"}, "80\n", {}},
    {"Functions",
     {"FUNC SQU", "FUNC?", "FUNCTION triangle", "FUNC?", "FUNC SIN", "FUNC?", "FUNC pnoise",
      "FUNC?", "FUNC SAW"},
     "SQU\nTRI\nSIN\nPNO\n",
     {"-224,\"Illegal parameter value\""}},
    {"Channels",
     {"OUTP:CHAN INV", "OUTP:CHAN?", "OUTP:CHAN right", "OUTP:CHAN?"},
     "INV\nRIGH\n",
     {},
     [](const FakeInstrument& i) { EXPECT_EQ(i.outputChannels, OutputChannels::Right); }},
    {"ChannelsNotWhilePlaying",
     {"OUTP ON", "OUTP:CHAN BOTH"},
     "",
     {"-221,\"Settings conflict;the output plays\""}},
    {"SweepPage",
     {"SWE:STAT ON", "SWE:SPAC LIN", "SWE:STAT?;SPAC?"},
     "1;LIN\n",
     {},
     [](const FakeInstrument& i) {
         EXPECT_TRUE(i.switches.at(Switch::SweepPage));
         // The fake starts with logarithmic spacing on, so this can only hold if SWE:SPAC LIN
         // cleared it.
         EXPECT_FALSE(i.switches.at(Switch::Logarithmic));
     }},
    {"Pulses",
     {"PULS:STAT ON", "PULS:FREQ 4", "PULS:DCYC 25 PCT", "PULS:STAT?;FREQ?;DCYC?", "PULS:FREQ 121"},
     "1;4;25\n",
     {"-222,\"Data out of range\""}},
    {"DurationAndLoop",
     {"BURS:TIME 1", "LOOP OFF", "BURS:LOOP?;TIME?", "BURS:TIME 1.5"},
     "0;1\n",
     {"-224,\"Illegal parameter value;not a whole number\""}},
    {"ScriptRun",
     {"SCR:RUN \"/bench/two.vns\"", "SCR:RUN '/bench/missing.vns'", "SCR:RUN /bench/two.vns"},
     "",
     {"-200,\"Execution error;a script runs\"", "-200,\"Execution error;a script runs\""},
     [](const FakeInstrument& i) {
         // While the first script runs, the others are refused before their paths are looked at.
         // The missing file and the unquoted path therefore give the same error here, and their
         // own errors only in MissingScript.
         EXPECT_EQ(i.scriptsRun, std::vector<std::string>{"/bench/two.vns"});
     }},
    {"MissingScript",
     {"SCR:RUN '/bench/missing.vns'", "SCR:RUN /bench/two.vns"},
     "",
     {"-256,\"File name not found\"", "-104,\"Data type error;a quoted path\""}},
    {"QueriesAndStopDuringScript",
     {"SCR:RUN \"/bench/two.vns\"", "FREQ?;*IDN?", "FREQ 500", "*RST", "SCR:STOP", "FREQ 500"},
     "1000;Kellwick,Varnel Generator,0,3.4\n",
     {"-200,\"Execution error;a script runs\"", "-200,\"Execution error;a script runs\""},
     [](const FakeInstrument& i) {
         // The value comes from the last line, after SCR:STOP. The same command sent during the
         // script was refused, which accounts for one of the two errors; *RST accounts for the
         // other.
         EXPECT_EQ(i.fields.at(Field::Frequency), "500");
         EXPECT_EQ(i.resets, 0);
     }},
    {"ResetAndClear",
     {"VOLT:UNIT DB", "FOO", "*RST", "*CLS", "VOLT:UNIT?"},
     "LEV\n",
     {},
     [](const FakeInstrument& i) { EXPECT_EQ(i.resets, 1); }},
    {"MnemonicTooLong", {"FREQUENCYFREQUENCY 1"}, "", {"-112,\"Program mnemonic too long\""}},
    {"HeaderSeparator", {"FREQ,1"}, "", {"-111,\"Header separator error\""}},
    {"SemicolonsInStrings",
     {"SCR:RUN \"/bench/a;b.vns\";*IDN?"},
     "Kellwick,Varnel Generator,0,3.4\n",
     {"-256,\"File name not found\""}},
    {"EmptyUnitsAndBlankLine", {"", ";;", " *IDN? ;"}, "Kellwick,Varnel Generator,0,3.4\n", {}},
    {"ErrorCount",
     {"FOO", "BAR", "SYST:ERR:COUN?"},
     "2\n",
     {"-113,\"Undefined header\"", "-113,\"Undefined header\""}},
    {"QueryOnlyHeader",
     {"*IDN", "SYST:ERR"},
     "",
     {"-113,\"Undefined header;query only\"", "-113,\"Undefined header;query only\""}},
};

// The row's name becomes the end of the test's name. GoogleTest requires such names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scpi, Messages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

TEST(ErrorQueue, KeepsSixteenAndMarksTheOverflow)
{
    ErrorQueue queue;
    // Must push more than kCapacity errors, or the overflow is not reached.
    for (int i = 0; i < 20; ++i)
        queue.push(ErrorCode::UndefinedHeader);
    ASSERT_EQ(queue.count(), ErrorQueue::kCapacity);
    // The oldest errors survive and the newest are lost. One place goes to the overflow mark: with
    // room for sixteen, fifteen ordinary errors come out, then -350, then "No error".
    for (std::size_t i = 0; i + 1 < ErrorQueue::kCapacity; ++i)
        EXPECT_EQ(queue.pop(), "-113,\"Undefined header\"");
    EXPECT_EQ(queue.pop(), "-350,\"Queue overflow\"");
    EXPECT_EQ(queue.pop(), "0,\"No error\"");
}

TEST(ErrorQueue, DetailIsOneQuotedString)
{
    // The detail shares the quotes of the standard text, so its own quotes are doubled. The line
    // feed becomes a question mark, since a raw one would end the response early.
    EXPECT_EQ(errorResponse(ErrorCode::ExecutionError, "say \"hi\"\n"),
              "-200,\"Execution error;say \"\"hi\"\"?\"");
}

// *OPC? holds the rest of its line and the lines after it while a tone that ends is
// still playing, and answers once it has ended; a looping tone is no operation.
TEST(Session, OperationCompleteWaitsForTheEndOfATone)
{
    FakeInstrument instrument;
    Session session(instrument, instrument);
    // The tone loops, so *OPC? has no end to wait for and answers 1 although the output is active.
    session.takeLine("LOOP ON;:OUTP ON;*OPC?");
    EXPECT_EQ(session.run(), "1\n");

    // The output still plays from the line before. Turning the loop off makes it a tone that ends,
    // so *OPC? now holds, and FREQ? behind it.
    session.takeLine("LOOP OFF;*OPC?;FREQ?");
    EXPECT_EQ(session.run(), "");
    EXPECT_TRUE(session.waiting());
    // Running a waiting session again while the tone still plays must neither answer nor let the
    // rest of the line through.
    EXPECT_EQ(session.run(), "");
    instrument.active = false;
    // The held command and the rest of its line still make one response message, joined by a
    // semicolon.
    EXPECT_EQ(session.run(), "1;1000\n");
    EXPECT_FALSE(session.waiting());
}

// A tone heard to its end may leave the output open a little longer; On waits for it
// to close instead of pressing On/Off, which would stop it.
TEST(Session, OnWaitsForTheOutputToCloseAfterAToneHeardToItsEnd)
{
    FakeInstrument instrument;
    Session session(instrument, instrument);
    session.takeLine("LOOP OFF;:OUTP ON");
    session.run();
    // The output stays active but the tone no longer sounds, which is the state in which On must
    // hold.
    instrument.tail = true;
    // STAT? is read relative to OUTP, and as it stands behind the held On, it must not answer yet
    // either.
    session.takeLine("OUTP:STAT ON;STAT?");
    EXPECT_EQ(session.run(), "");
    EXPECT_TRUE(session.waiting());
    // Still the press that started the first tone. A second one now would toggle the output off.
    EXPECT_EQ(instrument.onOffPresses, 1);
    instrument.active = false;
    instrument.tail = false;
    EXPECT_EQ(session.run(), "1\n");
    // Once the output has closed, the held On presses to start a new tone, so the count goes from
    // 1 to 2 and STAT? reports 1.
    EXPECT_EQ(instrument.onOffPresses, 2);
    // Off is not held.
    instrument.tail = true;
    // The output is active again from the second press. Off may stop it in its tail, so it presses
    // at once and the query on the same line already answers 0.
    session.takeLine("OUTP OFF;:OUTP?");
    EXPECT_EQ(session.run(), "0\n");
}

TEST(Session, WaitHoldsUntilTheScriptHasEnded)
{
    FakeInstrument instrument;
    Session session(instrument, instrument);
    // *WAI has no answer of its own, unlike *OPC?, so the identification is the whole response
    // once the script has ended.
    session.takeLine("SCR:RUN \"/bench/two.vns\";*WAI;*IDN?");
    EXPECT_EQ(session.run(), "");
    instrument.running = false;
    EXPECT_EQ(session.run(), "Kellwick,Varnel Generator,0,3.4\n");
}

TEST(Session, ExecutionErrorsOfTheWindowAndOverlongLines)
{
    FakeInstrument instrument;
    Session session(instrument, instrument);
    // Both reports reach the session from outside any command line, so they must enter the queue
    // without takeLine or run, in the order they came.
    session.executionError("Soundcard Error!");
    session.lineTooLong();
    EXPECT_EQ(drain(session),
              (std::vector<std::string>{
                  "-200,\"Execution error;Soundcard Error!\"",
                  "-363,\"Input buffer overrun;line longer than 4096 characters\""}));
}

TEST(FunctionNames, EveryWaveFormHasOne)
{
    // A wave form added to kWaveForms with no entry in kFunctionNames, or with more than one,
    // fails here under its own name.
    for (const WaveForm waveForm : varnel::engine::kWaveForms) {
        int names = 0;
        for (const FunctionName& name : kFunctionNames)
            names += name.waveForm == waveForm ? 1 : 0;
        EXPECT_EQ(names, 1) << varnel::engine::waveFormName(waveForm);
    }
}

// A parameter as a client writes it and the value expected in the base unit, here hertz.
struct NumberCase {
    const char* text;
    double value;
};

TEST(ReadNumber, ScpiDecimalForms)
{
    // Each suffix carries the factor to the base unit: 0.001MHz is 0.001 times 1e6, which gives
    // 1000. Suffixes match in either case, with or without a blank before them.
    const std::vector<UnitSuffix> hertz = {{"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}};
    for (const NumberCase& c : {NumberCase{"1000", 1000},
                                {"1E3", 1000},
                                {"1e+3", 1000},
                                {"1 kHz", 1000},
                                {"1KHZ", 1000},
                                {"-2.5", -2.5},
                                {".5", 0.5},
                                {"5.", 5},
                                {"1.5 E 2", 150},
                                {"0.001MHz", 1000}}) {
        const NumberReading reading = readNumber(c.text, hertz);
        // Stops the test on a failed reading, since the next line dereferences the value.
        ASSERT_TRUE(reading.value) << c.text;
        EXPECT_DOUBLE_EQ(*reading.value, c.value) << c.text;
    }
    // The reader is stricter than the C library's number parsing, which takes hexadecimal, nan and
    // inf. A unit that is not in the table fails the whole reading, as in "1 k", and so does
    // 1e999, which is too large for a double.
    for (const char* bad : {"", ".", "+", "1e", "1 k", "--1", "0x10", "1,5", "1e999", "nan", "inf"})
        EXPECT_FALSE(readNumber(bad, hertz).value) << bad;
}

TEST(ReadString, QuotesAndDoubledQuotes)
{
    EXPECT_EQ(readString("\"a b\""), "a b");
    EXPECT_EQ(readString("'it''s'"), "it's");
    // Of the three quotes at the end, two stand for one quote in the text and the last closes the
    // string.
    EXPECT_EQ(readString("\"say \"\"x\"\"\""), "say \"x\"");
    // These fail in turn for having no text, no closing quote, no quotes, a closing quote of the
    // other kind, and a single quote mark inside that is not doubled.
    for (const char* bad : {"", "\"", "abc", "\"abc'", "\"a\"b\""})
        EXPECT_FALSE(readString(bad)) << bad;
}

} // namespace
