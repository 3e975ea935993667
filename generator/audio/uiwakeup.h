#pragma once
// Wakes the UI thread from a real-time thread without a lock: signal() sets an atomic
// flag and, the first time since the UI last looked, writes one byte into a pipe that
// a QSocketNotifier watches. On platforms without pipes a short UI timer looks at the
// flag instead. The handler runs on the thread that owns this object (the UI thread).

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace varnel::audio {

class UiWakeup : public QObject {
public:
    explicit UiWakeup(std::function<void()> handler, QObject* parent = nullptr);
    ~UiWakeup() override;

    // Any thread; never blocks, allocates or locks.
    void signal() noexcept;

private:
    void wake();

    std::function<void()> m_handler;
    std::atomic<bool> m_pending{false};
    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace varnel::audio
