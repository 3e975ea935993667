// Threads: render() and streamFailed() run on the backend's playing thread and touch
// only the rings, the atomics and the playing-side members; they never block,
// allocate or call Qt. Everything else runs on the UI thread.
#include "generator/audio/taudioout.h"

#include "generator/audio/audiolog.h"
#include "generator/audio/uiwakeup.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/outputmessages.h"
#include "generator/engine/shaping.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace varnel::audio {

namespace {
const char* const kAlreadyOpen = "Wave output device is already open";
const char* const kDeviceFailed = "Device unavailable";
const char* const kDeviceStalled = "Device unavailable (the output device stopped responding)";
// How much longer than the queue lasts the device may go without playing a frame
// before it counts as stalled: a device's period, a sound server's scheduling and a
// busy machine all fit well within it.
constexpr qint64 kStallGraceMs = 1000;
constexpr int kWatchdogIntervalMs = 100;

// Scales one sample towards the format's silence by `gain` (at most 1): 8 bits are
// unsigned about 128, wider samples signed little-endian about 0. Rounding a smaller
// magnitude never passes the sample's own, so nothing gets louder.
void scaleSample(std::uint8_t* bytes, int width, double gain) noexcept
{
    if (width == 1) {
        bytes[0] = static_cast<std::uint8_t>(128 + std::lround((bytes[0] - 128) * gain));
        return;
    }
    std::uint32_t bits = 0;
    for (int i = 0; i < width; ++i)
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    const int unused = 32 - 8 * width;
    const std::int32_t value = static_cast<std::int32_t>(bits << unused) >> unused;
    const auto scaled = static_cast<std::uint32_t>(std::lround(value * gain));
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>((scaled >> (8 * i)) & 0xFFu);
}
} // namespace

TAudioOut::TAudioOut(std::unique_ptr<AudioBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
    m_wakeup = new UiWakeup([this] { onWakeup(); }, this);
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(kWatchdogIntervalMs);
    connect(m_watchdog, &QTimer::timeout, this, &TAudioOut::checkProgress);
}

TAudioOut::~TAudioOut()
{
    // The playing thread must be gone before the buffers are.
    if (m_state != State::Closed)
        m_backend->close(true);
}

void TAudioOut::setFrameRate(int rate)
{
    m_frameRate = rate;
}

void TAudioOut::setQuantization(int bits)
{
    m_quantization = std::clamp(bits, 8, 24);
}

void TAudioOut::setNumBuffers(int count)
{
    m_numBuffers = std::clamp(count, 2, kMaxBuffers);
}

int TAudioOut::BufferSize() const
{
    return engine::outputFillBytes(m_requestedBufferSize,
                                   (m_quantization + 7) / 8 * (m_stereo ? 2 : 1));
}

QStringList TAudioOut::OutputDeviceNames() const
{
    QStringList names;
    for (const std::string& name : m_backend->outputDeviceNames()) {
#ifdef Q_OS_WIN
        // Windows hands out product names of at most 31 characters.
        names << QString::fromStdString(name).left(31);
#else
        // Elsewhere names run longer, and two devices often differ only at the end.
        names << QString::fromStdString(name);
#endif
    }
    return names;
}

