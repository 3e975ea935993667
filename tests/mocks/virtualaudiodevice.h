#pragma once
// A sound device without hardware, for tests: it "plays" the stream on a clock that the
// test drives (play(), or runClock() for a clock on the event loop), records every
// byte it played, and can be told to list chosen devices, to fail at open, or to fail
// while playing.
//
// Typical use:
//     auto owned = std::make_unique<VirtualAudioDevice>();
//     VirtualAudioDevice* device = owned.get();       // stays valid while the output lives
//     TAudioOut out(std::move(owned));
//     out.OnFillBuffer = ...;
//     out.Start();
//     playUntilStopped(out, *device);                 // or device->play(frames) step by step
//     device->playedData();                           // the bytes that came from the fills
//
// Threads: everything, the stream's playing included, runs on the calling (UI) thread,
// so tests are deterministic.

#include "generator/audio/audiobackend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace varnel::audio {
class TAudioOut;
} // namespace varnel::audio

namespace varnel::testing {

class VirtualAudioDevice final : public audio::AudioBackend {
public:
    VirtualAudioDevice();
    ~VirtualAudioDevice() override;

    // Set-up. The device list is {"Virtual Output"} until set; with an empty list a
    // start on the default device (-1) fails as PortAudio's does without devices.
    void setDeviceNames(std::vector<std::string> names) { m_names = std::move(names); }
    // Frames the device holds before they are heard; the output plays this much silence
    // after the last data before it closes. 0 by default.
    void setLatencyFrames(std::size_t frames) { m_latencyFrames = frames; }
    // Every open fails with `text` until called again with an empty text.
    void setOpenError(std::string text) { m_openError = std::move(text); }
    // The stream fails with `text` once `frames` frames of it have been played.
    void failAfterFrames(std::size_t frames, std::string text);

    // The clock. Plays up to `frames` frames of the running stream (nothing when it is
    // not running) and returns how many were played.
    std::size_t play(std::size_t frames);
    // Plays `frames` frames every `intervalMs` milliseconds on the event loop while a
    // stream runs (0 ms: whenever the event loop is idle). For tests of windows.
    void runClock(std::size_t frames, int intervalMs);
    void stopClock();

    // What happened.
    bool isOpen() const { return m_open; }
    bool isRunning() const { return m_running; }
    int openCount() const { return m_openCount; }
    int openedDevice() const { return m_device; }
    const audio::AudioFormat& openedFormat() const { return m_format; }
    std::optional<bool> lastCloseAtOnce() const { return m_lastCloseAtOnce; }
    std::size_t framesPlayed() const { return m_framesPlayed; } // of the current or last stream
    // Every byte played, silence included, over all streams since the last clearRecord().
    const std::vector<std::uint8_t>& played() const { return m_played; }
    // Only the bytes that came from filled buffers.
    const std::vector<std::uint8_t>& playedData() const { return m_playedData; }
    void clearRecord();

    // AudioBackend.
    std::vector<std::string> outputDeviceNames() const override { return m_names; }
    bool open(int device, const audio::AudioFormat& format,
              audio::AudioStreamSource& source) override;
    bool start() override;
    std::size_t latencyFrames() const override { return m_latencyFrames; }
    // The clock's frames, less the latency the device holds.
    std::uint64_t heardFrames() const override
    {
        return m_framesPlayed > m_latencyFrames ? m_framesPlayed - m_latencyFrames : 0;
    }
    void close(bool atOnce) override;
    std::string errorText() const override { return m_error; }

private:
    std::vector<std::string> m_names{"Virtual Output"};
    std::size_t m_latencyFrames = 0;
    std::string m_openError;
    std::optional<std::size_t> m_failAfter;
    std::string m_failText;

    audio::AudioStreamSource* m_source = nullptr;
    audio::AudioFormat m_format;
    int m_device = -2;
    bool m_open = false;
    bool m_running = false;
    int m_openCount = 0;
    std::optional<bool> m_lastCloseAtOnce;
    std::size_t m_framesPlayed = 0;
    std::string m_error;
    std::vector<std::uint8_t> m_played;
    std::vector<std::uint8_t> m_playedData;
    std::vector<std::uint8_t> m_scratch;
    std::unique_ptr<QTimer> m_clock;
    std::size_t m_clockFrames = 0;
};

// Plays the stream `periodFrames` at a time, letting the event loop deliver fills and
// notifications after each period, until the output is no longer active and its
// notifications have arrived, until `maxFrames` frames have been played, or until the
// device has stood still for 100 turns of the event loop. Returns the frames played.
std::size_t playUntilStopped(audio::TAudioOut& out, VirtualAudioDevice& device,
                             std::size_t periodFrames = 1024, std::size_t maxFrames = 100'000'000);

} // namespace varnel::testing
