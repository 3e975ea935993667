/*
 * Checks the rendering of tone scripts twice over: in memory through renderScript, and end to end
 * by running the built program in a shell. The in-memory tests collect bytes in a sink and compare
 * them with a directly rendered tone, with another script's rendering or with a computed size. The
 * program tests share a fixture that makes a temporary directory for each test, writes a script
 * there, runs the command and then looks at the exit code, the error text and the sound file as
 * libsndfile reads it. Sizes follow from a sample rate of twice the bandwidth, 44100 samples/s in
 * the tests that set none.
 */
#include "render/scriptrender.h"
#include "scriptformat/conversion.h"
#include "scriptformat/textfile.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel::render;
using varnel::engine::EngineState;
using varnel::script::ConversionError;
using varnel::script::GeneratorScriptCursor;
using varnel::script::kMaxLineBytes;
using varnel::script::TextLineReader;

namespace fs = std::filesystem;

namespace {

class MemorySink : public SampleSink {
public:
    void write(const std::uint8_t* bytes, std::size_t size) override
    {
        // Appends, so the pieces of successive lines end up in one run of bytes whose size shows
        // how much was rendered.
        data.insert(data.end(), bytes, bytes + size);
    }
    std::vector<std::uint8_t> data;
};

// The errors a rendering went on from, as "line: message".
using Reports = std::vector<std::string>;

// Renders a whole script and returns its bytes. Without `reports`, an error that the rendering
// goes on from fails the calling test; with it, the errors are collected for the caller to
// compare. Errors that end the rendering leave as exceptions, and the bytes written up to then are
// lost with the local sink, so tests that need them call renderScript with a sink of their own.
std::vector<std::uint8_t> renderScriptText(const std::string& script,
                                           const ScriptOutput& output = {},
                                           Reports* reports = nullptr)
{
    GeneratorScriptCursor cursor{TextLineReader(script)};
    MemorySink sink;
    renderScript(cursor, output, sink, [reports](int line, const std::string& message) {
        if (reports == nullptr)
            ADD_FAILURE() << "line " << line << ": " << message;
        else
            reports->push_back(std::to_string(line) + ": " + message);
    });
    return sink.data;
}

// One tone rendered straight from its field texts on a fresh engine.
std::vector<std::uint8_t> renderTexts(ToneTexts tone)
{
    EngineState state;
    // Preparing comes first and works on the same state and texts that renderTone then plays.
    prepareTone(state, tone);
    MemorySink sink;
    renderTone(state, tone, sink);
    return sink.data;
}

// Sets only the fields that the table varies. Duty stays at its ToneTexts default, so the script
// lines compared with this spell out 50 for it.
ToneTexts constant(std::string frequency, std::string duration, std::string pulses,
                   std::string level)
{
    ToneTexts tone;
    tone.signal.sweep = false;
    tone.signal.frequency = std::move(frequency);
    tone.signal.duration = std::move(duration);
    tone.signal.pulses = std::move(pulses);
    tone.level = std::move(level);
    return tone;
}

// Pulses, duty and level keep their ToneTexts defaults; the sweep lines in the table write them as
// 0, 50 and 100 to match.
ToneTexts sweep(std::string from, std::string to, std::string duration, bool logarithmic)
{
    ToneTexts tone;
    tone.signal.sweep = true;
    tone.signal.initialFrequency = std::move(from);
    tone.signal.finalFrequency = std::move(to);
    tone.signal.duration = std::move(duration);
    tone.signal.logarithmic = logarithmic;
    return tone;
}

} // namespace

// A table case shows its name instead of its bytes.
template <typename Case>
requires requires(const Case& c)
{
    std::string(c.name);
}
// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace beside
// the case types. The constraint limits it to types with a `name` that makes a string; DelayCase
// has none and keeps the default printing.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// A script line plays what the same texts typed into the window play.
struct LineCase {
    const char* name;
    std::string script;
    ToneTexts tone;
};

class ScriptLineRenderTest : public testing::TestWithParam<LineCase> {};

TEST_P(ScriptLineRenderTest, PlaysAsTheWindowWould)
{
    const auto& c = GetParam();
    const auto expected = renderTexts(c.tone);
    // Two empty renderings would compare equal, so an empty expectation has to fail here first.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(renderScriptText(c.script), expected);
}

