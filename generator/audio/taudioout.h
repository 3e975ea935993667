#pragma once
// The wave output that the generator streams its tone to: a queue of NumBuffers
// buffers of BufferSize bytes, each filled through OnFillBuffer and played by an
// AudioBackend (PortAudio, or a virtual device in the tests).
//
// Threads: every public member, every fill and every notification runs on the UI
// thread that owns the object. The backend's playing thread only copies bytes out of
// buffers that are already filled (scaling them during a soft stop's fall) and
// reports each played buffer through lock-free rings and atomics; a UiWakeup then
// brings the UI thread round to refill it.
//
// Buffer handling (engine::OutputBufferRule decides each fill's use):
// 1. Start fills the first buffer; if that fill returns false, Start closes the device
//    and fails with "There must be at least one filled buffer".
// 2. Start fills the other NumBuffers - 1 buffers and queues all of them, whatever
//    those fills returned.
// 3. A played buffer is filled again and queued again only if the fill returned true.
// 4. When no queued buffer is left, the device plays out what it holds, closes,
//    Active becomes false and OnStop follows.
// With ExactLength, every fill that wrote data is queued, the one that returns false
// included, and none follows it; only a first fill that wrote nothing fails the start.
// A fill handler that writes only what is left of its data then has it played to its
// last frame and no further.
// OnStart and OnStop always arrive through the event loop, after the call that caused
// them has returned. A failed Start sends neither.
//
// A device that fails while playing ends the stream with OnStop and its reason in
// ErrorMessage() and StopError(). So does a device that stops taking data: when no
// frame has been played for a second longer than the queue lasts (a frozen sound
// server, a lost session manager, a backend thread that spins), the output stops with
// "Device unavailable (the output device stopped responding)".

#include "generator/audio/audiobackend.h"
#include "generator/audio/slotring.h"
#include "generator/engine/firstfill.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace varnel::audio {

class UiWakeup;

class TAudioOut : public QObject, private AudioStreamSource {
public:
    static constexpr int kMinBufferSize = engine::kMinFillBytes;
    static constexpr int kMaxBufferSize = engine::kMaxFillBytes;
    static constexpr int kMaxBuffers = 4;

    explicit TAudioOut(std::unique_ptr<AudioBackend> backend, QObject* parent = nullptr);
    ~TAudioOut() override;

    int FrameRate() const { return m_frameRate; }
    void setFrameRate(int rate);
    // Bits per sample, limited to 8..24. 8 bits are unsigned, wider samples signed.
    int Quantization() const { return m_quantization; }
    void setQuantization(int bits);
    bool Stereo() const { return m_stereo; }
    void setStereo(bool stereo) { m_stereo = stereo; }
    // Limited to 2..4.
    int NumBuffers() const { return m_numBuffers; }
    void setNumBuffers(int count);
    // The Size of every fill in bytes: the requested size rounded down to whole frames,
    // but at least 512 bytes (and at most 4 MiB).
    int BufferSize() const;
    void setBufferSize(int bytes) { m_requestedBufferSize = bytes; }
    // -1: the system's default output device; k: output device k of OutputDeviceNames().
    int WaveDevice() const { return m_waveDevice; }
    void setWaveDevice(int device) { m_waveDevice = device; }
    // Whether the fill that ends the data is played up to what it wrote (see above);
    // taken at Start. Off by default.
    bool ExactLength() const { return m_exactLength; }
    void setExactLength(bool exact) { m_exactLength = exact; }
    // How many frames the fall of StopWithFall lasts, 0 for none; taken at Start.
    int FallFrames() const { return m_requestedFallFrames; }
    void setFallFrames(int frames) { m_requestedFallFrames = std::max(frames, 0); }

