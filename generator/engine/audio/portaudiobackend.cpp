// The AudioBackend for real devices, over PortAudio. The only file that knows PortAudio.
//
// Threads: the members run on the UI thread. PortAudio calls streamCallback() on its
// own real-time thread, and streamFinished() on that thread too (or inside the UI
// thread's stop call); both only forward to the source, which neither blocks nor
// allocates.
#include "audiobackend.h"
#include "librarychatter.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Pa_Initialize and Pa_Terminate, once per backend. PortAudio counts nested sessions.
class PortAudioSession {
public:
    PortAudioSession()
    {
        silenceAlsaMessages();
        const StderrSilencer quiet;
        m_result = Pa_Initialize();
    }
    ~PortAudioSession()
    {
        if (m_result != paNoError)
            return;
        const StderrSilencer quiet;
        Pa_Terminate();
    }
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;

    PaError result() const { return m_result; }

private:
    PaError m_result = paNotInitialized;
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

PaSampleFormat sampleFormat(const AudioFormat& format)
{
    switch (format.bytesPerSample()) {
    case 1:
        return paUInt8;
    case 2:
        return paInt16;
    default:
        return paInt24;
    }
}

class PortAudioBackend;
int streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* backend);
void streamFinished(void* backend);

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
        m_deviceFailed.store(false);
        if (m_session.result() != paNoError)
            return fail(describe(m_session.result()));

        PaDeviceIndex index = paNoDevice;
        if (device < 0) {
            index = Pa_GetDefaultOutputDevice();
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
        parameters.suggestedLatency = std::max(info->defaultLowOutputLatency, kLeastLatency);
        PaStream* stream = nullptr;
        PaError error = paNoError;
        {
            // Opening probes the device; a failure is reported below, not printed.
            const StderrSilencer quiet;
            error = Pa_OpenStream(&stream, nullptr, &parameters, format.frameRate,
                                  paFramesPerBufferUnspecified, paClipOff | paDitherOff,
                                  &streamCallback, this);
        }
        if (error != paNoError)
            return fail(describe(error) + " (output device \"" + info->name + "\")");
        Pa_SetStreamFinishedCallback(stream, &streamFinished);

        m_stream = stream;
        m_source = &source;
        m_closing.store(false);
        const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream);
        const double latency = streamInfo ? streamInfo->outputLatency : 0.0;
        m_latencyFrames =
            static_cast<std::size_t>(std::ceil((latency + kLatencyMargin) * format.frameRate));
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

    void close(bool atOnce) override
    {
        if (!m_stream)
            return;
        m_closing.store(true);
        if (atOnce)
            Pa_AbortStream(m_stream);
        else
            Pa_StopStream(m_stream);
        Pa_CloseStream(m_stream);
        m_stream = nullptr;
        m_source = nullptr;
    }

    std::string errorText() const override
    {
        if (m_deviceFailed.load())
            return std::string(Pa_GetErrorText(paDeviceUnavailable)) +
                   " (the output device stopped while playing)";
        return m_error;
    }

    // On PortAudio's thread.
    int process(void* output, unsigned long frames) noexcept
    {
        m_source->render(static_cast<std::uint8_t*>(output), frames);
        return paContinue;
    }

    // On PortAudio's thread, or inside our own stop call.
    void finished() noexcept
    {
        // Our own stop also ends here; only an end we did not ask for is a failure.
        if (m_closing.load())
            return;
        m_deviceFailed.store(true);
        m_source->streamFailed();
    }

private:
    // PortAudio's low latency over ALSA into a sound server (about 9 ms) drops out
    // whenever the machine is busy; 25 ms held in our measurements and still keeps the
    // delay well below that of the buffer queue in front of it.
    static constexpr double kLeastLatency = 0.025;
    // PortAudio's reported latency leaves out what the sound server still buffers
    // behind the device; without this much extra silence the end of a tone is cut.
    static constexpr double kLatencyMargin = 0.05;

    std::vector<PaDeviceIndex> outputDevices() const
    {
        std::vector<PaDeviceIndex> devices;
        const PaDeviceIndex count = m_session.result() == paNoError ? Pa_GetDeviceCount() : 0;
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

    PortAudioSession m_session;
    PaStream* m_stream = nullptr;
    AudioStreamSource* m_source = nullptr;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_deviceFailed{false};
    std::size_t m_latencyFrames = 0;
    std::string m_error;
};

// The real-time entry points: plain functions that only forward.
int streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* backend)
{
    return static_cast<PortAudioBackend*>(backend)->process(output, frames);
}

void streamFinished(void* backend)
{
    static_cast<PortAudioBackend*>(backend)->finished();
}

} // namespace

std::unique_ptr<AudioBackend> makePortAudioBackend()
{
    return std::make_unique<PortAudioBackend>();
}