bool TAudioOut::Start()
{
    if (m_playingOut)
        finish(true);
    if (m_state != State::Closed) {
        m_errorMessage = QString::fromLatin1(kAlreadyOpen);
        return false;
    }
    m_errorMessage.clear();

    const auto size = static_cast<std::size_t>(BufferSize());
    AudioFormat format{m_frameRate, m_quantization, m_stereo ? 2 : 1};
    format.bufferFrames = size / static_cast<std::size_t>(format.bytesPerFrame());
    m_slots.assign(static_cast<std::size_t>(m_numBuffers), std::vector<std::uint8_t>(size));
    m_frameBytes = static_cast<std::size_t>(format.bytesPerFrame());
    m_sampleBytes = format.bytesPerSample();
    m_fallFrames = static_cast<std::size_t>(m_requestedFallFrames);
    m_silenceByte = format.bytesPerSample() == 1 ? 0x80 : 0x00;
    m_queued.clear();
    m_played.clear();
    m_drainRequested.store(false);
    m_fallRequested.store(false);
    m_drained.store(false);
    m_failed.store(false);
    m_underruns.store(0);
    m_rendered.store(0);
    m_dataEnd.store(0);
    m_lastRendered = 0;
    m_current = -1;
    m_currentOffset = 0;
    m_silentFrames = 0;
    m_dry = false;
    m_falling = false;
    m_fallPosition = 0;
    m_queuedCount = 0;
    m_stopRequested = false;
    m_rule = engine::OutputBufferRule(m_numBuffers, m_exactLength);

    if (!m_backend->open(m_waveDevice, format, *this)) {
        m_errorMessage = QString::fromStdString(m_backend->errorText());
        qCWarning(lcAudio) << "start failed:" << m_errorMessage;
        return false;
    }
    m_drainFrames = m_backend->latencyFrames();
    m_state = State::Opening;
    qCDebug(lcAudio) << "queue of" << m_numBuffers << "buffers of" << size << "bytes;"
                     << m_drainFrames << "frames of silence played out after the last";

    if (fill(0) == engine::FillUse::Refuse) {
        m_backend->close(true);
        m_state = State::Closed;
        m_errorMessage = QString::fromLatin1(engine::kNoFilledBuffer.data(),
                                             qsizetype(engine::kNoFilledBuffer.size()));
        qCWarning(lcAudio) << "start refused:" << m_errorMessage;
        return false;
    }
    int filled = 1;
    for (; filled < m_numBuffers && m_rule.fillsMore(); ++filled) {
        if (fill(filled) == engine::FillUse::Drop)
            break;
    }
    for (int slot = 0; slot < filled; ++slot)
        queue(slot);

    if (!m_backend->start()) {
        m_backend->close(true);
        m_state = State::Closed;
        m_errorMessage = QString::fromStdString(m_backend->errorText());
        qCWarning(lcAudio) << "start failed:" << m_errorMessage;
        return false;
    }
    m_state = State::Playing;
    m_stallLimitMs = static_cast<qint64>(m_numBuffers) * static_cast<qint64>(format.bufferFrames) *
                         1000 / std::max(m_frameRate, 1) +
                     kStallGraceMs;
    m_sinceProgress.start();
    m_watchdog->start();
    notifyLater(&TAudioOut::OnStart);
    if (m_stopRequested)
        finish(true);
    return true;
}

void TAudioOut::StopAtOnce()
{
    if (m_state == State::Closed)
        return;
    if (m_state == State::Opening) {
        m_stopRequested = true;
        return;
    }
    finish(true);
}

void TAudioOut::StopWithFall()
{
    if (m_state == State::Opening) {
        // Inside Start nothing has been heard yet, so there is nothing to fall from.
        m_stopRequested = true;
        return;
    }
    if (!Active())
        return;
    if (m_fallFrames == 0) {
        finish(true);
        return;
    }
    // The fills go on meanwhile: a short queue may hold less than the fall needs.
    m_playingOut = true;
    m_fallRequested.store(true, std::memory_order_release);
    notifyLater(&TAudioOut::OnStop);
}

engine::FillUse TAudioOut::fill(int slot)
{
    auto& buffer = m_slots[static_cast<std::size_t>(slot)];
    auto size = static_cast<std::int32_t>(buffer.size());
    const bool more = OnFillBuffer && OnFillBuffer(buffer.data(), size);
    // A handler that shortens Size plays only what it wrote, in whole frames.
    const auto written =
        std::clamp<std::size_t>(size > 0 ? static_cast<std::size_t>(size) : 0, 0, buffer.size());
    const std::size_t length = written - written % m_frameBytes;
    m_slotLength[static_cast<std::size_t>(slot)] = length;
    return m_rule.next(more, static_cast<std::int64_t>(length / m_frameBytes));
}

void TAudioOut::queue(int slot)
{
    m_queued.push(slot);
    ++m_queuedCount;
}

void TAudioOut::onWakeup()
{
    if (m_state != State::Playing && m_state != State::Draining)
        return;
    if (m_failed.load(std::memory_order_acquire)) {
        const std::string reason = m_backend->errorText();
        fail(reason.empty() ? QString::fromLatin1(kDeviceFailed) : QString::fromStdString(reason));
        return;
    }
    const unsigned generation = m_generation;
    int slot = 0;
    while (m_played.pop(slot)) {
        --m_queuedCount;
        if (m_rule.fillsMore() && fill(slot) == engine::FillUse::Play)
            queue(slot);
        if (generation != m_generation)
            return; // the fill handler stopped the output
    }
    if (m_state == State::Playing && m_queuedCount == 0) {
        // The last sample has gone to the device; let the device play it before
        // closing, or the end of the tone would be cut.
        m_state = State::Draining;
        if (m_drainFrames == 0) {
            finish(false);
            return;
        }
        m_drainRequested.store(true, std::memory_order_release);
    }
    // After the data's end or a fall, once the device holds nothing more of them.
    if (m_drained.load(std::memory_order_acquire))
        finish(false);
}

void TAudioOut::checkProgress()
{
    if (m_state != State::Playing && m_state != State::Draining)
        return;
    const std::uint64_t rendered = m_rendered.load(std::memory_order_relaxed);
    if (rendered != m_lastRendered) {
        m_lastRendered = rendered;
        m_sinceProgress.start();
        return;
    }
    if (m_sinceProgress.elapsed() > m_stallLimitMs)
        fail(QString::fromLatin1(kDeviceStalled));
}

