/*
 * Runs the renderer as a separate process and checks the sound files, messages, exit codes and
 * leftovers it produces. Tests of sound content pass arguments through run(), which quotes them
 * for the shell and captures both output streams, then read the file back with decode() and
 * compare it with engineSamples(), the same tone rendered in this process. Their command line and
 * their ToneTexts describe one tone twice, so the two must change together. The fixture keeps
 * rendered files in a folder apart from the captured output, so files() shows just what the
 * program left there. The two tests that signal a running render fork it directly, because they
 * need its process id and end status.
 */
#include "render/render.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel::render;
using varnel::engine::DeriveOutcome;
using varnel::engine::EngineState;
using varnel::engine::OutputChannels;
using varnel::engine::WaveForm;

namespace fs = std::filesystem;

namespace {

// Wraps the text in single quotes, inside which the shell expands nothing. A quote in the text has
// to close the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so a check
// against "" does not prove that the file exists.
std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An exitCode of -1 means that the command did not end by a normal exit.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Collects the engine's bytes in memory.
class MemorySink : public SampleSink {
public:
    // Appends, so the result does not depend on how the renderer splits the tone into blocks.
    void write(const std::uint8_t* bytes, std::size_t size) override
    {
        data.insert(data.end(), bytes, bytes + size);
    }
    std::vector<std::uint8_t> data;
};

// Each test gets an empty folder for its files and the program's output.
class RenderProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a '/', which must not make a folder of its
        // own: only the last one would be removed.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders.
        m_dir = fs::temp_directory_path() /
                ("varnel-render-" + std::to_string(::getpid()) + "-" + name);
        // Process ids are reused, so a run that ended before TearDown may have left a folder of
        // this name.
        fs::remove_all(m_dir);
        // The subfolder holds what the renderer writes; "out" and "err" stay beside it in m_dir,
        // where files() does not count them.
        fs::create_directories(m_dir / "files");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // An empty name gives the subfolder's own path with a slash at the end, which the test of
    // unwritable paths uses as a target.
    fs::path file(const std::string& name) const { return m_dir / "files" / name; }

    // Blocks until the program has ended. Both streams go to files that the shell empties first,
    // so a second run in the same test does not see the first one's output.
    RunResult run(const std::vector<std::string>& args) const
    {
        std::string command = quoted(VARNEL_RENDER);
        for (const std::string& arg : args)
            command += " " + quoted(arg);
        command +=
            " >" + quoted((m_dir / "out").string()) + " 2>" + quoted((m_dir / "err").string());
        const int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(m_dir / "out");
        result.err = readText(m_dir / "err");
        return result;
    }

    // The files in the output folder, hidden ones included.
    std::vector<std::string> files() const
    {
        // The iterator's order is unspecified, so callers compare the names only where a single
        // entry is expected and otherwise check the count or emptiness.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir / "files"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Returns the answer to one soxi query without its trailing line breaks, so that it can be
    // compared with a plain text such as "44100". soxi's own error messages are dropped; a file it
    // cannot read shows up as a text that does not match.
    static std::string soxi(const std::string& flag, const fs::path& path)
    {
        const std::string command = "soxi " + flag + " " + quoted(path.string()) + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // "command -v" is built into the shell and succeeds only if the name can be run.
    static bool haveSoxi() { return std::system("command -v soxi >/dev/null 2>&1") == 0; }

    // Waits up to 10 s for the renderer's hidden temporary file to appear.
    bool temporaryFileAppears() const
    {
        // The steady clock is not moved by changes to the system time, so the limit stays 10 s.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            // Looks for the mark in the name of the unfinished file. If the renderer named that
            // file differently, this would time out and the interrupt test would fail.
            for (const std::string& name : files())
                if (name.find(".part-") != std::string::npos)
                    return true;
            ::usleep(10000);
        }
        return false;
    }

    fs::path m_dir;
};

// The samples of a file as libsndfile reads them back, with its format code.
struct Decoded {
    // The container and sample encoding combined, for example SF_FORMAT_WAV | SF_FORMAT_PCM_16. It
    // stays 0 if the file could not be opened.
    int format = 0;
    int sampleRate = 0;
    int channels = 0;
    // Interleaved: with two channels, left and right values alternate.
    std::vector<short> samples;
};

// A file that libsndfile cannot open gives an empty Decoded instead of a failure here, so callers
// check the format, size or exit code as well.
Decoded decode(const fs::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
    Decoded result;
    if (file == nullptr)
        return result;
    result.format = info.format;
    result.sampleRate = info.samplerate;
    result.channels = info.channels;
    // libsndfile counts frames, one value per channel, so a stereo second at 44100 Hz needs 88200
    // shorts. The read below takes frames too; passing the number of shorts would run past the
    // buffer in stereo.
    result.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(file, result.samples.data(), info.frames);
    sf_close(file);
    return result;
}

// The engine's bytes as the 16-bit values libsndfile reads back.
std::vector<short> engineSamples(ToneTexts tone)
{
    // The tone is a parameter by value, so nothing done to it here reaches the caller's copy,
    // which several tests use again.
    EngineState state;
    EXPECT_EQ(prepareTone(state, tone), DeriveOutcome::Derived);
    MemorySink sink;
    renderTone(state, tone, sink);
    std::vector<short> samples;
    if (tone.quantization == 16) {
        // Low byte first: 0x2D, 0x12 gives 0x122D = 4653. The condition i + 1 < size also copes
        // with empty data and an odd last byte.
        for (std::size_t i = 0; i + 1 < sink.data.size(); i += 2)
            samples.push_back(static_cast<short>(sink.data[i] | (sink.data[i + 1] << 8)));
    } else {
        // 8-bit samples are unsigned with silence at 128, and libsndfile scales them to the 16-bit
        // range. The byte 146 becomes (146 - 128) * 256 = 4608, so the low bits of the original
        // 4653 are gone.
        for (const std::uint8_t byte : sink.data)
            samples.push_back(static_cast<short>((byte - 128) * 256));
    }
    return samples;
}

} // namespace

