/*
 * Plays a stream without hardware: open() ties the device to a source, start() lets it run, and
 * each play() call pulls frames from that source and records them. The timer and
 * playUntilStopped() both drive the stream through play(), so limits and failures act the same
 * either way. Opening restarts the frame count but keeps the recorded bytes.
 */
#include "tests/mocks/virtualaudiodevice.h"

#include "generator/audio/taudioout.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace varnel::testing {

VirtualAudioDevice::VirtualAudioDevice() = default;
VirtualAudioDevice::~VirtualAudioDevice() = default;

void VirtualAudioDevice::failAfterFrames(std::size_t frames, std::string text)
{
    // Counted against the current stream's frames: arming 300 when 500 have been played makes the
    // next play() fail with no frames.
    m_failAfter = frames;
    m_failText = std::move(text);
}

bool VirtualAudioDevice::open(int device, const audio::AudioFormat& format,
                              audio::AudioStreamSource& source)
{
    if (!m_openError.empty()) {
        m_error = m_openError;
        return false;
    }
    // The texts PortAudio gives in the same cases.
    if (device == -1 && m_names.empty()) {
        m_error = "Device unavailable (no default output device)";
        return false;
    }
    // -1, the default device, passes here once the list is known to hold a name.
    if (device < -1 || device >= static_cast<int>(m_names.size())) {
        m_error = "Invalid device";
        return false;
    }
    m_source = &source;
    m_format = format;
    m_device = device;
    m_open = true;
    m_running = false;
    m_framesPlayed = 0;
    ++m_openCount;
    return true;
}

bool VirtualAudioDevice::start()
{
    m_running = m_open;
    return m_running;
}

void VirtualAudioDevice::close(bool atOnce)
{
    if (!m_open)
        return;
    m_open = false;
    m_running = false;
    m_source = nullptr;
    m_lastCloseAtOnce = atOnce;
}

std::size_t VirtualAudioDevice::play(std::size_t frames)
{
    if (!m_running)
        return 0;
    bool failing = false;
    if (m_failAfter) {
        const std::size_t left = *m_failAfter > m_framesPlayed ? *m_failAfter - m_framesPlayed : 0;
        // With 300 frames left and 1000 asked for, 300 are played and the failure follows in the
        // same call.
        if (left <= frames) {
            frames = left;
            failing = true;
        }
    }
    const auto frameBytes = static_cast<std::size_t>(m_format.bytesPerFrame());
    m_scratch.resize(frames * frameBytes);
    const std::size_t dataFrames = frames > 0 ? m_source->render(m_scratch.data(), frames) : 0;
    m_played.insert(m_played.end(), m_scratch.begin(), m_scratch.end());
    m_playedData.insert(m_playedData.end(), m_scratch.begin(),
                        m_scratch.begin() + static_cast<std::ptrdiff_t>(dataFrames * frameBytes));
    m_framesPlayed += frames;
    if (failing) {
        // Disarmed so that the failure happens once, and all state is settled before the source is
        // told, since close() clears m_source.
        m_failAfter.reset();
        m_running = false;
        m_error = m_failText;
        m_source->streamFailed();
    }
    return frames;
}

void VirtualAudioDevice::runClock(std::size_t frames, int intervalMs)
{
    if (!m_clock) {
        m_clock = std::make_unique<QTimer>();
        // Connected once, when the timer is created; a second connection would play twice per
        // tick. Later calls change just m_clockFrames and the interval.
        QObject::connect(m_clock.get(), &QTimer::timeout, [this] { play(m_clockFrames); });
    }
    m_clockFrames = frames;
    m_clock->start(intervalMs);
}

void VirtualAudioDevice::stopClock()
{
    if (m_clock)
        m_clock->stop();
}

void VirtualAudioDevice::clearRecord()
{
    m_played.clear();
    m_playedData.clear();
}

std::size_t playUntilStopped(audio::TAudioOut& out, VirtualAudioDevice& device,
                             std::size_t periodFrames, std::size_t maxFrames)
{
    std::size_t total = 0;
    int idle = 0;
    while (out.Active() && total < maxFrames && idle < 100) {
        // The cap keeps the total exact: a limit of 2500 with periods of 1024 asks for 1024, 1024,
        // then 452.
        const std::size_t frames = device.play(std::min(periodFrames, maxFrames - total));
        total += frames;
        idle = frames == 0 ? idle + 1 : 0;
        QCoreApplication::processEvents();
    }
    // Let the stop notification (queued) arrive.
    QCoreApplication::processEvents();
    return total;
}

} // namespace varnel::testing
