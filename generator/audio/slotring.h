#pragma once
// A lock-free single-producer, single-consumer ring of small integers (buffer slot
// numbers). One thread only pushes, one other thread only pops; neither ever waits.
// The release on push and the acquire on pop also publish the slot's bytes: whatever
// the producer wrote into the slot before pushing it is visible to the consumer after
// popping it.

#include <array>
#include <atomic>
#include <cstddef>

namespace varnel::audio {

template <std::size_t Capacity>
class SlotRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side. False when full (cannot happen while every slot is in at most one ring).
    bool push(int slot) noexcept
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == Capacity)
            return false;
        m_items[tail & (Capacity - 1)] = slot;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when empty.
    bool pop(int& slot) noexcept
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return false;
        slot = m_items[head & (Capacity - 1)];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Only while neither side runs (stream closed).
    void clear() noexcept
    {
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }

private:
    std::array<int, Capacity> m_items{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

} // namespace varnel::audio