TEST_F(RenderProgram, WritesTheEngineSamplesInEachFormat)
{
    // Skips the whole test, including the comparisons that need only libsndfile.
    if (!haveSoxi())
        GTEST_SKIP() << "soxi (package sox) is not installed";

    // The args and the tone must describe the same sound: args goes to the program, tone to the
    // engine for the expected samples.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        ToneTexts tone;
        int format;
        std::string soxiEncoding;
        std::string soxiRate;
        std::string soxiBits;
    };
    // The base for the other tones. The first case passes only a duration, so this also fixes the
    // program's defaults: a steady 1000 Hz tone, 16 bits, 44100 Hz.
    ToneTexts constant;
    constant.signal.sweep = false;
    // The three texts are set alike, standing for the single --freq value of the command line.
    constant.signal.frequency = constant.signal.initialFrequency = constant.signal.finalFrequency =
        "1000";
    constant.signal.duration = "1";

    ToneTexts sweep8 = constant;
    sweep8.signal.sweep = true;
    sweep8.signal.frequency = sweep8.signal.initialFrequency = "100";
    sweep8.signal.finalFrequency = "5000";
    sweep8.signal.logarithmic = false;
    // The sample rate is twice the bandwidth: 11025 gives the 22050 expected below, and 48000
    // gives 96000.
    sweep8.signal.bandwidth = "11025";
    sweep8.quantization = 8;
    sweep8.waveForm = WaveForm::Triangle;

    ToneTexts pulsed8 = constant;
    pulsed8.signal.frequency = pulsed8.signal.initialFrequency = pulsed8.signal.finalFrequency =
        "440";
    pulsed8.signal.pulses = "10";
    pulsed8.signal.dutyCycle = "30";
    pulsed8.quantization = 8;
    pulsed8.signal.positiveOffset = true;
    pulsed8.level = "80";

    ToneTexts square48 = constant;
    square48.signal.bandwidth = "48000";
    square48.waveForm = WaveForm::Square;

    // The file name's ending picks the container, and NAME.WAVE covers capitals and the longer
    // spelling. At 8 bits the encoding follows the container: unsigned in WAV, signed in FLAC and
    // AIFF.
    const std::vector<Case> cases = {
        {"tone.wav",
         {"--duration", "1"},
         constant,
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         "44100",
         "16"},
        {"sweep.flac",
         {"--sweep", "100", "5000", "--linear", "--duration", "1", "--bits", "8", "--wave",
          "triangular", "--bandwidth", "11025"},
         sweep8,
         SF_FORMAT_FLAC | SF_FORMAT_PCM_S8,
         "FLAC",
         "22050",
         "8"},
        {"pulsed.aiff",
         {"--freq", "440", "--duration", "1", "--pulses", "10", "--duty", "30", "--bits", "8",
          "--offset", "--level", "80"},
         pulsed8,
         SF_FORMAT_AIFF | SF_FORMAT_PCM_S8,
         "Signed Integer PCM",
         "44100",
         "8"},
        {"pulsed8.wav",
         {"--freq", "440", "--duration", "1", "--pulses", "10", "--duty", "30", "--bits", "8",
          "--offset", "--level", "80"},
         pulsed8,
         SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
         "Unsigned Integer PCM",
         "44100",
         "8"},
        {"square.aiff",
         {"--wave", "square", "--bandwidth", "48000", "--duration", "1"},
         square48,
         SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         "96000",
         "16"},
        {"NAME.WAVE",
         {"--duration", "1"},
         constant,
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         "44100",
         "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-o", file(c.name).string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");

        const std::vector<short> expected = engineSamples(c.tone);
        EXPECT_EQ(soxi("-e", file(c.name)).find(c.soxiEncoding) != std::string::npos, true)
            << soxi("-e", file(c.name));
        EXPECT_EQ(soxi("-r", file(c.name)), c.soxiRate);
        EXPECT_EQ(soxi("-b", file(c.name)), c.soxiBits);
        EXPECT_EQ(soxi("-c", file(c.name)), "1");
        // soxi counts samples per channel. That equals the size of the expected vector because
        // these files are mono.
        EXPECT_EQ(soxi("-s", file(c.name)), std::to_string(expected.size()));

        const Decoded decoded = decode(file(c.name));
        EXPECT_EQ(decoded.format, c.format);
        EXPECT_EQ(decoded.channels, 1);
        EXPECT_EQ(std::to_string(decoded.sampleRate), c.soxiRate);
        EXPECT_TRUE(decoded.samples == expected) << "the samples differ from the engine's";
    }
}

