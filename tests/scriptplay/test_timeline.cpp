/*
 * Checks the timeline computed for a generator script, both against expected listings and against
 * the signal engine itself. The table cases send a script and output settings through timelineOf,
 * turn the resulting rows into lines of text with describe, and compare those lines, the total and
 * the error flag. The sweep and start tests run the same settings through applySignalTexts,
 * startTone and fillBuffer, in that order, and expect the timeline to agree with what the engine
 * reports. The last tests pin down how a buffer size in bytes is limited and rounded to whole
 * frames, which sets how much one fill holds.
 */
#include "generator/engine/engine.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/parameters.h"
#include "scriptformat/conversion.h"
#include "scriptplay/timeline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel::timeline;
using varnel::engine::applySignalTexts;
using varnel::engine::DeriveOutcome;
using varnel::engine::EngineState;
using varnel::engine::fillBuffer;
using varnel::engine::FillSettings;
using varnel::engine::kMaxFillBytes;
using varnel::engine::kTwoPi;
using varnel::engine::outputBufferFrames;
using varnel::engine::outputFillBytes;
using varnel::engine::SignalTexts;
using varnel::engine::startTone;
using varnel::engine::WaveForm;
using varnel::script::GeneratorFieldStore;
using varnel::script::GeneratorScriptCursor;
using varnel::script::ScriptCommand;
using varnel::script::TextLineReader;