// Each script line has to agree with its texts field by field. The pulsed tone reads as frequency
// 440, duration 1, pulses 4, duty 50, level 100. A frequency of abc plays as 1000. In the linear
// sweep the last field is 01, which must not count as the 1 that selects a logarithmic sweep.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLineRenderTest,
    testing::Values(
        LineCase{"Tone", "tone 440 1 0 50 80 \r\nend\r\n", constant("440", "1", "0", "80")},
        LineCase{"PulsedTone", "tone 440 1 4 50 100 \r\nend\r\n", constant("440", "1", "4", "100")},
        LineCase{"FrequencyNoNumberBecomesDefault", "tone abc 1 0 50 100 \r\nend\r\n",
                 constant("1000", "1", "0", "100")},
        LineCase{"LogarithmicSweep", "sweep 100 1000 1 0 50 100 1 \r\nend\r\n",
                 sweep("100", "1000", "1", true)},
        LineCase{"LinearSweep", "sweep 1000 100 1 0 50 100 01 \r\nend\r\n",
                 sweep("1000", "100", "1", false)}),
    [](const auto& test) { return std::string(test.param.name); });

// A short line takes its missing fields from the lines before it.
TEST(ScriptRender, ShortLineTakesFieldsFromLineBefore)
{
    const auto shortLine = renderScriptText("tone 1000 1 0 50 80 \r\ntone 440\r\nend\r\n");
    EXPECT_EQ(shortLine, renderScriptText("tone 1000 1 0 50 80 \r\ntone 440 1 0 50 80\r\nend\r\n"));
    // Two tones of 1 s at 44100 samples/s and 2 bytes a sample, 176400 bytes. This shows that the
    // short line took over the duration too, which comparing two equally wrong renderings would
    // not.
    EXPECT_EQ(shortLine.size(), 2u * 44100 * 2);
}

// `size` is in bytes, not samples, and `zero` is the byte that silence consists of: 0 in signed
// 16-bit samples, 128 in unsigned 8-bit ones.
struct DelayCase {
    const char* line;
    const char* bits;
    std::size_t size;
    std::uint8_t zero;
};

class DelayRenderTest : public testing::TestWithParam<DelayCase> {};

TEST_P(DelayRenderTest, WritesTheZeroLine)
{
    const auto& c = GetParam();
    ScriptOutput output;
    // `bits` is a C string, so it is made a std::string first; comparing the pointer with "8"
    // would not compare the text.
    output.quantization = std::string(c.bits) == "8" ? 8 : 16;
    output.bandwidth = "11025";
    const auto bytes = renderScriptText(std::string(c.line) + "\r\nend\r\n", output);
    EXPECT_EQ(bytes.size(), c.size);
    // As many silent bytes as there should be bytes in all, so together with the size check no
    // other value can occur.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), c.zero), static_cast<long>(c.size));
}

// Bandwidth 11025 gives 22050 samples/s, so 2 s take 88200 bytes at 16 bits and 44100 at 8. A
// delay written $1 lasts one second, and zero or negative delays write nothing rather than fail.
INSTANTIATE_TEST_SUITE_P(Table, DelayRenderTest,
                         testing::Values(DelayCase{"delay 2", "16", 2u * 22050 * 2, 0},
                                         DelayCase{"delay 2", "8", 2u * 22050, 128},
                                         DelayCase{"delay $1", "8", 22050, 128},
                                         DelayCase{"delay 0", "16", 0, 0},
                                         DelayCase{"delay -5", "16", 0, 0}));

TEST(ScriptRender, SkipsPauseAndRemAndStopsAtEndOrRepeat)
{
    const auto one = renderScriptText("tone 440 1 0 50 100 \r\nend\r\n");
    // The tone after `end` would add five seconds if it were reached, and it lacks fields and a
    // line break besides.
    EXPECT_EQ(renderScriptText("rem a b\r\npause \r\ntone 440 1 0 50 100 \r\nend\r\ntone 440 5"),
              one);
    // A repeat ends the rendering just as `end` does, so a looping script gives one pass and not
    // endless output.
    EXPECT_EQ(renderScriptText("tone 440 1 0 50 100 \r\nrepeat \r\ntone 440 5 0 0 100 \r\n"), one);
}

struct FailureCase {
    const char* name;
    std::string script;
    std::string message;
};

class ScriptFailureTest : public testing::TestWithParam<FailureCase> {};