// Compares with fixed numbers, so it also notices a change in the engine itself, which a
// comparison with engineSamples() would not.
TEST_F(RenderProgram, DefaultToneStartsWithTheEngineFirstSamples)
{
    const RunResult result = run({"-o", file("default.wav").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Decoded decoded = decode(file("default.wav"));
    // Three seconds at 44100 Hz. It is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(decoded.samples.size(), 132300u);
    // The first sample lies one step into the wave, not at zero: sin(2π * 1000 / 44100) * 32767 is
    // about 4653, and two steps give 9211.
    EXPECT_EQ(decoded.samples[0], 4653);
    EXPECT_EQ(decoded.samples[1], 9211);
    // The 8-bit form of the same tone keeps the engine's byte: 4653 div 256 + 128.
    ASSERT_EQ(run({"-o", file("default8.wav").string(), "--bits", "8"}).exitCode, 0);
    std::ifstream in(file("default8.wav"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The samples follow a 44-byte WAV header, so bytes 44 and 45 are the first two; the size must
    // be known before they are read.
    ASSERT_GT(bytes.size(), 46u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[44]), 146);
    // The second sample in the same way: 9211 div 256 = 35, plus 128 is 163.
    EXPECT_EQ(static_cast<unsigned char>(bytes[45]), 163);
}

TEST_F(RenderProgram, RampAndChannelsShapeTheFileAsTheLibraryRendersThem)
{
    ToneTexts tone;
    tone.signal.sweep = false;
    tone.signal.duration = "1";
    tone.waveForm = WaveForm::Square;
    tone.rampMs = 20;
    // The reference for the loop below: the same tone with its channels field left at the default.
    const std::vector<short> mono = engineSamples(tone);
    struct Case {
        std::string name;
        OutputChannels channels;
        int fileChannels;
    };
    for (const Case& c :
         {Case{"mono", OutputChannels::Mono, 1}, Case{"both", OutputChannels::Both, 2},
          Case{"left", OutputChannels::Left, 2}, Case{"right", OutputChannels::Right, 2},
          Case{"inverted", OutputChannels::Inverted, 2}}) {
        SCOPED_TRACE(c.name);
        const fs::path out = file(c.name + ".flac");
        const RunResult result = run({"-o", out.string(), "--duration", "1", "--wave", "square",
                                      "--ramp", "20", "--channels", c.name});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Decoded decoded = decode(out);
        ASSERT_EQ(decoded.channels, c.fileChannels);
        ToneTexts shaped = tone;
        shaped.channels = c.channels;
        EXPECT_EQ(decoded.samples, engineSamples(shaped));
        // A stereo file holds two values for each mono one, so the length in seconds does not
        // change with the channel choice.
        ASSERT_EQ(decoded.samples.size(), mono.size() * static_cast<std::size_t>(c.fileChannels));
        if (c.channels == OutputChannels::Left) {
            // In the interleaved data the even positions are the left channel, which carries the
            // tone, and the odd ones the right, which stays silent.
            for (std::size_t i = 0; i < mono.size(); ++i) {
                ASSERT_EQ(decoded.samples[2 * i], mono[i]);
                ASSERT_EQ(decoded.samples[2 * i + 1], 0);
            }
        }
    }
    // The ramp shows in the file: silence at both ends, full scale between.
    EXPECT_EQ(mono.front(), 0);
    EXPECT_EQ(mono.back(), 0);
    // For 44100 samples this is index 22049, half a second from either end, while a 20 ms ramp
    // covers only 882 samples.
    EXPECT_EQ(mono[mono.size() / 2 - 1], 32767);

    const RunResult help = run({"--help"});
    EXPECT_NE(help.out.find("--ramp MS"), std::string::npos);
    EXPECT_NE(help.out.find("--channels mono|both|left|right|inverted"), std::string::npos);
    // An option value that cannot be used ends with exit code 2, unlike the 1 expected for an
    // output path that is not a regular file.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--ramp", "-1"}, {"--ramp", "5ms"}, {"--channels", "centre"}}) {
        std::vector<std::string> args{"-o", file("bad.wav").string()};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(run(args).exitCode, 2) << bad[1];
    }
    // Also covers a file created before the options were checked.
    EXPECT_FALSE(fs::exists(file("bad.wav")));
}

TEST_F(RenderProgram, TextsReadAsTheWindowReadsThem)
{
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Two failed
    // runs would give two equal, empty vectors, and the exit code check is what reports them.
    const auto samplesOf = [this](const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"-o", file(name).string(), "--duration", "1"});
        EXPECT_EQ(run(args).exitCode, 0) << name;
        return decode(file(name)).samples;
    };
    // A frequency that is not a number becomes the field's default; "1,5" is 1.5.
    EXPECT_EQ(samplesOf("a.wav", {"--freq", "abc"}), samplesOf("b.wav", {"--freq", "1000"}));
    EXPECT_EQ(samplesOf("c.wav", {"--freq", "440,5"}), samplesOf("d.wav", {"--freq", "440.5"}));
    // A level that is not whole is rewritten as the window does on leaving the field.
    EXPECT_EQ(samplesOf("e.wav", {"--level", "50.5"}), samplesOf("f.wav", {"--level", "50"}));
    // 150 is not kept: the result is the same as with no --level, so the default level applies.
    EXPECT_EQ(samplesOf("g.wav", {"--level", "150"}), samplesOf("h.wav", {}));
}