namespace {

std::string word(ScriptCommand command)
{
    // An empty word stands for a command the script format does not know. It is replaced by
    // "invalid" so that such a row still has a command between its line number and its times.
    const std::string_view text = varnel::script::scriptCommandWord(command);
    return text.empty() ? "invalid" : std::string(text);
}

// One row in a line of text, so that a table of expected rows reads like the listing:
// "3 sweep 5.000+10.000~9.845 100.000>1010.596 log -20dB 4/s 50%" (start, duration, and
// what is heard where it differs, "h" and the held part where there is one), a note
// after '!', and "STOP" when the run ends at the row.
std::string describe(const TimelineRow& row)
{
    // snprintf cuts off whatever does not fit here, so only short pieces go through this buffer.
    // The note, whose length can depend on the script, is appended as a string further down.
    char text[256];
    // The temporary string from word() lives until this call returns, so its c_str() stays valid
    // while the text is formatted.
    std::snprintf(text, sizeof text, "%d %s %.3f+%.3f", row.line, word(row.command).c_str(),
                  row.start, row.duration);
    std::string line = text;
    // The comparison is exact, so even a difference that vanishes in three decimals prints a "~"
    // part. Delays are heard for just their duration and print none.
    if (row.heard != row.duration) {
        std::snprintf(text, sizeof text, "~%.3f", row.heard);
        line += text;
    }
    if (row.held > 0) {
        std::snprintf(text, sizeof text, "h%.3f", row.held);
        line += text;
    }
    // Only freqStart is tested before both values are read, so the two must be set together. A
    // steady tone prints its frequency twice and gets no sweep word.
    if (row.freqStart) {
        std::snprintf(text, sizeof text, " %.3f>%.3f", *row.freqStart, *row.freqEnd);
        line += text;
        line += row.sweep == TimelineSweep::Logarithmic ? " log"
                : row.sweep == TimelineSweep::Linear    ? " linear"
                                                        : "";
    }
    // Presence decides, not the value: 0 dB is a real level and has to show. Level 100 in a script
    // reads 0dB, level 80 reads -20dB.
    if (row.levelDb)
        line += " " + std::to_string(*row.levelDb) + "dB";
    // A continuous tone prints neither pulses nor duty, even if its line gives a duty, as in "tone
    // abc 1 -3 50 100".
    if (row.pulsesPerSecond > 0) {
        std::snprintf(text, sizeof text, " %d/s %g%%", row.pulsesPerSecond, row.dutyPercent);
        line += text;
    }
    // The note and the stop mark are separate because a row can report an error and still play on,
    // like the level "50.5" in the table.
    if (!row.note.empty())
        line += " !" + row.note;
    if (row.endsWithError)
        line += " STOP";
    return line;
}

Timeline timelineOf(const std::string& script, const TimelineOutput& output = {})
{
    GeneratorScriptCursor cursor{TextLineReader(script)};
    return scriptTimeline(cursor, output);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bandwidth is half the sample rate: "22050" means 44100 samples per second, "11025" means
// 22050. The default buffer of 16384 bytes holds 8192 samples of 16 bits.
TimelineOutput output(std::string bandwidth, std::int32_t bits = 16, std::int32_t buffer = 16384)
{
    return {std::move(bandwidth), bits, buffer};
}

#ifdef _WIN32
// Holds the " !" and " STOP" marks that describe writes, so it can be appended directly to the
// expected text of a refused row. The message differs by platform, hence the two variants.
constexpr const char* kRefused = " !Soundcard Error! The system message returned by Windows was: \n"
                                 "There must be at least one filled buffer STOP";
#else
constexpr const char* kRefused = " !Soundcard Error! The system message returned by the system "
                                 "was: \nThere must be at least one filled buffer STOP";
#endif

// The rows are written as describe prints them. The total is given as samples divided by the
// sample rate, plus the seconds of the delays, because three decimals would be too coarse for its
// comparison.
struct TimelineCase {
    const char* name;
    std::string script;
    TimelineOutput output;
    std::vector<std::string> rows;
    double total;
};

} // namespace

// A table case shows its name instead of its bytes.
template <typename Case>
requires requires(const Case& c)
{
    // Keeps this overload away from types without a name that converts to a string, such as
    // StartCase.
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class TimelineTable : public testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTable, StepsAsTheRunner)
{
    const auto& c = GetParam();
    const Timeline timeline = timelineOf(c.script, c.output);
    std::vector<std::string> rows;
    bool error = false;
    // The error flag is worked out again from the notes, so a row that reports an error but plays
    // on must set hasError too.
    for (const TimelineRow& row : timeline.rows) {
        rows.push_back(describe(row));
        error = error || !row.note.empty();
    }
    EXPECT_EQ(rows, c.rows);
    // One sample at 44100 per second lasts about 0.00002 s, which the three decimals of the rows
    // can hide. This tolerance still catches a count that is off by one sample.
    EXPECT_NEAR(timeline.total, c.total, 1e-9);
    EXPECT_EQ(timeline.hasError, error);
}

// Starts add up what was heard, not the durations. Five seconds at 44100 samples per second are
// 220500 samples; 26 whole fills of 8192 fit, so 212992 samples or 4.830 s are heard and the
// remainder is not. One second at 22050 has just two whole fills, yet four buffers are expected:
// 32768 samples or 1.486 s, of which the 0.486 s beyond the duration are the held part.
INSTANTIATE_TEST_SUITE_P(
    Table, TimelineTable,
    testing::Values(
        // The log sweep's 32-bit factor takes it past 1000 Hz over 441000 samples.
        TimelineCase{"WorkedExample",
                     readFile(VARNEL_TEST_DATA "/worked_example.vns"),
                     output("22050"),
                     {"2 tone 0.000+5.000~4.830 440.000>440.000 0dB",
                      "3 sweep 4.830+10.000~9.845 100.000>1010.596 log -20dB 4/s 50%",
                      "4 delay 14.675+3.000", "5 pause 17.675+0.000",
                      "6 tone 17.675+2.000~1.858 1000.000>1000.000 -40dB", "7 end 19.533+0.000"},
                     (212992.0 + 434176 + 81920) / 44100 + 3},
        TimelineCase{"FieldsKeptBetweenLines",
                     "tone 1000 3 0 50 80 \r\ntone 440\r\nsweep 100 200 2 0 50 70 0 \r\n"
                     "sweep 300 400\r\nend\r\n",
                     output("11025"),
                     {"1 tone 0.000+3.000~2.972 1000.000>1000.000 -20dB",
                      "2 tone 2.972+3.000~2.972 440.000>440.000 -20dB",
                      "3 sweep 5.944+2.000~1.858 100.000>200.000 linear -30dB",
                      "4 sweep 7.802+2.000~1.858 300.000>400.000 linear -30dB",
                      "5 end 9.660+0.000"},
                     212992.0 / 22050},
        // The total counts one pass; the lines after the repeat are never read.
        TimelineCase{"PauseAndRepeat",
                     "rem two words\r\ntone 440 1 0 0 100 \r\npause \r\ndelay 2\r\nrepeat \r\n"
                     "beep\r\n",
                     output("11025"),
                     {"2 tone 0.000+1.000~1.486h0.486 440.000>440.000 0dB", "3 pause 1.486+0.000",
                      "4 delay 1.486+2.000", "5 repeat 3.486+0.000"},
                     32768.0 / 22050 + 2},
        TimelineCase{"InvalidCommandEndsTheRun",
                     "tone 440 1 0 0 100 \r\nTone 440 1 0 0 100 \r\nend\r\n",
                     output("11025"),
                     {"1 tone 0.000+1.000~1.486h0.486 440.000>440.000 0dB",
                      "2 invalid 1.486+0.000 !An invalid script command was found in line 2 STOP"},
                     32768.0 / 22050},
        TimelineCase{"MissingEndIsInvalid",
                     "tone 440 1 0 0 100",
                     output("11025"),
                     {"1 tone 0.000+1.000~1.486h0.486 440.000>440.000 0dB",
                      "2 invalid 1.486+0.000 !An invalid script command was found in line 2 STOP"},
                     32768.0 / 22050},
        TimelineCase{"EmptyFile",
                     "",
                     output("11025"),
                     {"1 invalid 0.000+0.000 !An invalid script command was found in line 1 STOP"},
                     0},
        // At least one round of 100 ms; hexadecimal seconds; a text that is no whole
        // number fails after its first round.
        TimelineCase{"DelayTexts",
                     "delay 0\r\ndelay -5\r\ndelay $A\r\ndelay +2\r\ndelay abc\r\nend\r\n",
                     output("11025"),
                     {"1 delay 0.000+0.100", "2 delay 0.100+0.100", "3 delay 0.200+10.000",
                      "4 delay 10.200+2.000",
                      "5 delay 12.200+0.100 !'abc' is not a valid integer value STOP"},
                     12.3},
        TimelineCase{"DelayWithoutSeconds",
                     "delay\r\nend\r\n",
                     output("11025"),
                     {"1 delay 0.000+0.100 !'' is not a valid integer value STOP"},
                     0.1},
        // The level field reports "50.5" and keeps the level; the same text again is no
        // change and reports nothing; texts beyond the range are limited.
        TimelineCase{"LevelNotWholePlaysOn",
                     "tone 440 1 0 0 80 \r\ntone 440 1 0 0 50.5 \r\ntone 440 1 0 0 50.5 \r\n"
                     "tone 440 1 0 0 150 \r\ntone 440 1 0 0 -3 \r\ntone 440 1 0 0 abc \r\nend\r\n",
                     output("11025"),
                     {"1 tone 0.000+1.000~1.486h0.486 440.000>440.000 -20dB",
                      "2 tone 1.486+1.000~1.486h0.486 440.000>440.000 -20dB !'50.5' is not a valid "
                      "integer value",
                      "3 tone 2.972+1.000~1.486h0.486 440.000>440.000 -20dB",
                      "4 tone 4.458+1.000~1.486h0.486 440.000>440.000 0dB",
                      "5 tone 5.944+1.000~1.486h0.486 440.000>440.000 -100dB",
                      "6 tone 7.430+1.000~1.486h0.486 440.000>440.000 0dB", "7 end 8.916+0.000"},
                     6 * 32768.0 / 22050},
        // A duration of 0 gives no samples, and one second at 22050 samples per second
        // in 8 bits fits into the first fill of 32768 bytes: the output refuses both.
        TimelineCase{"DurationZeroRefused",
                     "tone 440 2 0 0 100 \r\ntone 440 0 0 0 100 \r\nend\r\n",
                     output("11025"),
                     {"1 tone 0.000+2.000~1.858 440.000>440.000 0dB",
                      std::string("2 tone 1.858+0.000 440.000>440.000 0dB") + kRefused},
                     40960.0 / 22050},
        TimelineCase{"ShortToneRefusedAtEightBits",
                     "tone 440 2 0 0 100 \r\ntone 440 1 0 0 100 \r\nend\r\n",
                     output("11025", 8, 32768),
                     {"1 tone 0.000+2.000~5.944h3.944 440.000>440.000 0dB",
                      std::string("2 tone 5.944+0.000 440.000>440.000 0dB") + kRefused},
                     131072.0 / 22050},
        // Every ',' and '.' is a decimal mark; a text that is no number becomes the
        // field's default; a negative pulse count is continuous; the duty is read
        // leniently.
        TimelineCase{"FrequencyAndPulseTexts",
                     "tone 1,5 1 0 0 100 \r\ntone abc 1 -3 50 100 \r\ntone 440 1 4 12.5% 100 \r\n"
                     "sweep 1.000,5 x 1 0 0 100 1 \r\nend\r\n",
                     output("11025"),
                     {"1 tone 0.000+1.000~1.486h0.486 1.500>1.500 0dB",
                      "2 tone 1.486+1.000~1.486h0.486 1000.000>1000.000 0dB",
                      "3 tone 2.972+1.000~1.486h0.486 440.000>440.000 0dB 4/s 125%",
                      "4 sweep 4.458+1.000~1.486h0.486 100.000>9993.859 log 0dB",
                      "5 end 5.944+0.000"},
                     4 * 32768.0 / 22050},
        // Out of range (at or above half the sample rate, in any of the three fields on
        // either page): the generator refuses the start with its message, and the run
        // ends there.
        TimelineCase{"OutOfRangeRefused",
                     "sweep 100 1000 1 0 0 100 0 \r\ntone 11024 3 0 0 100 \r\n"
                     "tone 11025 3 0 0 100 \r\nend\r\n",
                     output("11025"),
                     {"1 sweep 0.000+1.000~1.486h0.486 100.000>1000.000 linear 0dB",
                      "2 tone 1.486+3.000~2.972 11024.000>11024.000 0dB",
                      "3 tone 4.458+0.000 !The frequency (11025 Hz) must be above 0 and below "
                      "11025 Hz, half the sample rate. STOP"},
                     98304.0 / 22050}),
    [](const auto& test) { return std::string(test.param.name); });

// The frequency of a sweep's last sample is the engine's own: a fill of the tone's
// samples up to the last one gives the same increment (8-bit fills skip the oscillator
// while the pulse gate is closed).
struct SweepCase {
    const char* name;
    // Has no line end: the timeline side adds one and an end line, while the engine side reads
    // this line alone.
    std::string line;
    TimelineOutput output;
};

class TimelineSweepEnd : public testing::TestWithParam<SweepCase> {};

TEST_P(TimelineSweepEnd, IsTheEngines)
{
    const auto& c = GetParam();
    const Timeline timeline = timelineOf(c.line + "\r\nend\r\n", c.output);
    // One row for the sweep and one for the end. A refused sweep would leave a single row, so the
    // test stops here before it reads the frequencies.
    ASSERT_EQ(timeline.rows.size(), 2u);

    GeneratorScriptCursor cursor{TextLineReader(c.line)};
    const GeneratorFieldStore fields = cursor.nextLine().fields;
    SignalTexts texts;
    texts.bandwidth = c.output.bandwidth;
    // The first word after the command is field 2. In "sweep 100 1000 10 4 50 80 1" the duration
    // 10 is field 4 and the final 1 is field 8; field 7, the level 80, is not part of these texts.
    texts.initialFrequency = fields.field(2);
    texts.finalFrequency = fields.field(3);
    texts.duration = fields.field(4);
    texts.pulses = fields.field(5);
    texts.dutyCycle = fields.field(6);
    texts.logarithmic = fields.field(8) == "1";
    EngineState state;
    // The sample rate and the tone's length used below come from this step, so it has to succeed
    // before the tone is started.
    ASSERT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    const FillSettings settings{false, WaveForm::Sine, true, c.output.quantization};
    const std::int32_t width = c.output.quantization == 16 ? 2 : 1;
    // The increment is the phase step in radians per sample; divided by a full turn and multiplied
    // by the sample rate it gives hertz.
    const auto hertz = [&state](double increment) {
        return static_cast<double>(increment / kTwoPi * state.SampleRate);
    };

    startTone(state);
    // Must be read before the fill, which moves the increment along the sweep.
    EXPECT_NEAR(*timeline.rows[0].freqStart, hertz(state.PhaseIncrement), 1e-9);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.SamplesPerTone * width));
    // Stopping one sample short leaves the increment at the value for the last sample. For 10 s at
    // 44100 samples per second that is 440999 samples, or 881998 bytes at 16 bits.
    fillBuffer(state, buffer.data(), (state.SamplesPerTone - 1) * width, settings);
    // The 8-bit cases therefore compare only the start frequency.
    if (c.output.quantization == 16) {
        EXPECT_NEAR(*timeline.rows[0].freqEnd, hertz(state.PhaseIncrement), 1e-6);
    }
}