// The message is compared whichever of the three exception types carries it. Any other exception
// leaves the body and GoogleTest reports it as a failure, and so does a script that renders to its
// end.
TEST_P(ScriptFailureTest, EndsWithTheGeneratorsMessage)
{
    const auto& c = GetParam();
    try {
        renderScriptText(c.script);
        ADD_FAILURE() << "rendered " << c.script;
    } catch (const ScriptCommandError& e) {
        EXPECT_EQ(e.what(), c.message);
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.what(), c.message);
    } catch (const OutputRefusedError& e) {
        EXPECT_EQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptFailureTest,
    testing::Values(
        FailureCase{"CapitalCommand", "rem\r\nTone 440 1 0 50 100\r\nend\r\n",
                    "An invalid script command was found in line 2"},
        FailureCase{"BlankLine", "tone 440 1 0 50 100\r\n\r\nend\r\n",
                    "An invalid script command was found in line 2"},
        FailureCase{"MissingEnd", "tone 440 1 0 50 100\r\ndelay 1\r\n",
                    "An invalid script command was found in line 3"},
        FailureCase{"EmptyScript", "", "An invalid script command was found in line 1"},
        FailureCase{"BadDelay", "delay abc\r\nend\r\n", "'abc' is not a valid integer value"},
        FailureCase{"EmptyDelay", "delay\r\nend\r\n", "'' is not a valid integer value"},
        // Rejected by the range check, the line is not played with the state before it:
        // the generator refuses to start it.
        FailureCase{"OutOfRangeRefused", "tone 30000 1 0 50 100 \r\nend\r\n",
                    "The frequency (30000 Hz) must be above 0 and below 22050 Hz, half the "
                    "sample rate."},
        FailureCase{"SweepEndOutOfRangeRefused",
                    "sweep 100 1000 1\r\ntone 440 1 0 50 100\r\n"
                    "sweep 100 30000\r\nend\r\n",
                    "The final frequency (30000 Hz) must be above 0 and below 22050 Hz, half "
                    "the sample rate."}),
    [](const auto& test) { return std::string(test.param.name); });

// A level the field refuses is shown, and the line plays on with the level before it,
// as the generator's error box lets the run go on.
TEST(ScriptRender, LevelNotWholeIsReportedAndKeepsTheLevel)
{
    Reports reports;
    const auto played =
        renderScriptText("tone 440 1 0 50 80 \r\ntone 440 1 0 50 50.5 \r\nend\r\n", {}, &reports);
    EXPECT_EQ(reports, Reports{"2: '50.5' is not a valid integer value"});
    // The reference spells out level 80 on both lines, so the second tone must still be there and
    // at the earlier level.
    EXPECT_EQ(played, renderScriptText("tone 440 1 0 50 80 \r\ntone 440 1 0 50 80 \r\nend\r\n"));
}

// A tone without samples cannot start the output; what came before it stays written.
TEST(ScriptRender, LineTheOutputRefusesEndsTheRendering)
{
    GeneratorScriptCursor cursor{TextLineReader(
        std::string("delay 1\r\nrem\r\ntone 440 0 0 50 100 \r\ntone 440 1 0 50 100 \r\nend\r\n"))};
    MemorySink sink;
    try {
        renderScript(cursor, {}, sink, [](int, const std::string&) {});
        ADD_FAILURE() << "rendered past the refused line";
    } catch (const OutputRefusedError& error) {
        EXPECT_EQ(error.lineNumber(), 3);
        EXPECT_STREQ(error.what(), "There must be at least one filled buffer");
    }
    EXPECT_EQ(sink.data.size(), 44100u * 2);
}

// The count for the progress agrees with what the rendering writes.
TEST(ScriptRender, SampleCountMatchesTheRendering)
{
    // The scripts cover a full pass with a reported level, a stop at a refused line, and a stop at
    // the first line. The first comes to 2 + 1 + 1 s, 176400 samples or 352800 bytes; the second
    // keeps only its 2 s delay; the third gives 0.
    for (const std::string script :
         {"tone 440 2 0 50 100 \r\ndelay 1\r\nsweep 100 200 1 0 50 50.5 1 \r\nrepeat \r\n",
          "delay 2\r\ntone 440 0\r\ntone 440 5\r\nend\r\n", "beep\r\n"}) {
        // Reading moves a cursor forward, so the count and the rendering each need their own.
        GeneratorScriptCursor counted{TextLineReader(script)};
        GeneratorScriptCursor cursor{TextLineReader(script)};
        MemorySink sink;
        try {
            renderScript(cursor, {}, sink, [](int, const std::string&) {});
        } catch (const std::exception&) {
            // Counted only up to the line that ends the rendering.
        }
        // The count is in samples and the sink holds bytes, two to a sample at the default 16
        // bits.
        EXPECT_EQ(scriptSampleCount(counted, {}) * 2, static_cast<std::int64_t>(sink.data.size()))
            << script;
    }
}