TEST_F(RenderProgram, HelpPrintsUsageOnly)
{
    const RunResult result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // rfind with position 0 can match only at the start, so this checks that the output begins
    // with the text.
    EXPECT_EQ(result.out.rfind("Usage: Varnel_Render -o OUT.wav", 0), 0u);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(files().empty());
}

TEST_F(RenderProgram, BadInputFailsCleanlyAndKeepsTheOldFile)
{
    const fs::path target = file("keep.wav");
    {
        // The unnamed stream closes at the end of the statement, so the content is on disk before
        // the program runs.
        std::ofstream(target) << "old content";
    }
    // 22050 is half the default sample rate and is refused as well, so the limit itself is out of
    // range. 30000 s at 96000 samples of two bytes is 5.76 billion bytes, more than the 32-bit
    // size field of a WAV file can hold. --freq together with --sweep is a contradiction, not a
    // case of the last one winning.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--freq"},
        {"--sweep", "100"},
        {"--freq", "30000"},
        {"--freq", "22050"},
        {"--sweep", "100", "30000"},
        {"--bandwidth", "5512.5", "--freq", "6000"},
        {"--bits", "12"},
        {"--wave", "saw"},
        {"--bandwidth", "1000"},
        {"--duration", "0"},
        {"--duration", "30000", "--bandwidth", "48000"},
        {"--freq", "440", "--sweep", "100", "200"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"-o", target.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult result = run(args);
        SCOPED_TRACE(extra.front());
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("Varnel_Render: ", 0), 0u) << result.err;
        // One line break means one line of message, with no usage text after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Finding the old file alone also shows that no temporary file stayed behind.
        EXPECT_EQ(files(), std::vector<std::string>{"keep.wav"});
        EXPECT_EQ(readText(target), "old content");
    }
}