// Covers both sweep laws, upwards and downwards, at several sample rates. "5512.5" shows that the
// bandwidth need not be whole: it gives 11025 samples per second.
INSTANTIATE_TEST_SUITE_P(
    Table, TimelineSweepEnd,
    testing::Values(
        SweepCase{"WorkedExampleLog", "sweep 100 1000 10 4 50 80 1", output("22050")},
        SweepCase{"LogUp", "sweep 100 10000 3 0 0 100 1", output("22050")},
        SweepCase{"LogDown", "sweep 5000 20 7 0 0 100 1", output("11025")},
        SweepCase{"LinearUp", "sweep 100 10000 3 0 0 100 0", output("22050")},
        SweepCase{"LinearDown", "sweep 9000 50 2 0 0 100 0", output("48000")},
        SweepCase{"LogPulsedEightBits", "sweep 100 3000 3 7 30 100 1", output("11025", 8)},
        SweepCase{"LinearPulsedEightBits", "sweep 3000 100 2 3 12.5 100 0", output("5512.5", 8)}),
    [](const auto& test) { return std::string(test.param.name); });

// Whether a tone starts is the output's rule: its first fill, of the output's fill
// size, must leave data to play.
struct StartCase {
    // Kept as text because it goes unchanged into both the script line and the engine's duration
    // field, "-2" included.
    const char* duration;
    TimelineOutput output;
};

