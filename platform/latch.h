#pragma once

// A one-shot countdown that threads wait on, built on a mutex and a condition variable.
//
// The standard latch, semaphores, std::atomic::wait and std::stop_callback all sleep through the
// C++ library's address-wait pool, which on this toolchain (GCC 12 for MinGW, no futex) can miss
// a wake-up that comes between its check and its sleep: the waiter then sleeps for ever. Code
// here waits on mutexes and condition variables (or on Windows objects) instead.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vumo {

class Latch {
public:
    explicit Latch(ptrdiff_t count)
        : m_count(count)
    {
    }
    Latch(Latch const&) = delete;
    Latch& operator=(Latch const&) = delete;

    void count_down(ptrdiff_t n = 1)
    {
        std::lock_guard lock(m_mutex);
        m_count -= n;
        if (m_count <= 0)
            m_reached.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_reached.wait(lock, [&] { return m_count <= 0; });
    }
    void arrive_and_wait()
    {
        count_down();
        wait();
    }
    bool try_wait()
    {
        std::lock_guard lock(m_mutex);
        return m_count <= 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_reached;
    ptrdiff_t m_count;
};

} // namespace vumo