TEST_F(RenderProgram, UnwritableOutputFailsWithoutLeftovers)
{
    // A folder that does not exist, and the output folder itself.
    const std::vector<fs::path> targets = {file("missing-folder") / "x.wav", file("")};
    for (const fs::path& target : targets) {
        const RunResult result = run({"-o", target.string(), "--duration", "1"});
        SCOPED_TRACE(target.string());
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.err.rfind("Varnel_Render: cannot write", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(files().empty());
    }
    const RunResult missing = run({"--duration", "1"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.err, "Varnel_Render: no output file given (-o OUT.wav)\n");
}

// A link is followed and its target replaced; the replaced file keeps its access rights.
TEST_F(RenderProgram, ReplacesTheFileBehindALinkWithItsAccessRights)
{
    const fs::path target = file("target.wav");
    const fs::path link = file("link.wav");
    std::ofstream(target) << "old content";
    // Owner-only rights usually differ from those a new file gets, so a replacement that did not
    // take them over would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, link);
    const RunResult result = run({"-o", link.string(), "--duration", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // symlink_status looks at the link itself; status would follow it and report the target.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    SF_INFO info{};
    // Opening succeeds only if the old text has been replaced by real sound data. info is filled
    // by sf_open and stays usable after the file is closed.
    SNDFILE* sound = sf_open(target.string().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    sf_close(sound);
    EXPECT_EQ(info.frames, 44100);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The link and its target, with no temporary file beside them.
    EXPECT_EQ(files().size(), 2u);
}

// A device, a pipe or a folder at the output path stays what it is.
TEST_F(RenderProgram, RefusesAPathThatIsNoRegularFile)
{
    const fs::path device = file("null");
    const fs::path fifo = file("fifo");
    // Opening a FIFO for writing normally blocks until something reads it, so a renderer that
    // opened the path before checking its type would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(file("folder"));
    std::vector<fs::path> targets = {fifo, file("folder")};
    // A device node needs the right to make one (root, as in CI).
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back(device);
    for (const fs::path& target : targets) {
        // Taken before the run, to show afterwards that the entry was not replaced by a regular
        // file.
        const auto type = fs::symlink_status(target).type();
        const RunResult result = run({"-o", target.string(), "--duration", "1"});
        SCOPED_TRACE(target.string());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err,
                  "Varnel_Render: cannot write '" + target.string() + "': not a regular file\n");
        EXPECT_EQ(fs::symlink_status(target).type(), type);
    }
    // The number of targets depends on whether the device node could be made, hence the comparison
    // with the list and not with a constant.
    EXPECT_EQ(files().size(), targets.size());
}

// An interrupted rendering removes its unfinished file and ends by the signal, silently.
class RenderInterrupt : public RenderProgram, public testing::WithParamInterface<int> {};

TEST_P(RenderInterrupt, RemovesTheUnfinishedFile)
{
    const int signal = GetParam();
    const fs::path err = m_dir / "err";
    const std::string target = file("long.flac").string();
    // Forks instead of using run(), whose shell would hide the process id to signal and could turn
    // the death by signal into an ordinary exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test framework. If execl fails, _exit ends it at once,
    // without running the parent's cleanup a second time, and the 127 shows up in the message
    // below.
    if (child == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::execl(VARNEL_RENDER, VARNEL_RENDER, "-o", target.c_str(), "--duration", "100000",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A signal sent before the temporary file exists would find nothing to remove and prove
    // nothing. The result is checked only after waitpid, so that the child is stopped and
    // collected even after a timeout.
    const bool started = temporaryFileAppears();
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started);
    // The process must die by the signal itself; cleaning up and then calling exit with some code
    // would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(readText(err), "");
    // Neither the temporary file nor the target may exist.
    EXPECT_TRUE(files().empty());
}

// The abbreviation gives names such as RemovesTheUnfinishedFile/INT, whose slash SetUp turns into
// a dash for the folder name.
INSTANTIATE_TEST_SUITE_P(Signals, RenderInterrupt, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// On a terminal a long rendering shows how far it is; Ctrl+C still leaves nothing.
TEST_F(RenderProgram, ShowsProgressOnATerminal)
{
    const std::string target = file("long.flac").string();
    int terminal = -1;
    // The child gets a pseudo-terminal as its standard streams, so the renderer sees a terminal;
    // this process reads what it shows through the other end.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(VARNEL_RENDER, VARNEL_RENDER, "-o", target.c_str(), "--duration", "100000",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The text may arrive in pieces, so it is collected until "left" is in it. That is the last
    // word of the pattern checked below, so the whole progress message has arrived by then.
    while (shown.find("left") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd ready{terminal, POLLIN, 0};
        // Waits at most 100 ms at a time, so the 10 s limit is still checked while the renderer
        // prints nothing.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        // On Linux, reading the terminal fails once the child has gone, so an early exit ends the
        // loop instead of using up the 10 s.
        if (count <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(count));
    }
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(terminal);
    // How far it got in its first second depends on the machine's speed.
    EXPECT_TRUE(std::regex_search(shown, std::regex("Varnel_Render: [0-9]{1,2}% written, "
                                                    "[0-9]+:[0-9]{2}:[0-9]{2} left")))
        << shown;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(files().empty());
}