class TimelineStart : public testing::TestWithParam<StartCase> {};

TEST_P(TimelineStart, RefusedExactlyWhenTheFirstFillEndsTheTone)
{
    const auto& c = GetParam();
    const Timeline timeline =
        timelineOf(std::string("tone 440 ") + c.duration + " 0 0 100\r\nend\r\n", c.output);
    SignalTexts texts;
    texts.bandwidth = c.output.bandwidth;
    // The script line is a tone, so the engine has to use the single frequency instead of the two
    // ends of a sweep.
    texts.sweep = false;
    texts.frequency = "440";
    texts.duration = c.duration;
    EngineState state;
    ASSERT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    startTone(state);
    const std::int32_t width = c.output.quantization == 16 ? 2 : 1;
    // Applies the output's own limits, so the case with a buffer of 100 is tried with a fill of
    // 512 bytes.
    const std::int32_t bytes = outputFillBytes(c.output.bufferSize, width);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
    // fillBuffer returns true while the tone has data left after the fill.
    const bool starts =
        fillBuffer(state, buffer.data(), bytes,
                   FillSettings{false, WaveForm::Sine, false, c.output.quantization});
    EXPECT_EQ(timeline.rows[0].endsWithError, !starts);
    // A refusal ends the run at the tone, so the row for the end line exists only if the tone
    // starts.
    EXPECT_EQ(timeline.rows.size(), starts ? 2u : 1u);
}

