#include "scriptplay/timeline.h"
#include "tools/render/timelineprint.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel::render;
using varnel::script::GeneratorScriptCursor;
using varnel::timeline::scriptTimeline;
using varnel::timeline::Timeline;
using varnel::timeline::TimelineOutput;
using varnel::timeline::TimelineRow;

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The renderer program with its standard output and error caught.
class RenderTimelineProgram : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("varnel-render-timeline-" + std::to_string(random()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path writeScript(const std::string& text) const
    {
        const fs::path path = m_dir / "s.vns";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    ProgramRun run(const std::vector<std::string>& args) const
    {
        std::string command = VARNEL_RENDER;
        for (const auto& arg : args)
            command += " '" + arg + "'";
        command += " >'" + (m_dir / "out").string() + "' 2>'" + (m_dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(m_dir / "out"),
                readFile(m_dir / "err")};
    }

    fs::path m_dir;
};

} // namespace

// At 44100 samples/s in 4 buffers of 8192 samples, each tone is heard up to the last
// whole buffer before its end: 5 s as 26 buffers (4.830 s), 10 s as 53, 2 s as 10.
TEST_F(RenderTimelineProgram, WorkedExampleAsCsvAndTable)
{
    const std::string script = VARNEL_TEST_DATA "/worked_example.vns";
    const ProgramRun csv = run({"--timeline", "--csv", "--bandwidth", "22050", script});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    EXPECT_EQ(csv.out, "line,command,start_s,duration_s,freq_start_hz,freq_end_hz,sweep,level_db,"
                       "pulses_per_s,duty_percent,note,heard_s,held_s\n"
                       "2,tone,0.000,5.000,440.000,440.000,,0,,,,4.830,0.000\n"
                       "3,sweep,4.830,10.000,100.000,1010.596,log,-20,4,50,,9.845,0.000\n"
                       "4,delay,14.675,3.000,,,,,,,,3.000,0.000\n"
                       "5,pause,17.675,0.000,,,,,,,,0.000,0.000\n"
                       "6,tone,17.675,2.000,1000.000,1000.000,,-40,,,,1.858,0.000\n"
                       "7,end,19.533,0.000,,,,,,,,0.000,0.000\n");

    const ProgramRun table = run({"--timeline", "--bandwidth", "22050", script});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("100.000 → 1010.596 Hz log, -20 dB, 4/s at 50 %"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("pause    0:17.675   0.000 s     0.000 s     waits for the user"),
              std::string::npos)
        << table.out;
    EXPECT_TRUE(table.out.ends_with(
        "\ntotal 0:19.533 (19.533 s) heard + about 0.1 s per line to restart the output\n"
        "assumed: bandwidth 22050 Hz, 16 bits, 4 buffers of 16384 bytes\n"))
        << table.out;
}

// A script has no wave form of its own; with the window's noise given by --wave, its
// tone and sweep rows name the noise instead of frequencies, the CSV leaves them empty,
// and the assumptions end with it. The times are the tones'.
TEST_F(RenderTimelineProgram, TheWindowsNoiseIsNamed)
{
    const std::string script = VARNEL_TEST_DATA "/worked_example.vns";
    const ProgramRun table = run({"--timeline", "--bandwidth", "22050", "--wave", "brown", script});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("4.830 s     brown noise, 0 dB\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("9.845 s     brown noise, -20 dB, 4/s at 50 %\n"), std::string::npos)
        << table.out;
    EXPECT_TRUE(table.out.ends_with(
        "\nassumed: bandwidth 22050 Hz, 16 bits, 4 buffers of 16384 bytes, brown noise\n"))
        << table.out;
    const ProgramRun csv =
        run({"--timeline", "--csv", "--bandwidth", "22050", "--wave", "pink", script});
    EXPECT_NE(csv.out.find("\n3,sweep,4.830,10.000,,,,-20,4,50,,9.845,0.000\n"), std::string::npos)
        << csv.out;
}

// Without options the timeline assumes the generator's own first-run settings and says
// so: bandwidth 11025 Hz, where 15000 Hz is out of band and refused with the generator's
// message. Three 1 s tones are each heard for 4 buffers of 8192 samples (1.486 s), the
// last 0.486 s of them the tone's last sample held. The buffer options and exact length
// change what is heard.
TEST_F(RenderTimelineProgram, AssumesTheGeneratorsSettings)
{
    const fs::path script = writeScript("tone 15000 1 0 0 100 \r\nend\r\n");
    const ProgramRun outOfBand = run({"--timeline", script.string()});
    EXPECT_EQ(outOfBand.status, 1);
    EXPECT_NE(outOfBand.out.find("! The frequency (15000 Hz) must be above 0 and below 11025 "
                                 "Hz, half the sample rate.\ntotal 0:00.000 (0.000 s) heard\n"
                                 "assumed: bandwidth 11025 Hz, 16 bits, 4 buffers of 16384 "
                                 "bytes\n"),
              std::string::npos)
        << outOfBand.out;
    EXPECT_EQ(run({"--timeline", "--bandwidth", "22050", script.string()}).status, 0);

    writeScript("tone 440 1 0 0 100\r\ntone 1000\r\ntone 2000\r\nend\r\n");
    const ProgramRun tones = run({"--timeline", "--csv", script.string()});
    EXPECT_EQ(tones.out, std::string(kTimelineCsvHeader) +
                             "\n1,tone,0.000,1.000,440.000,440.000,,0,,,,1.486,0.486\n"
                             "2,tone,1.486,1.000,1000.000,1000.000,,0,,,,1.486,0.486\n"
                             "3,tone,2.972,1.000,2000.000,2000.000,,0,,,,1.486,0.486\n"
                             "4,end,4.458,0.000,,,,,,,,0.000,0.000\n");
    const ProgramRun exact = run({"--timeline", "--exact-length", script.string()});
    EXPECT_NE(exact.out.find("\ntotal 0:03.000 (3.000 s) heard + about 0.1 s per line to "
                             "restart the output\nassumed: bandwidth 11025 Hz, 16 bits, 4 "
                             "buffers of 16384 bytes, exact tone length\n"),
              std::string::npos)
        << exact.out;
    // 2 buffers of 4096 bytes (2048 samples): 10 whole buffers of each tone are heard.
    const ProgramRun small =
        run({"--timeline", "--buffers", "2", "--buffer-size", "4096", script.string()});
    EXPECT_NE(small.out.find("total 0:02.786 (2.786 s)"), std::string::npos) << small.out;
    EXPECT_EQ(run({"--timeline", "--buffers", "5", script.string()}).status, 2);
    EXPECT_EQ(run({"--timeline", "--buffer-size", "5000", script.string()}).status, 2);
}

// The runner's messages stand at their line, the line that ends the run is the last
// row, and the exit status tells that an error is coming.
TEST_F(RenderTimelineProgram, ErrorsAtTheirLineExitOne)
{
    const fs::path script = writeScript("tone 440 1 0 0 50.5 \r\ndelay 1\r\nrepeat, \r\nend\r\n");
    const ProgramRun csv = run({"--timeline", "--csv", script.string()});
    EXPECT_EQ(csv.status, 1) << csv.err;
    EXPECT_EQ(csv.out, std::string(kTimelineCsvHeader) +
                           "\n1,tone,0.000,1.000,440.000,440.000,,0,,,'50.5' is not a valid "
                           "integer value,1.486,0.486\n2,delay,1.486,1.000,,,,,,,,1.000,0.000\n"
                           "3,,2.486,0.000,,,,,,,An invalid script command was found in line "
                           "3,0.000,0.000\n");
    const ProgramRun table = run({"--timeline", script.string()});
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.out.find("   3  ?        0:02.486   0.000 s     0.000 s     ! An invalid "
                             "script command was found in line 3\ntotal 0:02.486 (2.486 s) "
                             "heard + about 0.1 s per line to restart the output\n"),
              std::string::npos)
        << table.out;

    writeScript("tone 440 0 0 0 100 \r\nend\r\n");
    const ProgramRun refused = run({"--timeline", "--csv", script.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find(",0,,,Soundcard Error! The system message returned by the "
                               "system was: There must be at least one filled buffer,0.000,"
                               "0.000\n"),
              std::string::npos)
        << refused.out;
}

TEST_F(RenderTimelineProgram, OptionsAndHelp)
{
    const fs::path script = writeScript("end\r\n");
    EXPECT_EQ(run({"--csv", "-o", (m_dir / "x.wav").string(), script.string()}).status, 2);
    EXPECT_EQ(run({"--timeline"}).status, 2);
    EXPECT_EQ(run({"--timeline", (m_dir / "missing.vns").string()}).status, 1);
    const ProgramRun help = run({"--help"});
    EXPECT_NE(help.out.find("--timeline"), std::string::npos);
    EXPECT_NE(help.out.find("--csv"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir / "x.wav"));
}

// Without pauses, the timeline agrees with the renderer: the lines' durations add up to
// what it writes by default (the engine's exact samples), the total heard to what it
// writes with --as-played. The shared timeline function and the renderer's own playing
// of the script agree too.
struct LengthCase {
    const char* name;
    std::string script;
    std::string bandwidth;
    std::string bits;
    int status = 0; // 1 where a line ends the run with an error
};

class TimelineTotal : public RenderTimelineProgram,
                      public testing::WithParamInterface<LengthCase> {};

TEST_P(TimelineTotal, IsTheRenderedLength)
{
    const auto& c = GetParam();
    const fs::path script = writeScript(c.script);
    const auto framesOf = [&](const std::vector<std::string>& extra) -> sf_count_t {
        const fs::path wav = m_dir / "out.wav";
        std::vector<std::string> args{"-o",        wav.string(), "--bandwidth",
                                      c.bandwidth, "--bits",     c.bits};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(script.string());
        const ProgramRun render = run(args);
        EXPECT_EQ(render.status, c.status) << render.err;
        SF_INFO info{};
        SNDFILE* sound = sf_open(wav.string().c_str(), SFM_READ, &info);
        EXPECT_NE(sound, nullptr);
        if (sound != nullptr)
            sf_close(sound);
        return info.frames;
    };
    const sf_count_t exactFrames = framesOf({});
    const sf_count_t playedFrames = framesOf({"--as-played"});

    const ProgramRun csv =
        run({"--timeline", "--csv", "--bandwidth", c.bandwidth, "--bits", c.bits, script.string()});
    ASSERT_EQ(csv.status, c.status) << csv.err;
    GeneratorScriptCursor cursor = GeneratorScriptCursor::openFile(script);
    const Timeline timeline =
        scriptTimeline(cursor, TimelineOutput{c.bandwidth, std::stoi(c.bits), 16384});
    EXPECT_EQ(csv.out, timelineCsv(timeline));
    const TimelineRow& last = timeline.rows.back();
    EXPECT_DOUBLE_EQ(timeline.total, last.start + last.heard);
    double durations = 0;
    for (const TimelineRow& row : timeline.rows)
        durations += row.duration;
    const double rate = 2 * std::stod(c.bandwidth);
    EXPECT_NEAR(durations, static_cast<double>(exactFrames) / rate, 1e-9);
    EXPECT_NEAR(timeline.total, static_cast<double>(playedFrames) / rate, 1e-9);
    EXPECT_GT(exactFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimelineTotal,
    testing::Values(
        LengthCase{"Tones", "tone 440 2 0 0 100 \r\ntone 1000 1 4 50 80 \r\nend\r\n", "22050",
                   "16"},
        LengthCase{"FieldsKept",
                   "sweep 100 1000 2 0 50 100 1 \r\nsweep 200\r\ntone 300\r\ntone 400 1\r\nend\r\n",
                   "11025", "8"},
        LengthCase{"DelaysAndRem",
                   "rem a comment\r\ndelay 2\r\ntone 440 1 0 0 100 \r\ndelay $3\r\nend\r\n",
                   "24000", "16"},
        LengthCase{"OnePassOfRepeat",
                   "sweep 1000 20 3 2 25 90 0 \r\ndelay 1\r\nrepeat \r\ntone 1 1 0 0 1 \r\n",
                   "5512.5", "8"},
        // Choosing the narrowest band brings the untouched final frequency (10000) down
        // to the band's edge in whole hertz, 5512, which is inside it: a tone plays, as
        // in the generator.
        LengthCase{"ToneInTheNarrowestBand", "tone 440 2 0 0 100 \r\nend\r\n", "5512.5", "16"},
        // The generator refuses a frequency out of the band: the run ends there.
        LengthCase{"OutOfRangeEndsTheRun",
                   "tone 440 2 0 0 100 \r\ntone 30000 5\r\nsweep 100 1000 1\r\nend\r\n", "11025",
                   "16", 1},
        // One second at 11025 samples/s of 8 bits fits in the first 16384-byte buffer.
        LengthCase{"ShortToneRefused",
                   "sweep 100 1000 2 0 50 100 1 \r\ntone 440 1\r\ntone 440 2\r\nend\r\n", "5512.5",
                   "8", 1}),
    [](const auto& test) { return std::string(test.param.name); });
