// The AudioBackend for real devices, over PortAudio. The only file that knows PortAudio.
//
// Threads: the members run on the UI thread. PortAudio calls streamCallback() on its
// own real-time thread, and streamFinished() on that thread too (or inside a stop
// call); both only forward to the source, which neither blocks nor allocates. A
// stream's stop and close run on a closer thread of their own: a device that stopped
// answering (a frozen sound server) can block them for a minute, or for ever when
// PortAudio's thread spins on a lost device, and a stop must not take the window with
// it. The UI thread waits for the closer a little, so that the next start finds the
// device free, and otherwise leaves the stream to it.
#include "generator/audio/alsadefault.h"
#include "generator/audio/audiobackend.h"
#include "generator/audio/audiolog.h"
#include "generator/audio/librarychatter.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#if defined(VARNEL_PORTAUDIO_PRINT_HOOK)
#include <pthread.h>
// PortAudio's debug-print hook, exported by its static library only (pa_debugprint.h
// is not installed).
extern "C" {
using PaUtilLogCallback = void (*)(const char* log);
void PaUtil_SetDebugPrintFunction(PaUtilLogCallback callback);
}
#endif

namespace varnel::audio {

namespace {

// PortAudio's calls that change its list of open streams (open, close, start-up and
// end) must not overlap; a closer thread may close while the UI thread opens.
std::timed_mutex& portAudioLock()
{
    static std::timed_mutex lock;
    return lock;
}

#if defined(VARNEL_PORTAUDIO_PRINT_HOOK)
void printPortAudioLine(const char* text);
#endif

// Pa_Initialize and Pa_Terminate, once per backend. PortAudio counts nested sessions.
// Shared with the closers of its streams: PortAudio ends after its last stream.
class PortAudioSession {
public:
    PortAudioSession()
    {
        silenceAlsaMessages();
#if defined(VARNEL_PORTAUDIO_PRINT_HOOK)
        PaUtil_SetDebugPrintFunction(&printPortAudioLine);
#endif
        const std::lock_guard lock(portAudioLock());
        const StderrSilencer quiet;
        m_result = Pa_Initialize();
    }
    ~PortAudioSession()
    {
        if (m_result != paNoError)
            return;
        const std::lock_guard lock(portAudioLock());
        const StderrSilencer quiet;
        Pa_Terminate();
    }
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;

    PaError result() const
    {
        return m_result;
    }

private:
    PaError m_result = paNotInitialized;
};

// What PortAudio's callbacks of one stream reach. Held by the backend while the stream
// is its own, and by the stream's closer until PortAudio has let go of it; a stream
// whose closer never returns keeps it for good.
struct StreamLink {
    AudioStreamSource* source = nullptr;
    // The bytes of one frame as the device takes it; the source's 8-bit samples are
    // widened to two bytes each (see sampleFormat()).
    std::size_t frameBytes = 2;
    std::size_t channels = 1;
    bool widen = false;
    // Set when the backend lets go of the stream; the callbacks then leave the source
    // alone. `inside` counts the callbacks running, so that detach() can wait for the
    // one that may be using the source right now.
    std::atomic<bool> detached{false};
    std::atomic<int> inside{0};
    // The stream ended without being asked to.
    std::atomic<bool> failed{false};
    // Error lines that PortAudio's thread of this stream printed since it last called
    // back (that thread only).
    int errorLines = 0;
    // The device's clock for heardFrames(), written by each callback: the frames the
    // device has taken before it, and the stream time at which the first frame of the
    // stream reaches the listener, by that callback's DAC time (0 where the host gives
    // none). One time rather than a pair of count and time, so that the reader needs no
    // lock to see a consistent value.
    double frameRate = 44100;
    std::atomic<std::uint64_t> framesTaken{0};
    std::atomic<double> firstFrameTime{0.0};

