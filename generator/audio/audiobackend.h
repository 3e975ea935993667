#pragma once
// The byte sink under TAudioOut: one small interface, one implementation per kind of
// device (PortAudio for real hardware, a virtual device in the tests). The queue of
// buffers, the fills and the notifications live in TAudioOut and are the same over
// every backend.
//
// Threads: every member of AudioBackend is called on the UI thread. While a stream
// runs, the backend calls its AudioStreamSource from its own playing thread (the
// device's real-time thread); those calls must not block, allocate or take locks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnel::audio {

struct AudioFormat {
    int frameRate = 44100;
    int bitsPerSample = 16; // 8 is unsigned, wider samples are signed little-endian
    int channels = 1;
    // Frames in one queued buffer, 0 when unknown. The device's own period follows it:
    // every period costs a wake-up of the device's threads, so it should not be much
    // shorter than the queue needs.
    std::size_t bufferFrames = 0;
    int bytesPerSample() const { return (bitsPerSample + 7) / 8; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
};

// What a running stream plays. Called on the backend's playing thread.
class AudioStreamSource {
public:
    // Writes `frames` whole frames at `out`: queued data first, then silence where no
    // data is ready. Returns how many of the frames came from data.
    virtual std::size_t render(std::uint8_t* out, std::size_t frames) noexcept = 0;
    // The stream ended without being asked to: the device failed or vanished.
    virtual void streamFailed() noexcept = 0;

protected:
    ~AudioStreamSource() = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Output devices in the backend's index order; output device k is entry k. A
    // device whose details cannot be read keeps its place with a made-up name.
    virtual std::vector<std::string> outputDeviceNames() const = 0;

    // Opens output device `device` (-1: the system's default) for `format` without
    // starting it. On failure returns false with the reason in errorText().
    virtual bool open(int device, const AudioFormat& format, AudioStreamSource& source) = 0;
    // Starts the opened stream: from here on the source is called.
    virtual bool start() = 0;
    // How many frames a sample written now takes to reach the listener. Valid while open.
    virtual std::size_t latencyFrames() const = 0;
    // How many frames of the running stream have reached the listener by now, by the
    // device's own clock: what the device has taken, less what it still holds. 0 before
    // the first frame is heard. Valid while open.
    virtual std::uint64_t heardFrames() const = 0;
    // Stops and closes the stream. `atOnce` drops what the device still holds;
    // otherwise the device plays it out first. After return the source is not called
    // again. Does nothing on a closed backend.
    virtual void close(bool atOnce) = 0;

    // The reason for the last failure, in the device layer's own words.
    virtual std::string errorText() const = 0;
};

// The backend for real devices.
std::unique_ptr<AudioBackend> makePortAudioBackend();

} // namespace varnel::audio