// The sizes lie around the length of the tone. One second at 22050 samples per second is 22050
// bytes in 8 bits, tried with fills of 22050 and 22049, and 44100 bytes in 16 bits, tried with
// 44100 and 44098. With a fill of 64536 bytes, 2 s (44100 bytes) fit entirely and 3 s (66150) do
// not.
INSTANTIATE_TEST_SUITE_P(Table, TimelineStart,
                         testing::Values(StartCase{"0", output("22050")},
                                         StartCase{"-2", output("22050")},
                                         StartCase{"1", output("22050", 16, 4096)},
                                         StartCase{"1", output("11025", 8, 22050)},
                                         StartCase{"1", output("11025", 8, 22049)},
                                         StartCase{"1", output("11025", 16, 44100)},
                                         StartCase{"1", output("11025", 16, 44098)},
                                         StartCase{"2", output("11025", 8, 64536)},
                                         StartCase{"3", output("11025", 8, 64536)},
                                         StartCase{"1", output("11025", 8, 100)}));

TEST(OutputFillBytes, WholeFramesWithinTheLimits)
{
    EXPECT_EQ(outputFillBytes(16384, 2), 16384);
    EXPECT_EQ(outputFillBytes(64536, 2), 64536);
    // An odd size is rounded down to whole 2-byte frames.
    EXPECT_EQ(outputFillBytes(4097, 2), 4096);
    // Sizes below the minimum of 512 bytes, negative ones included, are raised to it.
    EXPECT_EQ(outputFillBytes(100, 2), 512);
    EXPECT_EQ(outputFillBytes(-5, 1), 512);
    EXPECT_EQ(outputFillBytes(513, 3), 513);
    // 512 is no multiple of 3, so the minimum goes up to the next whole frame, 171 * 3 = 513;
    // rounding down would fall below it.
    EXPECT_EQ(outputFillBytes(100, 3), 513);
    EXPECT_EQ(outputFillBytes(1 << 30, 2), kMaxFillBytes);
}

// A buffer of the output settings lasts as long in stereo as in mono, and twice as long at
// 8 bits as at 16.
TEST(OutputFillBytes, BufferFramesOfTheOutputSettings)
{
    EXPECT_EQ(outputBufferFrames(16384, 16, 1), 8192);
    EXPECT_EQ(outputBufferFrames(16384, 16, 2), 8192);
    EXPECT_EQ(outputBufferFrames(16384, 8, 1), 16384);
    EXPECT_EQ(outputBufferFrames(16384, 8, 2), 16384);
    // 4097 bytes hold 2048 whole 16-bit samples, and the second channel does not halve that count.
    EXPECT_EQ(outputBufferFrames(4097, 16, 2), 2048);
    // Here the minimum takes over: 512 bytes at 4 bytes per stereo frame are 128 frames.
    EXPECT_EQ(outputBufferFrames(100, 16, 2), 128);
}
