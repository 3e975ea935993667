// Varnel_Render: writes one tone or sweep, or a whole tone script, to a sound file: the
// engine's exact samples, or with --as-played what the generator's output plays. Prints
// nothing on success; one line on standard error and a non-zero exit on failure,
// leaving no partial file (a script's file keeps the lines before a fault). An
// interrupt (SIGINT, SIGTERM, SIGHUP) removes the unfinished file and ends the program
// by that signal, silently.

#include "render/render.h"
#include "render/scriptrender.h"
#include "render/soundfile.h"
#include "scriptformat/conversion.h"
#include "tools/render/timelineprint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varnel::render {

namespace {

// main prints this text as it stands for --help. The bandwidths, buffer sizes, buffer counts, bit
// widths and wave names in it are written out by hand, while parseOptions checks against the
// engine's lists, so a change to those lists has to be repeated here.
constexpr std::string_view kUsage =
    R"(Usage: Varnel_Render -o OUT.wav [options]
  or:  Varnel_Render -o OUT.wav [output options] SCRIPT.vns
  or:  Varnel_Render --timeline [--csv] [output options] SCRIPT.vns

Renders one tone or sweep of the Varnel Generator's engine to a sound file, mono
unless --channels says otherwise: one start of the tone with Loop off, exactly
duration x sample rate samples (the engine's exact samples).
The format follows the name: .flac, .aiff (or .aif), WAV otherwise.

With a tone script, renders the script as the generator's runner steps through
it: its tone and sweep lines one after another, its delays as silence; pause and
rem lines are skipped, and an end or repeat line ends the rendering. A line the
generator would not play to the end of the script (an invalid line, a missing
end, a delay that is no whole number, a frequency outside the band, a tone its
output would refuse to start) ends the file there, with the message on standard
error and exit status 1; the file holds the lines before it. The output options
are --bandwidth, --bits, --wave, --offset, --ramp, --channels and the buffer
options below.

With --as-played, each tone is written as the generator's output plays it: in
whole buffers, so a tone is cut at the last buffer before its end, or followed by
its last sample held to the end of the first buffers; delays last as long as the
generator waits (at least 0.1 s). The restarts of the output between lines, a
silence of about 0.05 to 0.3 s depending on the sound server, are not rendered.

An interrupt removes the unfinished file. While standard error is a terminal, a
long rendering shows its progress there.

With --timeline, renders nothing and prints what the generator's script runner
does at each line: start, duration, the length heard as the output plays it and
the held sample in it, frequencies as the engine plays them, level and pulses,
the runner's messages, the total heard (one pass of a repeat) with an allowance
for the restarts of the output, and the settings it assumed. The exit status is
1 when the runner would report an error. --csv prints the same as CSV. Its
output settings default to the generator's own: bandwidth 11025, 16 bits, 4
buffers of 16384 bytes. A script has no wave form of its own: its lines play the
one selected in the generator's window, which --wave stands for here; with a
noise the rows name it in place of the frequencies.

Options (values are read as the generator's fields read them; a frequency that is
not a number becomes the field's default):
  -o FILE              output file (required)
  --freq TEXT          constant frequency in Hz (default 1000)
  --sweep INIT FINAL   sweep from INIT to FINAL Hz instead of a constant tone
  --linear             linear sweep (logarithmic otherwise)
  --duration TEXT      duration in whole seconds, at least 1 (default 3)
  --level TEXT         level 0 to 100 in 1 dB steps; 100 is full scale (default 100)
  --pulses TEXT        pulses per second; 0 is a continuous tone (default 0)
  --duty TEXT          sounding part of each pulse in percent (default 50)
  --bandwidth TEXT     5512.5, 11025, 22050, 24000 or 48000 Hz; the sample rate is
                       twice the bandwidth (default 22050; 11025 with --timeline)
  --bits 8|16          sample width (default 16)
  --wave sine|square|triangular|white|pink|brown
                       wave form (default sine); white, pink and brown are
                       noises, which have no frequency: --freq and --sweep
                       then only count for the range check
  --seed N             the noise's seed, a whole number from 0 to
                       18446744073709551615: the same seed gives the same
                       noise (default 1, as the generator's export writes)
  --offset             shift the signal into the positive half of the range
  --ramp MS            soft start and stop: each tone rises and falls over MS
                       milliseconds (raised cosine); 0 starts and stops at once
                       (default 0)
  --channels mono|both|left|right|inverted
                       mono writes one channel (default); the others write two:
                       the tone on both, on the left or the right only (silence
                       on the other), or on both with the right one inverted
  --buffer-size BYTES  the generator's buffer size: 4096, 8192, 16384, 32768 or
                       64536 (default 16384)
  --buffers N          the generator's number of buffers: 2, 3 or 4 (default 4)
  --exact-length       the generator's Tools > Exact Tone Length: its output plays
                       each tone's samples exactly, and a tone shorter than one
                       buffer plays
  --as-played          write each tone as the generator's output plays it (above)
  --timeline           print the script's timeline instead of rendering it
  --csv                with --timeline: print it as CSV
  -h, --help           show this help
  --version            show the version
)";

// The position of a name is the numeric value of its engine::OutputChannels: parseOptions casts
// the index found here, so "right" at index 3 becomes the channel value 3. The order must
// therefore follow that enumeration.
constexpr std::array<std::string_view, engine::kOutputChannelsItems> kChannelNames = {
    "mono", "both", "left", "right", "inverted"};

// Longer ramps than this are no soft start but a fade, which a sweep does better.
constexpr std::int32_t kMaxRampMs = 1000;

// Besides bad options, render and OutputSink throw this for a tone that cannot be written. It
// derives from std::runtime_error, so main has to catch it ahead of std::exception to give it exit
// status 2 instead of 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What parseOptions hands to render, renderScriptFile or printTimeline. With a script, the tone's
// frequency, duration, level and pulse texts go unused and `tone` serves for the output settings
// alone.
struct Options {
    std::string output;
    std::string script;
    ToneTexts tone;
    bool help = false;
    bool version = false;
    bool timeline = false;
    bool csv = false;
    // The bandwidth text alone cannot tell a given value from the preset one, and printTimeline
    // needs the difference because the timeline has another default.
    bool bandwidthGiven = false;
    OutputBuffers buffers;
    bool asPlayed = false;
};

// The items of `list` for a message, each as `name` gives it: "2, 3 or 4", or with
// `last` ", " "2, 3, 4".
template <typename List, typename Name>
std::string choices(const List& list, Name name, std::string_view last = " or ")
{
    const std::size_t count = std::size(list);
    std::string text;
    std::size_t i = 0;
    for (const auto& item : list) {
        // For three items the separators are "", ", " and `last`, which gives "2, 3 or 4". The
        // test for the first item comes first, so a list of one gets no separator.
        text += i == 0 ? "" : i + 1 == count ? last : ", ";
        text += name(item);
        ++i;
    }
    return text;
}

// The whole numbers of `list`, for a message: "2, 3 or 4".
template <std::size_t N>
std::string choices(const std::int32_t (&list)[N])
{
    // The lambda picks one overload of std::to_string, which cannot be deduced as a template
    // argument by its bare name.
    return choices(list, [](std::int32_t value) { return std::to_string(value); });
}

// A wave form as --wave names it: the first word of its name in the generator's list,
// in lower case ("sine", "white").
std::string waveOptionName(engine::WaveForm waveForm)
{
    // A name without a space is taken whole, since find then gives npos and substr stops at the
    // end of the text.
    const std::string_view listName = engine::waveFormName(waveForm);
    std::string name(listName.substr(0, listName.find(' ')));
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// `text` as one of the whole numbers of `list`; a UsageError naming `option` otherwise.
template <std::size_t N>
std::int32_t listValue(const std::string& text, const std::int32_t (&list)[N],
                       const std::string& option)
{
    std::int32_t value = 0;
    try {
        value = script::strToInt(text);
    } catch (const script::ConversionError&) {
        // Marks a failed conversion with a value that is in none of the lists, so that both kinds
        // of bad input end in the same message below.
        value = -1;
    }
    // Being in the list is not enough: the text must also be the plain spelling of the number.
    // "016" is refused even if it converts to 16, because std::to_string gives "16".
    if (std::find(std::begin(list), std::end(list), value) == std::end(list) ||
        text != std::to_string(value))
        throw UsageError(option + " must be " + choices(list));
    return value;
}

// Zero until a signal arrives, then its number. OutputSink reads it before passing bytes on, the
// two rendering functions read it before they commit, and main passes it to endBySignal. The type
// is one that a signal handler may write to.
volatile std::sig_atomic_t g_signal = 0;

// Stores the number and does nothing else, because stream output, memory allocation and exceptions
// are not allowed in a signal handler. The cleaning up is left to ordinary code that looks at
// g_signal.
extern "C" void noteSignal(int signal)
{
    g_signal = signal;
}

// The rendering stops at its next write after one of these signals. A signal that was
// ignored when the program started stays ignored (a shell's background job, nohup).
#ifdef SIGHUP
constexpr std::array kInterrupts = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr std::array kInterrupts = {SIGINT, SIGTERM};
#endif

// std::signal tells the former handling of a signal only by replacing it, so the handler is
// installed first and SIG_IGN put back where it was found.
void catchInterrupts()
{
    for (const int signal : kInterrupts) {
        if (std::signal(signal, noteSignal) == SIG_IGN)
            std::signal(signal, SIG_IGN);
    }
}

// Ends the program by the signal that interrupted it, so that the caller sees the
// conventional status (130 for SIGINT in a shell).
[[noreturn]] void endBySignal(int signal)
{
    // With the default action back in place the raised signal ends the process; with noteSignal
    // still installed it would merely be noted again. _Exit is reached only if raise returns, and
    // gives the matching status: 128 + 2 = 130 for SIGINT.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// Thrown to unwind the stack, so that the progress line is cleared and the writer destroyed
// without a commit before main ends the program. It derives from std::exception, hence main's
// handler for it has to stand before the general one.
class Interrupted : public std::exception {};

// Keeps the carriage returns and blanks of the progress line out of a log when standard error is
// redirected.
bool stderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::string clockText(std::int64_t seconds)
{
    char text[32];
    // 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "1:02:05". The casts
    // match %lld, since std::int64_t is plain long on some platforms.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Between the rendering and the file: stops at an interrupt, checks that the samples
// stay within what the file format can hold, and shows the progress on a terminal
// about once a second.
class OutputSink : public SampleSink {
public:
    // `sink` is kept by reference and must outlive this object; both callers declare the writer
    // first. `maxBytes` counts the bytes passed to write, and `tooLong` is the message thrown once
    // they exceed it.
    OutputSink(SampleSink& sink, std::int64_t maxBytes, std::string tooLong)
        : m_sink(sink), m_maxBytes(maxBytes), m_tooLong(std::move(tooLong))
    {}

    // Shows the progress towards `totalBytes` (only where stderr is a terminal).
    void showProgress(std::int64_t totalBytes)
    {
        m_totalBytes = totalBytes;
        m_started = std::chrono::steady_clock::now();
        // Counting from the start holds back the first progress line for a second, so a quick
        // rendering shows none.
        m_shown = m_started;
    }

    // The steps are ordered so that an interrupt or an excess of bytes is met before the chunk
    // reaches the underlying sink. For a script this is where the size limit is enforced, as its
    // length is not compared with the limit beforehand.
    void write(const std::uint8_t* bytes, std::size_t size) override
    {
        if (g_signal != 0)
            throw Interrupted();
        m_written += static_cast<std::int64_t>(size);
        if (m_written > m_maxBytes)
            throw UsageError(m_tooLong);
        m_sink.write(bytes, size);
        // The total stays 0 when showProgress was not called, and is also 0 for a script counted
        // as empty. Skipping the update then avoids a division by zero as well.
        if (m_totalBytes > 0)
            updateProgress();
    }

    // Clears the progress line, so that whatever follows starts on a clean line.
    void endProgress()
    {
        // Sixty blanks cover the text of updateProgress, which takes about 42 characters at 100 %.
        // The flag makes a second call harmless: a script's error report calls this too, and the
        // line may appear again afterwards.
        if (m_lineShown)
            std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
        m_lineShown = false;
    }

private:
    void updateProgress()
    {
        const auto now = std::chrono::steady_clock::now();
        // write calls this for each chunk, so the early return keeps the terminal output down to
        // about one line per second.
        if (now - m_shown < std::chrono::seconds(1))
            return;
        m_shown = now;
        const double done = static_cast<double>(m_written) / static_cast<double>(m_totalBytes);
        const double elapsed = std::chrono::duration<double>(now - m_started).count();
        // Assumes that the rest goes as fast as the part done: a quarter written after 10 s leaves
        // 10 * 0.75 / 0.25 = 30 s. The lower bound of 1e-9 keeps the divisor above zero.
        const auto left = static_cast<std::int64_t>(elapsed * (1 - done) / std::max(done, 1e-9));
        std::cerr << "\rVarnel_Render: " << static_cast<int>(std::min(done, 1.0) * 100)
                  << "% written, " << clockText(left) << " left " << std::flush;
        m_lineShown = true;
    }

    SampleSink& m_sink;
    std::int64_t m_maxBytes;
    std::string m_tooLong;
    // Bytes accepted so far over the whole file, not per tone; a script's lines all add to it.
    std::int64_t m_written = 0;
    std::int64_t m_totalBytes = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_shown;
    bool m_lineShown = false;
};

// Clears the progress line however the rendering ends.
class ProgressLine {
public:
    explicit ProgressLine(OutputSink& sink) : m_sink(sink) {}
    // Runs on a normal return and during unwinding alike, so main's error message starts on a
    // clean line. The guard is declared after the sink and thus destroyed before it, while the
    // reference is still valid.
    ~ProgressLine() { m_sink.endProgress(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    OutputSink& m_sink;
};

// Default stream formatting drops trailing zeros and keeps six significant digits: half of 11025
// prints as 5512.5, half of 22050 as 11025.
std::string formatReal(long double value)
{
    std::ostringstream text;
    text << static_cast<double>(value);
    return text.str();
}

// Works in two stages: the loop collects the values and checks each by itself, then the
// combinations are checked, so the order of the options does not matter. A value option given
// twice keeps its last value, while a second script is an error.
Options parseOptions(int argc, char** argv)
{
    Options options;
    options.tone.signal.sweep = false;
    // Left empty when the option is absent, so that the two can be found to conflict and the
    // default frequency is filled in after the loop.
    std::optional<std::string> freq;
    std::optional<std::pair<std::string, std::string>> sweep;
    bool linear = false;
    std::string toneOption; // the first option that describes the tone itself

    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Takes the next argument and advances `i`, so the loop does not see it as an option. It
        // is taken whatever it looks like: a value beginning with '-' is accepted here and left to
        // the option's own check.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError("option " + std::string(option) + " needs a value");
            return argv[++i];
        };
        // These describe the tone, which a script's lines do themselves. The first one met is
        // remembered so that the message can name it; the check waits until after the loop because
        // the script may come later on the command line.
        static constexpr std::array<std::string_view, 7> kToneOptions = {
            "--freq", "--sweep", "--linear", "--duration", "--level", "--pulses", "--duty"};
        if (toneOption.empty() &&
            std::find(kToneOptions.begin(), kToneOptions.end(), option) != kToneOptions.end())
            toneOption = option;
        if (option == "-h" || option == "--help") {
            options.help = true;
        } else if (option == "--version") {
            // An empty argument or one starting with '-' is no script and goes on through the
            // option names, ending as an unknown option if none fits.
            options.version = true;
        } else if (!option.empty() && option.front() != '-') {
            if (!options.script.empty())
                throw UsageError("more than one script given");
            options.script = option;
        } else if (option == "-o") {
            options.output = value();
        } else if (option == "--freq") {
            freq = value();
        } else if (option == "--sweep") {
            // The first value is fetched in a statement of its own because the order in which
            // function arguments are evaluated is unspecified: two value() calls inside emplace
            // could swap INIT and FINAL.
            const std::string initial = value();
            sweep.emplace(initial, value());
        } else if (option == "--linear") {
            linear = true;
        } else if (option == "--duration") {
            options.tone.signal.duration = value();
        } else if (option == "--level") {
            options.tone.level = value();
        } else if (option == "--pulses") {
            options.tone.signal.pulses = value();
        } else if (option == "--duty") {
            options.tone.signal.dutyCycle = value();
        } else if (option == "--bandwidth") {
            const std::string bandwidth = value();
            // Compared as text, not as a number, so "22050.0" is refused although it means a
            // listed bandwidth. The text itself is what the tone keeps.
            if (std::find(std::begin(engine::kBandwidthTexts), std::end(engine::kBandwidthTexts),
                          bandwidth) == std::end(engine::kBandwidthTexts))
                throw UsageError("--bandwidth must be one of " +
                                 choices(
                                     engine::kBandwidthTexts,
                                     [](std::string_view text) { return std::string(text); },
                                     ", "));
            options.tone.signal.bandwidth = bandwidth;
            options.bandwidthGiven = true;
        } else if (option == "--buffer-size") {
            options.buffers.bufferSize = listValue(value(), engine::kBufferSizes, "--buffer-size");
        } else if (option == "--buffers") {
            options.buffers.numBuffers = listValue(value(), engine::kBufferCounts, "--buffers");
        } else if (option == "--exact-length") {
            options.buffers.exactLength = true;
        } else if (option == "--as-played") {
            options.asPlayed = true;
        } else if (option == "--bits") {
            options.tone.quantization = listValue(value(), engine::kResolutions, "--bits");
        } else if (option == "--wave") {
            const std::string wave = value();
            // Each wave form is compared by the name waveOptionName makes for it, so the accepted
            // words and those in the error message come from the same list.
            const auto found = std::find_if(
                engine::kWaveForms.begin(), engine::kWaveForms.end(),
                [&](engine::WaveForm waveForm) { return waveOptionName(waveForm) == wave; });
            if (found == engine::kWaveForms.end())
                throw UsageError("--wave must be " + choices(engine::kWaveForms, waveOptionName));
            options.tone.waveForm = *found;
        } else if (option == "--seed") {
            const std::string seed = value();
            std::size_t end = 0;
            std::uint64_t number = 0;
            try {
                // std::stoull throws invalid_argument or out_of_range, both logic errors, for no
                // digits or a value beyond 64 bits. It stops at the first character that does not
                // belong to the number and leaves that position in `end`.
                number = std::stoull(seed, &end, 10);
            } catch (const std::logic_error&) {
                end = 0;
            }
            // The first character must be a digit because stoull would skip leading blanks and
            // accept a sign, turning "-1" into 18446744073709551615. For "12x" `end` is 2 while
            // the size is 3, which refuses trailing characters.
            if (seed.empty() || !std::isdigit(static_cast<unsigned char>(seed.front())) ||
                end != seed.size())
                throw UsageError("--seed must be a whole number from 0 to 18446744073709551615");
            options.tone.noiseSeed = number;
        } else if (option == "--ramp") {
            const std::string ramp = value();
            // Stays -1 when the conversion throws, so the range check below refuses text that is
            // no number along with negative and too large ones.
            std::int32_t ms = -1;
            try {
                ms = script::strToInt(ramp);
            } catch (const script::ConversionError&) {
            }
            if (ms < 0 || ms > kMaxRampMs)
                throw UsageError("--ramp must be a whole number of milliseconds from 0 to " +
                                 std::to_string(kMaxRampMs));
            options.tone.rampMs = ms;
        } else if (option == "--channels") {
            const std::string channels = value();
            const auto found = std::find(kChannelNames.begin(), kChannelNames.end(), channels);
            if (found == kChannelNames.end())
                throw UsageError("--channels must be mono, both, left, right or inverted");
            options.tone.channels =
                static_cast<engine::OutputChannels>(found - kChannelNames.begin());
        } else if (option == "--timeline") {
            options.timeline = true;
        } else if (option == "--csv") {
            options.csv = true;
        } else if (option == "--offset") {
            options.tone.signal.positiveOffset = true;
        } else {
            throw UsageError("unknown option '" + std::string(option) + "' (see --help)");
        }
    }
    // Leaves before the combination checks, so --help works without an output file. The loop has
    // run to its end by then, so an unknown option is still an error.
    if (options.help || options.version)
        return options;
    if (options.csv && !options.timeline)
        throw UsageError("--csv needs --timeline");
    if (options.asPlayed && options.timeline)
        throw UsageError("--as-played renders; --timeline shows what is heard anyway");
    if (options.timeline && options.script.empty())
        throw UsageError("--timeline needs a script");
    // The timeline goes to standard output, so it is the one mode that needs no file name.
    if (options.output.empty() && !options.timeline)
        throw UsageError("no output file given (-o OUT.wav)");
    if (!options.script.empty() && !toneOption.empty())
        throw UsageError(toneOption + " cannot be used with a script, which gives the tones");
    if (freq && sweep)
        throw UsageError("--freq and --sweep exclude each other");

    // The window checks all three frequency fields on either page. Here the fields the
    // tone does not use take a frequency it does use, so only given values are checked.
    engine::SignalTexts& signal = options.tone.signal;
    if (sweep) {
        signal.sweep = true;
        // Logarithmic unless --linear was given, in whatever order the two options came.
        signal.logarithmic = !linear;
        signal.initialFrequency = engine::validFrequencyText(sweep->first, engine::kDefaultFInit);
        signal.finalFrequency = engine::validFrequencyText(sweep->second, engine::kDefaultFFinal);
        signal.frequency = signal.initialFrequency;
    } else {
        signal.frequency = engine::validFrequencyText(
            freq.value_or(std::string(engine::kDefaultFEdit)), engine::kDefaultFEdit);
        signal.initialFrequency = signal.frequency;
        signal.finalFrequency = signal.frequency;
    }
    return options;
}

// Makes every check it can before the writer exists, so a refused tone does not get as far as the
// output file. `options` is not const because prepareTone writes a corrected level text back into
// it.
void render(Options& options)
{
    engine::EngineState state;
    if (prepareTone(state, options.tone) == engine::DeriveOutcome::FrequencyOutOfRange) {
        throw UsageError("frequency out of range: it must be above 0 and below " +
                         formatReal(static_cast<long double>(state.SampleRate) / 2) +
                         " Hz (half the sample rate)");
    }
    if (state.SamplesPerTone <= 0)
        throw UsageError("the duration gives no samples: nothing to write");
    std::int64_t frames = state.SamplesPerTone;
    // As played, a tone may be cut or lengthened by whole buffers, so the size check and the
    // progress must use the frames heard rather than the samples of the tone.
    if (options.asPlayed) {
        const engine::PlayedTone played = engine::playTone(
            state.SamplesPerTone, outputBufferFrames(options.tone, options.buffers),
            options.buffers.numBuffers, options.buffers.exactLength);
        if (played.refused)
            throw UsageError("the generator's output would refuse to start this tone (There "
                             "must be at least one filled buffer)");
        frames = played.heardFrames;
    }
    const SoundFileFormat format = soundFileFormatFor(options.output);
    const std::int32_t channels = engine::channelCount(options.tone.channels);
    if (frames > maxFramesFor(format, options.tone.quantization, channels))
        throw UsageError("the tone is too long for this file format; write a .flac file");
    // Bytes per frame, 4 for 16 bits on two channels. A mono tone of 3 s at 44100 Hz and 16 bits
    // makes 132300 * 2 = 264600 bytes, the total given to showProgress.
    const std::int64_t width = (options.tone.quantization == 16 ? 2 : 1) * channels;
    // Writer, sink and progress guard are destroyed in reverse order, so the line is cleared first
    // and the references stay valid until then.
    SoundFileWriter writer(options.output, state.SampleRate, options.tone.quantization, channels);
    OutputSink sink(writer, maxBytesFor(format),
                    "the tone is too long for this file format; write a .flac file");
    const ProgressLine progress(sink);
    if (stderrIsTerminal())
        sink.showProgress(frames * width);
    if (options.asPlayed)
        renderTonePlayed(state, options.tone, options.buffers, sink);
    else
        renderTone(state, options.tone, sink);
    // A signal after the last write has no further write to notice it. Without this check the file
    // would be committed although the user interrupted the program.
    if (g_signal != 0)
        throw Interrupted();
    // Reached only when nothing was thrown; on any other way out the writer is destroyed
    // uncommitted.
    writer.commit();
}

// Renders the script; returns the exit status: 1 when the script showed an error, be it
// one the generator plays on from or one that ends the run there (an invalid line, a
// missing end, a delay that is no whole number, a line the generator refuses to start;
// the file then holds what came before), 0 otherwise.
int renderScriptFile(const Options& options)
{
    ScriptOutput output;
    // The output settings are copied over, but none of the texts that describe a tone, since those
    // come from the script's lines.
    output.bandwidth = options.tone.signal.bandwidth;
    output.waveForm = options.tone.waveForm;
    output.quantization = options.tone.quantization;
    output.positiveOffset = options.tone.signal.positiveOffset;
    output.rampMs = options.tone.rampMs;
    output.channels = options.tone.channels;
    output.noiseSeed = options.tone.noiseSeed;
    output.buffers = options.buffers;
    output.asPlayed = options.asPlayed;
    const SoundFileFormat format = soundFileFormatFor(options.output);
    const std::int32_t channels = engine::channelCount(output.channels);
    const std::int64_t width = (output.quantization == 16 ? 2 : 1) * channels;
    // Opened before the writer, so that a failure to open the script ends the run with no output
    // file begun.
    script::GeneratorScriptCursor cursor = script::GeneratorScriptCursor::openFile(options.script);
    SoundFileWriter writer(options.output, engine::deriveSampleRate(output.bandwidth),
                           output.quantization, channels);
    OutputSink sink(writer, maxBytesFor(format),
                    "the script is too long for this file format; write a .flac file");
    const ProgressLine progress(sink);
    // A total is needed just for the progress display, so the extra pass over the script is made
    // only for a terminal. It takes a cursor of its own because counting moves the cursor through
    // the lines.
    if (stderrIsTerminal()) {
        script::GeneratorScriptCursor counter =
            script::GeneratorScriptCursor::openFile(options.script);
        sink.showProgress(scriptSampleCount(counter, output) * width);
    }
    int status = 0;
    // Called by renderScript for an error the script plays on from, and by the handlers below for
    // one that ends it. Either way the status becomes 1 and stays so, while the file is still
    // committed.
    const auto report = [&](int lineNumber, const std::string& message) {
        sink.endProgress();
        std::cerr << "Varnel_Render: " << options.script << ": line " << lineNumber << ": "
                  << message << '\n';
        status = 1;
    };
    // The first three handlers return to the normal path, so the lines rendered so far are kept. A
    // refused start carries its own line number; for the others the cursor still stands at the
    // faulty line. Interrupted is not caught here and goes on to main.
    try {
        renderScript(cursor, output, sink, report);
    } catch (const OutputRefusedError& error) {
        report(error.lineNumber(), error.what());
    } catch (const ScriptCommandError& error) {
        report(cursor.lineNumber(), error.what());
    } catch (const script::ConversionError& error) {
        report(cursor.lineNumber(), error.what());
    } catch (const script::LineTooLongError& error) {
        // Thrown on from the handler and so skipping the commit: unlike the errors above, this one
        // keeps no partial file.
        throw std::runtime_error(options.script + ": " + error.what());
    }
    if (g_signal != 0)
        throw Interrupted();
    writer.commit();
    return status;
}

// Returns 1 when the timeline holds an error, though it is printed in full either way. Nothing is
// rendered, so neither a writer nor an OutputSink is involved.
int printTimeline(const Options& options)
{
    script::GeneratorScriptCursor cursor = script::GeneratorScriptCursor::openFile(options.script);
    // The generator's own defaults, unless told otherwise.
    timeline::TimelineOutput output;
    // The tone's preset bandwidth is meant for rendering; copying it unasked would replace the
    // timeline's own default.
    if (options.bandwidthGiven)
        output.bandwidth = options.tone.signal.bandwidth;
    output.quantization = options.tone.quantization;
    output.bufferSize = options.buffers.bufferSize;
    output.numBuffers = options.buffers.numBuffers;
    output.exactLength = options.buffers.exactLength;
    output.waveForm = options.tone.waveForm;
    const timeline::Timeline timeline = timeline::scriptTimeline(cursor, output);
    std::cout << (options.csv ? timelineCsv(timeline) : timelineTable(timeline, output));
    return timeline.hasError ? 1 : 0;
}

} // namespace

} // namespace varnel::render

using varnel::render::catchInterrupts;
using varnel::render::endBySignal;
using varnel::render::g_signal;
using varnel::render::Interrupted;
using varnel::render::kUsage;
using varnel::render::Options;
using varnel::render::parseOptions;
using varnel::render::printTimeline;
using varnel::render::render;
using varnel::render::renderScriptFile;
using varnel::render::UsageError;

// Turns every outcome into an exit status: 2 for a UsageError, 1 for other errors and for a script
// with a fault, 0 otherwise. An interrupt ends in endBySignal instead.
int main(int argc, char** argv)
{
    // Comes first so that a signal during the parsing of the options is already noted and stops
    // the rendering at its first write.
    catchInterrupts();
    try {
        Options options = parseOptions(argc, argv);
        if (options.help) {
            std::cout << kUsage;
            return 0;
        }
        if (options.version) {
            std::cout << "Varnel_Render (Varnel Generator) " << VARNEL_VERSION << '\n';
            return 0;
        }
        // Tested before the script, because a timeline has a script too and would otherwise be
        // rendered.
        if (options.timeline)
            return printTimeline(options);
        if (options.script.empty()) {
            render(options);
            return 0;
        }
        return renderScriptFile(options);
    } catch (const Interrupted&) {
        // The writer has removed its unfinished file on the way out.
        endBySignal(g_signal);
    } catch (const UsageError& error) {
        std::cerr << "Varnel_Render: " << error.what() << '\n';
        return 2;
    } catch (const varnel::script::FileError& error) {
        std::cerr << "Varnel_Render: " << varnel::script::fileErrorMessage(error) << '\n';
        return 1;
    } catch (const std::exception& error) {
        // The last resort, behind the more specific handlers: all the types above that need their
        // own status or wording must be listed before it.
        std::cerr << "Varnel_Render: " << error.what() << '\n';
        return 1;
    }
}