    // After return the source is not called again. Takes no longer than one callback.
    void detach()
    {
        detached.store(true);
        while (inside.load() != 0)
            std::this_thread::yield();
    }
};

#if defined(VARNEL_PORTAUDIO_PRINT_HOOK)
// The stream whose callback last ran on this thread: on PortAudio's stream threads, the
// stream that the thread serves.
thread_local StreamLink* t_streamLink = nullptr;

// PortAudio's ALSA thread can spin on a device that has gone (PipeWire's ALSA plugin
// after the server died), printing the same failure hundreds of thousands of times a
// second without ever calling back, and nothing in PortAudio stops it: an abort only
// asks the thread to end and waits. Its error prints are the one place where such a
// thread shows up, so they end it. This many lines with no callback between them mean
// the stream is lost for good; a stream that still plays calls back between errors.
constexpr int kSpinningLines = 100;

void printPortAudioLine(const char* text)
{
    printLibraryLine(text);
    StreamLink* link = t_streamLink;
    if (!link)
        return;
    link->inside.fetch_add(1);
    const bool detached = link->detached.load();
    if (!detached && ++link->errorLines == kSpinningLines) {
        link->failed.store(true);
        link->source->streamFailed();
    }
    link->inside.fetch_sub(1);
    // Our stop is waiting for this thread, which will not end by itself. Ending it as a
    // cancellation would (PortAudio's clean-up handlers run) lets the stop finish.
    if (detached)
        pthread_exit(nullptr);
}
#endif

// Whether a closer has finished.
struct CloserState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

// PortAudio's text for `error`, with the host API's own text where it gives one.
std::string describe(PaError error)
{
    std::string text = Pa_GetErrorText(error);
    if (error == paUnanticipatedHostError) {
        const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
        if (host && host->errorText && *host->errorText) {
            const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(host->hostApiType);
            const PaHostApiInfo* apiInfo = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
            text += " (";
            if (apiInfo && apiInfo->name)
                text += std::string(apiInfo->name) + ": ";
            text += std::string(host->errorText) + ")";
        }
    }
    return text;
}

// 8-bit samples leave us widened to 16 bits: the same values, exactly. Zero is not
// silence in unsigned 8-bit but the most negative value, and a sound server that fills
// a stream gone dry with zero bytes (PipeWire's pulse server does, on a loaded machine
// at a stream's start) would play a full-scale step, far louder than the tone. In 16
// bits any silence filled in by anybody is silence.
PaSampleFormat sampleFormat(const AudioFormat& format)
{
    switch (format.bytesPerSample()) {
    case 1:
    case 2:
        return paInt16;
    default:
        return paInt24;
    }
}

// Widens `samples` unsigned 8-bit samples, rendered into the second half of `buffer`,
// to signed 16-bit ones filling all of it. Forward order is safe in place: sample i is
// read before the write of sample i reaches it, and no write reaches a later one.
void widenEightBit(std::uint8_t* buffer, std::size_t samples)
{
    const std::uint8_t* narrow = buffer + samples;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto wide = static_cast<std::int16_t>((narrow[i] - 128) * 256);
        std::memcpy(buffer + 2 * i, &wide, sizeof wide);
    }
}

int streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* link);
void streamFinished(void* link);

class PortAudioBackend final : public AudioBackend {
public:
    ~PortAudioBackend() override { close(true); }