// The program itself: a script in, a sound file out, or one line of error and no file.
class RenderScriptProgram : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random number keeps tests that run at the same time out of each other's directory.
        m_dir = fs::temp_directory_path() / ("varnel-render-script-" + std::to_string(random()));
        // Sound files go into a subdirectory of their own, apart from the script and the caught
        // error text, so that noFiles() can tell whether the program left one.
        fs::create_directories(m_dir / "files");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file(const std::string& name) const { return m_dir / "files" / name; }

    void writeScript(const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the program starts. Binary mode keeps the line breaks as given.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    // Runs the renderer with the script `name` and returns its exit code.
    int run(const std::vector<std::string>& args)
    {
        // The command goes through a shell. Single quotes keep spaces in paths together, so an
        // argument must not contain a single quote itself.
        std::string command = VARNEL_RENDER;
        for (const auto& arg : args)
            command += " '" + arg + "'";
        command += " 2>'" + (m_dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(m_dir / "err");
        std::ostringstream text;
        text << in.rdbuf();
        // Holds the error text of the latest run only, so check it before calling run() again.
        m_err = text.str();
        // std::system returns a wait status, from which the exit code has to be taken. Anything
        // but a normal exit gives -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool noFiles() const { return fs::is_empty(m_dir / "files"); }

    fs::path m_dir;
    std::string m_err;
};

TEST_F(RenderScriptProgram, WritesScriptToWav)
{
    writeScript("s.vns", "rem\r\ntone 440 1 0 50 100 \r\ndelay 1\r\n"
                         "sweep 100 1000 1 0 50 100 1 \r\nend\r\n");
    const auto out = file("out.wav");
    ASSERT_EQ(run({"-o", out.string(), "--bandwidth", "11025", "--bits", "8",
                   (m_dir / "s.vns").string()}),
              0)
        << m_err;
    EXPECT_EQ(m_err, "");
    // libsndfile wants the format field zero when it opens a file for reading, and fills in the
    // rest itself, so the values remain usable after sf_close.
    SF_INFO info{};
    SNDFILE* sound = sf_open(out.string().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    sf_close(sound);
    EXPECT_EQ(info.samplerate, 22050);
    // One second each for the tone, the delay and the sweep, at twice the bandwidth of 11025.
    EXPECT_EQ(info.frames, 3 * 22050);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_U8);
}

TEST_F(RenderScriptProgram, RefusesMissingScriptAndToneOptions)
{
    EXPECT_NE(run({"-o", file("out.wav").string(), (m_dir / "missing.vns").string()}), 0);
    EXPECT_NE(m_err.find("No such file or directory"), std::string::npos) << m_err;
    writeScript("s.vns", "end\r\n");
    // Exit code 2 marks wrong usage: an option for a single tone does not go with a script, and
    // the message must name it.
    EXPECT_EQ(run({"-o", file("out.wav").string(), "--freq", "440", (m_dir / "s.vns").string()}),
              2);
    EXPECT_NE(m_err.find("--freq"), std::string::npos) << m_err;
    EXPECT_TRUE(noFiles());
}

// Every format and width holds a script (the size check of each is exercised, which the
// sanitizer build watches).
struct FormatCase {
    const char* name;
    const char* file;
    const char* bits;
    int format;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RenderScriptFormat : public RenderScriptProgram,
                           public testing::WithParamInterface<FormatCase> {};

TEST_P(RenderScriptFormat, WritesTheScript)
{
    const auto& c = GetParam();
    writeScript("s.vns", "tone 1000 1 0 50 100\r\ndelay 1\r\nend\r\n");
    const auto out = file(c.file);
    ASSERT_EQ(run({"-o", out.string(), "--bits", c.bits, (m_dir / "s.vns").string()}), 0) << m_err;
    EXPECT_EQ(m_err, "");
    SF_INFO info{};
    SNDFILE* sound = sf_open(out.string().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    sf_close(sound);
    EXPECT_EQ(info.frames, 2 * 44100);
    // Only the container is compared, since the sample encoding under it differs between formats
    // and widths.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.format);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderScriptFormat,
                         testing::Values(FormatCase{"Wav16", "x.wav", "16", SF_FORMAT_WAV},
                                         FormatCase{"Wav8", "x.wav", "8", SF_FORMAT_WAV},
                                         FormatCase{"Flac16", "x.flac", "16", SF_FORMAT_FLAC},
                                         FormatCase{"Flac8", "x.flac", "8", SF_FORMAT_FLAC},
                                         FormatCase{"Aiff16", "x.aiff", "16", SF_FORMAT_AIFF},
                                         FormatCase{"Aiff8", "x.aif", "8", SF_FORMAT_AIFF}),
                         [](const auto& test) { return std::string(test.param.name); });

// Where the generator shows an error and plays on, or ends the run at a line (an invalid
// line, a missing end, a delay that is no whole number, a line it refuses to start), the
// file keeps what was rendered before and the status says that something failed.
struct GoesOnCase {
    const char* name;
    std::string script;
    std::string message;
    // What the file must hold at the end, at 44100 frames for each second rendered.
    sf_count_t frames;
};

class RenderScriptGoesOn : public RenderScriptProgram,
                           public testing::WithParamInterface<GoesOnCase> {};

TEST_P(RenderScriptGoesOn, KeepsTheFileAndFails)
{
    const auto& c = GetParam();
    writeScript("s.vns", c.script);
    const auto out = file("out.wav");
    EXPECT_EQ(run({"-o", out.string(), (m_dir / "s.vns").string()}), 1);
    // Compares the whole error output, so a second message or a missing line number fails too.
    EXPECT_EQ(m_err, "Varnel_Render: " + (m_dir / "s.vns").string() + ": " + c.message + "\n");
    SF_INFO info{};
    SNDFILE* sound = sf_open(out.string().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    sf_close(sound);
    EXPECT_EQ(info.frames, c.frames);
}

// Only the level error lets the run go on: its tone and the delay make 2 s, yet the status is
// still 1. The other cases stop at the named line, so NoSamples keeps 1 s of its three tones. An
// invalid first line still leaves a readable file, with 0 frames.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderScriptGoesOn,
    testing::Values(GoesOnCase{"LevelNotWhole", "tone 440 1 0 50 50.5\r\ndelay 1\r\nend\r\n",
                               "line 1: '50.5' is not a valid integer value", 2 * 44100},
                    GoesOnCase{"NoSamples", "tone 440 1\r\ntone 440 0\r\ntone 440 1\r\nend\r\n",
                               "line 2: There must be at least one filled buffer", 44100},
                    GoesOnCase{"InvalidCommand", "tone 440 1 0 50 100 \r\nbeep\r\nend\r\n",
                               "line 2: An invalid script command was found in line 2", 44100},
                    GoesOnCase{"InvalidFirstLine", "beep 5\r\ntone 440 1\r\nend\r\n",
                               "line 1: An invalid script command was found in line 1", 0},
                    GoesOnCase{"MissingEnd", "tone 440 1 0 50 100 \r\ndelay 1\r\n",
                               "line 3: An invalid script command was found in line 3", 2 * 44100},
                    GoesOnCase{"BadDelay", "tone 440 1 0 50 100 \r\ndelay 2.5\r\nend\r\n",
                               "line 2: '2.5' is not a valid integer value", 44100},
                    GoesOnCase{"OutOfRange", "tone 440 1 0 50 100 \r\ntone 30000\r\nend\r\n",
                               "line 2: The frequency (30000 Hz) must be above 0 and below "
                               "22050 Hz, half the sample rate.",
                               44100}),
    [](const auto& test) { return std::string(test.param.name); });

// A line past the reader's limit, even one that never ends, stops the rendering with
// the line's number and leaves no file.
TEST_F(RenderScriptProgram, LineTooLongEndsTheRendering)
{
    // One byte over the limit, on the second line, so the reported number is seen to follow the
    // line.
    writeScript("s.vns", "rem\r\n" + std::string(kMaxLineBytes + 1, 'x') + "\r\nend\r\n");
    EXPECT_EQ(run({"-o", file("out.wav").string(), (m_dir / "s.vns").string()}), 1);
    EXPECT_EQ(m_err, "Varnel_Render: " + (m_dir / "s.vns").string() + ": Line 2 is too long.\n");
    // /dev/zero gives neither a line break nor an end, so this run finishes only because the
    // reader stops at its limit.
    EXPECT_EQ(run({"-o", file("out.wav").string(), "/dev/zero"}), 1);
    EXPECT_EQ(m_err, "Varnel_Render: /dev/zero: Line 1 is too long.\n");
    EXPECT_TRUE(noFiles());
}