void TAudioOut::fail(const QString& reason)
{
    qCWarning(lcAudio) << "device lost while playing:" << reason;
    m_errorMessage = reason;
    finish(true, reason);
}

void TAudioOut::finish(bool atOnce, const QString& stopError)
{
    m_watchdog->stop();
    m_backend->close(atOnce);
    // A natural end runs dry after the last buffer; that silence is no underrun.
    if (!atOnce && m_dry)
        m_underruns.fetch_sub(1, std::memory_order_relaxed);
    qCDebug(lcAudio) << (atOnce ? "stopped at once;" : "played to its end;") << Underruns()
                     << "underruns";
    m_state = State::Closed;
    ++m_generation;
    m_queuedCount = 0;
    // A play-out's caller had its OnStop when it asked for the stop.
    if (!std::exchange(m_playingOut, false))
        notifyLater(&TAudioOut::OnStop, stopError);
}

void TAudioOut::notifyLater(std::function<void()> TAudioOut::*handler, const QString& stopError)
{
    QMetaObject::invokeMethod(
        this,
        [this, handler, stopError] {
            const auto notify = this->*handler;
            // A handler's nested event loop may deliver another stream's notification.
            const QString outer = std::exchange(m_stopError, stopError);
            if (notify)
                notify();
            m_stopError = outer;
        },
        Qt::QueuedConnection);
}

std::size_t TAudioOut::render(std::uint8_t* out, std::size_t frames) noexcept
{
    const std::uint64_t at = m_rendered.fetch_add(frames, std::memory_order_relaxed);
    if (!m_falling && m_fallRequested.load(std::memory_order_acquire))
        m_falling = true;
    // A fall takes the data only for as long as it lasts; what is queued after it is
    // never played.
    const std::size_t open = m_falling ? std::min(frames, m_fallFrames - m_fallPosition) : frames;
    bool wake = false;
    const std::size_t dataFrames = copyQueued(out, open, wake);
    if (dataFrames > 0)
        m_dataEnd.store(at + dataFrames, std::memory_order_release);
    if (m_falling) {
        const auto fallFrames = static_cast<std::int64_t>(m_fallFrames);
        const int channels = static_cast<int>(m_frameBytes) / m_sampleBytes;
        std::uint8_t* sample = out;
        for (std::size_t frame = 0; frame < dataFrames; ++frame) {
            // The shaper's raised cosine, played backwards to 0 on the fall's last frame.
            const double gain = engine::riseGain(
                fallFrames - 1 - static_cast<std::int64_t>(m_fallPosition + frame), fallFrames);
            for (int channel = 0; channel < channels; ++channel, sample += m_sampleBytes)
                scaleSample(sample, m_sampleBytes, gain);
        }
        m_fallPosition += open;
    }
    const std::size_t silent = frames - dataFrames;
    if (silent > 0) {
        std::memset(out + dataFrames * m_frameBytes, m_silenceByte, silent * m_frameBytes);
        m_silentFrames += silent;
        if (dataFrames < open && !m_dry) {
            m_dry = true;
            m_underruns.fetch_add(1, std::memory_order_relaxed);
        }
    }
    const bool fallen = m_falling && m_fallPosition == m_fallFrames;
    if (fallen)
        m_dry = false; // the silence after a fall is no underrun
    if ((fallen || m_drainRequested.load(std::memory_order_acquire)) &&
        m_silentFrames >= m_drainFrames && !m_drained.exchange(true, std::memory_order_acq_rel))
        wake = true;
    if (wake)
        m_wakeup->signal();
    return dataFrames;
}

// Copies up to `frames` frames of the queued buffers to `out`, handing back each buffer
// it finishes; returns the frames copied.
std::size_t TAudioOut::copyQueued(std::uint8_t* out, std::size_t frames, bool& wake) noexcept
{
    const std::size_t total = frames * m_frameBytes;
    std::size_t bytes = total;
    while (bytes > 0) {
        if (m_current < 0) {
            if (!m_queued.pop(m_current)) {
                m_current = -1;
                break;
            }
            m_currentOffset = 0;
        }
        const auto index = static_cast<std::size_t>(m_current);
        const std::size_t length = m_slotLength[index];
        const std::size_t count = std::min(bytes, length - m_currentOffset);
        std::memcpy(out, m_slots[index].data() + m_currentOffset, count);
        out += count;
        bytes -= count;
        m_currentOffset += count;
        if (count > 0) {
            m_silentFrames = 0;
            m_dry = false;
        }
        if (m_currentOffset == length) {
            m_played.push(m_current);
            m_current = -1;
            wake = true;
        }
    }
    return (total - bytes) / m_frameBytes;
}

void TAudioOut::streamFailed() noexcept
{
    m_failed.store(true, std::memory_order_release);
    m_wakeup->signal();
}

} // namespace varnel::audio
