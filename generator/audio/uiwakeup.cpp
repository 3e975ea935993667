// Threads: signal() is called from the device's playing thread (and from the UI
// thread); everything else runs on the UI thread.
#include "generator/audio/uiwakeup.h"

#include <QSocketNotifier>
#include <QTimer>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace varnel::audio {

namespace {
constexpr int kPollIntervalMs = 5;
}

UiWakeup::UiWakeup(std::function<void()> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
#if defined(Q_OS_UNIX)
    int fds[2];
    if (::pipe(fds) == 0) {
        for (int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        m_readFd = fds[0];
        m_writeFd = fds[1];
        m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &UiWakeup::wake);
        return;
    }
#endif
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_pending.load(std::memory_order_acquire))
            wake();
    });
    m_timer->start();
}

UiWakeup::~UiWakeup()
{
#if defined(Q_OS_UNIX)
    if (m_readFd >= 0) {
        ::close(m_readFd);
        ::close(m_writeFd);
    }
#endif
}

void UiWakeup::signal() noexcept
{
    if (m_pending.exchange(true, std::memory_order_acq_rel))
        return;
#if defined(Q_OS_UNIX)
    if (m_writeFd >= 0) {
        const char byte = 1;
        // A full pipe already guarantees a wake-up, so a failed write loses nothing.
        [[maybe_unused]] const auto written = ::write(m_writeFd, &byte, 1);
    }
#endif
}

void UiWakeup::wake()
{
#if defined(Q_OS_UNIX)
    if (m_readFd >= 0) {
        char bytes[64];
        while (::read(m_readFd, bytes, sizeof bytes) > 0) {
        }
    }
#endif
    // Cleared before the handler looks, so that a signal arriving meanwhile wakes again.
    m_pending.store(false, std::memory_order_release);
    m_handler();
}

} // namespace varnel::audio