    // Opens the device and fills and queues the first buffers. False with ErrorMessage()
    // when the device cannot be opened, when it is already open, or when the first fill
    // has no data.
    bool Start();
    // Stops at once and drops the queued buffers; OnStop follows. Does nothing (and
    // sends nothing) when the output is not open; cuts a play-out short silently.
    void StopAtOnce();
    // Stops as StopAtOnce does for the caller (Active() turns false, OnStop follows),
    // but the frame the device takes next begins a fall to silence over FallFrames()
    // frames, applied as the queued data leaves for the device: the sound is gone within
    // the fall and the device's latency, however long the queue. Nothing queued after
    // the fall is played; the device then plays out what it holds and closes. Without a
    // fall it is StopAtOnce. A Start meanwhile cuts the fall short.
    void StopWithFall();
    // True from StopWithFall until the device has played the fall.
    bool PlayingOut() const { return m_playingOut; }
    // True from a successful Start until the last data has played or the output stopped.
    bool Active() const { return m_state != State::Closed && !m_playingOut; }
    // Why the last Start failed, or why the device ended a stream by itself.
    QString ErrorMessage() const { return m_errorMessage; }
    // While OnStop runs: why the device ended that stream by itself; empty when the stop
    // was asked for or the data ran out.
    QString StopError() const { return m_stopError; }
    // Output devices in index order; on Windows the names are cut to 31 characters, as
    // the system gives them.
    QStringList OutputDeviceNames() const;
    // How often, since the last Start, the device ran out of filled buffers before the
    // end of the data and played silence instead: the fills fell behind. Exact once the
    // output has stopped; while it plays, the silence after the last buffer counts too.
    int Underruns() const { return m_underruns.load(std::memory_order_relaxed); }
    // How many frames since the last Start the listener has heard by now, as the device
    // reports it; 0 while the output is closed. Silence played for want of data counts
    // too.
    std::uint64_t HeardFrames() const { return Active() ? m_backend->heardFrames() : 0; }
    // True once the data has ended and its last frame has been heard, while the device
    // still plays out the silence after it before the output closes.
    bool DataHeard() const
    {
        return m_state == State::Draining &&
               HeardFrames() >= m_dataEnd.load(std::memory_order_acquire);
    }

    std::function<bool(std::uint8_t* Buffer, std::int32_t& Size)> OnFillBuffer;
    std::function<void()> OnStart;
    std::function<void()> OnStop;

private:
    enum class State { Closed, Opening, Playing, Draining };

    // AudioStreamSource, on the backend's playing thread.
    std::size_t render(std::uint8_t* out, std::size_t frames) noexcept override;
    void streamFailed() noexcept override;
    std::size_t copyQueued(std::uint8_t* out, std::size_t frames, bool& wake) noexcept;

    engine::FillUse fill(int slot);
    void queue(int slot);
    void onWakeup();
    void checkProgress();
    void fail(const QString& reason);
    void finish(bool atOnce, const QString& stopError = {});
    void notifyLater(std::function<void()> TAudioOut::*handler, const QString& stopError = {});

    std::unique_ptr<AudioBackend> m_backend;
    UiWakeup* m_wakeup = nullptr;
    QTimer* m_watchdog = nullptr;

    int m_frameRate = 44100;
    int m_quantization = 16;
    bool m_stereo = false;
    int m_numBuffers = 4;
    int m_requestedBufferSize = 8192;
    int m_waveDevice = -1;
    int m_requestedFallFrames = 0;
    bool m_exactLength = false;
    QString m_errorMessage;
    QString m_stopError;

    // UI thread only.
    State m_state = State::Closed;
    bool m_stopRequested = false; // StopAtOnce from a fill inside Start
    bool m_playingOut = false;    // stopped for the caller, the data still playing
    unsigned m_generation = 0;    // changes whenever a stream ends
    int m_queuedCount = 0;        // buffers handed to the playing side and not yet back
    // The use of each fill of the stream since the last Start.
    engine::OutputBufferRule m_rule{kMaxBuffers, false};
    std::uint64_t m_lastRendered = 0;
    QElapsedTimer m_sinceProgress; // since the device last played a frame
    qint64 m_stallLimitMs = 0;

    // Set up by the UI thread before the stream starts; read-only while it runs.
    std::vector<std::vector<std::uint8_t>> m_slots;
    std::array<std::size_t, kMaxBuffers> m_slotLength{};
    std::size_t m_frameBytes = 2;
    int m_sampleBytes = 2;
    std::uint8_t m_silenceByte = 0;
    std::size_t m_drainFrames = 0;
    std::size_t m_fallFrames = 0;

    // Shared between the UI thread and the playing thread.
    SlotRing<8> m_queued; // UI thread pushes, playing thread pops
    SlotRing<8> m_played; // playing thread pushes, UI thread pops
    std::atomic<bool> m_drainRequested{false};
    std::atomic<bool> m_fallRequested{false};
    std::atomic<bool> m_drained{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_underruns{0};
    std::atomic<std::uint64_t> m_rendered{0}; // frames the device has taken, silence too
    std::atomic<std::uint64_t> m_dataEnd{0};  // where in them the last frame of data ended

    // Playing thread only while the stream runs.
    int m_current = -1;
    std::size_t m_currentOffset = 0;
    std::size_t m_silentFrames = 0;
    bool m_dry = false; // playing silence for want of data
    bool m_falling = false;
    std::size_t m_fallPosition = 0; // frames of the fall played
};

} // namespace varnel::audio