    std::vector<std::string> outputDeviceNames() const override
    {
        std::vector<std::string> names;
        for (const PaDeviceIndex index : outputDevices()) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
            names.push_back(info && info->name
                                ? std::string(info->name)
                                : "Device " + std::to_string(index) + " (unreadable)");
        }
        return names;
    }

    bool open(int device, const AudioFormat& format, AudioStreamSource& source) override
    {
        close(true);
        if (m_session->result() != paNoError)
            return fail(describe(m_session->result()));

        PaDeviceIndex index = paNoDevice;
        if (device < 0) {
            index = defaultOutputDevice();
            if (index == paNoDevice)
                return fail(std::string(Pa_GetErrorText(paDeviceUnavailable)) +
                            " (no default output device)");
        } else {
            const auto devices = outputDevices();
            if (static_cast<std::size_t>(device) >= devices.size())
                return fail(Pa_GetErrorText(paInvalidDevice));
            index = devices[static_cast<std::size_t>(device)];
        }
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info)
            return fail(Pa_GetErrorText(paInvalidDevice));

        PaStreamParameters parameters{};
        parameters.device = index;
        parameters.channelCount = format.channels;
        parameters.sampleFormat = sampleFormat(format);
        // The device holds about one queued buffer, in two periods: each period wakes
        // the device's threads (and, over ALSA into a sound server, a chain of pipe and
        // poll wake-ups), so periods as long as the queue allows keep the output cheap,
        // while the listener hears at most one buffer more delay than the queue's own.
        const double bufferSeconds = static_cast<double>(format.bufferFrames) / format.frameRate;
        const double deviceLatency = std::clamp(bufferSeconds, kLeastLatency, kMostLatency);
        const unsigned long framesPerPeriod =
            format.bufferFrames == 0
                ? paFramesPerBufferUnspecified
                : static_cast<unsigned long>(std::lround(deviceLatency / 2 * format.frameRate));
        parameters.suggestedLatency = std::max(info->defaultLowOutputLatency, deviceLatency);
        auto link = std::make_shared<StreamLink>();
        link->source = &source;
        link->widen = format.bytesPerSample() == 1;
        link->channels = static_cast<std::size_t>(format.channels);
        link->frameBytes = static_cast<std::size_t>(format.bytesPerFrame()) * (link->widen ? 2 : 1);
        link->frameRate = format.frameRate;
        PaStream* stream = nullptr;
        PaError error = paNoError;
        {
            std::unique_lock lock(portAudioLock(), std::defer_lock);
            if (!lock.try_lock_for(kCloseWait))
                return fail(std::string(Pa_GetErrorText(paDeviceUnavailable)) +
                            " (the last stream of the output device is still closing)");
            restartLibraryLines();
            // Opening probes the device; a failure is reported below, not printed.
            const StderrSilencer quiet;
            error = Pa_OpenStream(&stream, nullptr, &parameters, format.frameRate, framesPerPeriod,
                                  paClipOff | paDitherOff, &streamCallback, link.get());
            if (error == paNoError)
                Pa_SetStreamFinishedCallback(stream, &streamFinished);
        }
        if (error != paNoError)
            return fail(describe(error) + " (output device \"" + info->name + "\")");

        m_stream = stream;
        m_link = std::move(link);
        const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream);
        const double latency = streamInfo ? streamInfo->outputLatency : 0.0;
        m_latencyFrames =
            static_cast<std::size_t>(std::ceil((latency + kLatencyMargin) * format.frameRate));
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        qCDebug(lcAudio).nospace()
            << "opened \"" << info->name << "\" ("
            << (api && api->name ? api->name : "unknown host API") << "): " << format.frameRate
            << " Hz, " << format.bitsPerSample << " bit, " << format.channels << " channel(s)";
        qCDebug(lcAudio).nospace()
            << "latency: asked " << parameters.suggestedLatency << " s in periods of "
            << framesPerPeriod << " frames (0: the device's choice), the stream reports " << latency
            << " s";
        m_reportedLatencyFrames =
            static_cast<std::uint64_t>(std::lround(latency * format.frameRate));
        return true;
    }

    bool start() override
    {
        const PaError error = Pa_StartStream(m_stream);
        if (error != paNoError)
            return fail(describe(error));
        return true;
    }

    std::size_t latencyFrames() const override { return m_latencyFrames; }

    // The callback's DAC time against the stream's clock now. Over ALSA into a sound
    // server the DAC time includes what the server still holds, which the latency
    // PortAudio reports at open leaves out; and it stays exact between callbacks, which
    // over long periods lie up to 50 ms apart. Hosts without DAC times fall back to the
    // frames taken less the reported latency.
    std::uint64_t heardFrames() const override
    {
        if (!m_stream || !m_link)
            return 0;
        const std::uint64_t taken = m_link->framesTaken.load(std::memory_order_acquire);
        const double firstFrameTime = m_link->firstFrameTime.load(std::memory_order_relaxed);
        const double now = firstFrameTime > 0 ? Pa_GetStreamTime(m_stream) : 0.0;
        if (now <= 0)
            return taken > m_reportedLatencyFrames ? taken - m_reportedLatencyFrames : 0;
        const double heard = std::floor((now - firstFrameTime) * m_link->frameRate);
        if (heard <= 0)
            return 0;
        return std::min(taken, static_cast<std::uint64_t>(heard));
    }

    void close(bool atOnce) override
    {
        if (!m_stream)
            return;
        // Our own stop also ends in streamFinished(); only an end we did not ask for is
        // a failure, and the source is not called after this.
        m_link->detach();
        auto state = std::make_shared<CloserState>();
        std::thread([stream = m_stream, atOnce, link = m_link, session = m_session, state] {
            if (atOnce)
                Pa_AbortStream(stream);
            else
                Pa_StopStream(stream);
            {
                const std::lock_guard lock(portAudioLock());
                Pa_CloseStream(stream);
            }
            restartLibraryLines();
            const std::lock_guard lock(state->mutex);
            state->finished = true;
            state->done.notify_all();
        }).detach();
        std::unique_lock lock(state->mutex);
        if (!state->done.wait_for(lock, kCloseWait, [&state] { return state->finished; }))
            qCWarning(lcAudio) << "the device did not let go of the stream within"
                               << kCloseWait.count() << "ms; its closer goes on alone";
        m_stream = nullptr;
        m_link.reset();
    }

    std::string errorText() const override
    {
        if (m_link && m_link->failed.load())
            return std::string(Pa_GetErrorText(paDeviceUnavailable)) +
                   " (the output device stopped while playing)";
        return m_error;
    }

