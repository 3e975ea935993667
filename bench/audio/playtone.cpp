// Plays a looped tone from the generator's engine through TAudioOut and the real
// PortAudio backend for a while, then reports the CPU time the whole process used
// (engine, output, PortAudio and sound-server client threads together) and the part of
// it spent in the engine's fills, both from the start (opening the device included) and
// in the steady state after a warm-up. Also lists the output devices PortAudio sees, and
// shows what a start reports when it fails.
//
//   varnel_playtone [--seconds 30] [--bandwidth 48000] [--bits 16]
//                   [--wave sine|square|triangular] [--frequency 1000]
//                   [--buffers 4] [--buffer-size 8192] [--device -1] [--list]
//                   [--warm-up 2]
#include "generator/audio/taudioout.h"
#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

using varnel::audio::makePortAudioBackend;
using varnel::audio::TAudioOut;
using varnel::engine::applySignalTexts;
using varnel::engine::DeriveOutcome;
using varnel::engine::EngineState;
using varnel::engine::fillBuffer;
using varnel::engine::FillSettings;
using varnel::engine::SignalTexts;
using varnel::engine::startTone;
using varnel::engine::WaveForm;
using varnel::engine::waveFormName;
using varnel::engine::waveFormOfItem;

// Sets up the engine state and the output from the options, lets the event loop run while the
// output asks for buffers, and works out the figures from clock readings taken around it. The exit
// status is 2 for a wave form or signal values that can't be used, and 1 when the start fails or
// an error message is left at the end.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption seconds("seconds", "How long to play.", "s", "30");
    const QCommandLineOption bandwidth("bandwidth", "Half the sample rate, in Hz.", "hz", "48000");
    const QCommandLineOption bits("bits", "8 or 16.", "bits", "16");
    const QCommandLineOption wave("wave", "sine, square or triangular.", "wave", "sine");
    const QCommandLineOption frequency("frequency", "Tone frequency in Hz.", "hz", "1000");
    const QCommandLineOption buffers("buffers", "Number of buffers.", "n", "4");
    const QCommandLineOption bufferSize("buffer-size", "Bytes per buffer.", "bytes", "8192");
    const QCommandLineOption device("device", "Output device, -1 the default.", "k", "-1");
    const QCommandLineOption warmUp(
        "warm-up", "Seconds after the start left out of the steady-state figure.", "s", "2");
    const QCommandLineOption list("list", "List the output devices and play nothing.");
    const QCommandLineOption silence(
        "silence", "Fill with silence instead of the engine (output cost alone).");
    parser.addOptions({seconds, bandwidth, bits, wave, frequency, buffers, bufferSize, device,
                       warmUp, list, silence});
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // known options only.
    parser.process(app);

    TAudioOut out(makePortAudioBackend());
    const QStringList names = out.OutputDeviceNames();
    std::printf("output devices (%lld):\n", static_cast<long long>(names.size()));
    for (int i = 0; i < names.size(); ++i)
        std::printf("  %d: %s\n", i, qPrintable(names[i]));
    // The device list is printed on every run; --list only stops the program after it.
    if (parser.isSet(list))
        return 0;

    // The list keeps the order of kWaveForms, so the position of a name in it serves as the item
    // number. The search is case-sensitive: "sine" is found, "Sine" gives -1.
    QStringList waves;
    for (const WaveForm waveForm : varnel::engine::kWaveForms) {
        const std::string_view name = waveFormName(waveForm);
        // The length is passed along because a string_view need not end in a null character.
        waves << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())).toLower();
    }
    const std::optional<WaveForm> waveForm =
        waveFormOfItem(static_cast<std::int32_t>(waves.indexOf(parser.value(wave))));
    if (!waveForm) {
        std::fprintf(stderr, "unknown wave form\n");
        return 2;
    }
    EngineState state;
    SignalTexts texts;
    texts.sweep = false;
    texts.frequency = parser.value(frequency).toStdString();
    texts.bandwidth = parser.value(bandwidth).toStdString();
    texts.duration = "10";
    // Any outcome but Derived stops here, before a tone is started from the state.
    if (applySignalTexts(state, texts) != DeriveOutcome::Derived) {
        std::fprintf(stderr, "frequency out of range\n");
        return 2;
    }
    startTone(state);
    FillSettings settings;
    // With loop on, the tone does not end after the 10 seconds set above; the timer further down
    // decides how long it plays.
    settings.loop = true;
    settings.waveForm = waveForm;

    out.setStereo(false);
    // The rate comes from the engine's state, so this has to follow applySignalTexts: a bandwidth
    // of 48000 gives 96000 samples/s for both the engine and the output.
    out.setFrameRate(state.SampleRate);
    out.setQuantization(parser.value(bits).toInt());
    out.setNumBuffers(parser.value(buffers).toInt());
    // With the default options a buffer of 8192 bytes holds 4096 mono 16-bit samples, about 43 ms
    // at 96000 samples/s, so four of them hold about 171 ms.
    out.setBufferSize(parser.value(bufferSize).toInt());
    out.setWaveDevice(parser.value(device).toInt());

    std::chrono::steady_clock::duration fillTime{};
    const bool engine = !parser.isSet(silence);
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        const auto begin = std::chrono::steady_clock::now();
        // Read from the output at each fill, so that the samples are written in the format the
        // output reports, not in the one the option asked for.
        settings.quantization = out.Quantization();
        bool more = true;
        // Silence is 0 in signed 16-bit samples but the midpoint, 128, in unsigned 8-bit ones. In
        // this mode `more` stays true, so the fill never asks for an end.
        if (engine)
            more = fillBuffer(state, buffer, size, settings);
        else
            std::memset(buffer, settings.quantization == 16 ? 0 : 128, std::size_t(size));
        // With --silence this sums the time of the memset, and the "engine fills" figures then
        // show that cost.
        fillTime += std::chrono::steady_clock::now() - begin;
        return more;
    };
    // The only place that ends the event loop: app.exec() below returns once the output has
    // reported its stop.
    out.OnStop = [&] { app.quit(); };

    // On POSIX systems std::clock adds up the CPU time of all the process's threads, so the
    // percentage can exceed 100 when several are busy. Both clocks are read after the devices were
    // listed, which keeps that cost out.
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    if (!out.Start()) {
        std::printf("start failed: %s\n", qPrintable(out.ErrorMessage()));
        return 1;
    }
    // The first moments carry one-off costs (the sound-server plugin is loaded and
    // connects, its threads start); the steady figure is what playing goes on costing.
    bool steadyStarted = false;
    std::clock_t steadyCpuStart = 0;
    std::chrono::steady_clock::time_point steadyWallStart;
    std::chrono::steady_clock::duration steadyFillStart{};
    // Takes a snapshot of all three running totals at one moment, to be subtracted at the end.
    // With the defaults it fires after 2 s and leaves about 28 s of steady playing. If playing
    // ends before the warm-up does, it never runs and steadyStarted stays false.
    QTimer::singleShot(static_cast<int>(parser.value(warmUp).toDouble() * 1000), Qt::PreciseTimer,
                       &out, [&] {
                           steadyStarted = true;
                           steadyCpuStart = std::clock();
                           steadyWallStart = std::chrono::steady_clock::now();
                           steadyFillStart = fillTime;
                       });
    // The text may hold fractions: "0.5" becomes 500 ms. Text that is not a number becomes 0 and
    // asks for the stop as soon as the loop runs.
    QTimer::singleShot(static_cast<int>(parser.value(seconds).toDouble() * 1000), Qt::PreciseTimer,
                       &out, [&] { out.StopAtOnce(); });
    app.exec();

    // Read before anything is printed, so that the report is not part of the measurement.
    const std::clock_t cpuEnd = std::clock();
    const auto wallEnd = std::chrono::steady_clock::now();
    const double cpu = double(cpuEnd - cpuStart) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
    const double fills = std::chrono::duration<double>(fillTime).count();
    // These three mean something only if the snapshot was taken; otherwise they are reckoned from
    // zero values, and the check before the steady-state line keeps them out of the report.
    const double steadyCpu = double(cpuEnd - steadyCpuStart) / CLOCKS_PER_SEC;
    const double steadyWall = std::chrono::duration<double>(wallEnd - steadyWallStart).count();
    const double steadyFills = std::chrono::duration<double>(fillTime - steadyFillStart).count();
    std::printf("played %.1f s of a %d samples/s %d-bit %s, %d buffers of %d bytes\n", wall,
                state.SampleRate, out.Quantization(),
                engine ? qPrintable(parser.value(wave)) : "silence", out.NumBuffers(),
                out.BufferSize());
    // The percentages are shares of the measured time, not of the requested one: 0.6 s of CPU over
    // 30 s is 2 %.
    std::printf("process CPU %.3f s = %.2f %% of one core; engine fills %.3f s = %.2f %%\n", cpu,
                100 * cpu / wall, fills, 100 * fills / wall);
    if (steadyStarted && steadyWall > 0)
        std::printf("steady state (last %.1f s): process CPU %.3f s = %.2f %% of one core; "
                    "engine fills %.3f s = %.2f %%\n",
                    steadyWall, steadyCpu, 100 * steadyCpu / steadyWall, steadyFills,
                    100 * steadyFills / steadyWall);
    std::printf("underruns %d%s%s\n", out.Underruns(), out.ErrorMessage().isEmpty() ? "" : ", ",
                qPrintable(out.ErrorMessage()));
    // An error that came up during playing also makes the run fail, though the start succeeded and
    // the figures were printed.
    return out.ErrorMessage().isEmpty() ? 0 : 1;
}