private:
    // PortAudio's low latency over ALSA into a sound server (about 9 ms) drops out
    // whenever the machine is busy; 25 ms held in our measurements and still keeps the
    // delay well below that of the buffer queue in front of it.
    static constexpr double kLeastLatency = 0.025;
    // Long buffers would otherwise make the device add a delay the listener notices on
    // top of the queue's; beyond 100 ms the wake-ups cost next to nothing anyway.
    static constexpr double kMostLatency = 0.1;
    // PortAudio's reported latency leaves out what the sound server still buffers
    // behind the device; without this much extra silence the end of a tone is cut.
    static constexpr double kLatencyMargin = 0.05;
    // How long a stop waits for the device to let go of the stream (it takes a few
    // milliseconds when the device answers) before it leaves the stream to its closer.
    static constexpr std::chrono::milliseconds kCloseWait{250};

    // The system's default output: what ALSA's default is, with one exception. Where
    // that is PipeWire's own ALSA plugin while a PulseAudio-compatible server answers
    // (PortAudio lists ALSA's "pulse" device only when its probe reached a server), the
    // pulse device is taken: the plugin's stream thread spins when the server dies and
    // its streams start more slowly, while through pipewire-pulse the output behaves
    // as on PulseAudio. Any other default (a sound card, a null device, the user's own
    // chain) is the user's choice and is opened as it is. See the README.
    static PaDeviceIndex defaultOutputDevice()
    {
        const PaDeviceIndex fallback = Pa_GetDefaultOutputDevice();
        const PaDeviceInfo* chosen = fallback != paNoDevice ? Pa_GetDeviceInfo(fallback) : nullptr;
        const PaHostApiIndex alsa = Pa_HostApiTypeIdToHostApiIndex(paALSA);
        if (!chosen || alsa < 0 || chosen->hostApi != alsa || !chosen->name ||
            std::strcmp(chosen->name, "default") != 0)
            return fallback;
        const std::string type = alsaDefaultPcmType();
        qCDebug(lcAudio).nospace() << "ALSA's \"default\" is of type \"" << type.c_str() << "\"";
        if (type != "pipewire")
            return fallback;
        const PaDeviceIndex count = Pa_GetDeviceCount();
        for (PaDeviceIndex index = 0; index < count; ++index) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
            if (info && info->hostApi == alsa && info->maxOutputChannels > 0 && info->name &&
                std::strcmp(info->name, "pulse") == 0) {
                qCDebug(lcAudio) << "default output: ALSA's \"pulse\" instead of its \"default\"";
                return index;
            }
        }
        return fallback;
    }

    std::vector<PaDeviceIndex> outputDevices() const
    {
        std::vector<PaDeviceIndex> devices;
        const PaDeviceIndex count = m_session->result() == paNoError ? Pa_GetDeviceCount() : 0;
        for (PaDeviceIndex index = 0; index < count; ++index) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
            if (!info || info->maxOutputChannels > 0)
                devices.push_back(index);
        }
        return devices;
    }

    bool fail(std::string text)
    {
        m_error = std::move(text);
        return false;
    }

    std::shared_ptr<PortAudioSession> m_session = std::make_shared<PortAudioSession>();
    PaStream* m_stream = nullptr;
    std::shared_ptr<StreamLink> m_link;
    std::size_t m_latencyFrames = 0;
    std::uint64_t m_reportedLatencyFrames = 0;
    std::string m_error;
};

// The real-time entry points: plain functions that only forward, while the stream is
// the backend's own. A detached stream plays silence until its closer has stopped it.
int streamCallback(const void*, void* output, unsigned long frames,
                   const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags, void* data)
{
    auto* link = static_cast<StreamLink*>(data);
    const std::uint64_t taken = link->framesTaken.load(std::memory_order_relaxed);
    if (timeInfo && timeInfo->outputBufferDacTime > 0)
        link->firstFrameTime.store(timeInfo->outputBufferDacTime -
                                       static_cast<double>(taken) / link->frameRate,
                                   std::memory_order_relaxed);
    link->framesTaken.store(taken + frames, std::memory_order_release);
#if defined(VARNEL_PORTAUDIO_PRINT_HOOK)
    t_streamLink = link;
    link->errorLines = 0;
#endif
    link->inside.fetch_add(1);
    const bool detached = link->detached.load();
    auto* bytes = static_cast<std::uint8_t*>(output);
    if (detached) {
        std::memset(bytes, 0, frames * link->frameBytes);
    } else if (link->widen) {
        const std::size_t samples = frames * link->channels;
        link->source->render(bytes + samples, frames);
        widenEightBit(bytes, samples);
    } else {
        link->source->render(bytes, frames);
    }
    link->inside.fetch_sub(1);
    return detached ? paAbort : paContinue;
}

void streamFinished(void* data)
{
    auto* link = static_cast<StreamLink*>(data);
    link->inside.fetch_add(1);
    if (!link->detached.load()) {
        link->failed.store(true);
        link->source->streamFailed();
    }
    link->inside.fetch_sub(1);
}

} // namespace

std::unique_ptr<AudioBackend> makePortAudioBackend()
{
    return std::make_unique<PortAudioBackend>();
}

} // namespace varnel::audio
