#pragma once

// The background executor of the program: a few named threads taking jobs in order. Jobs still
// queued when the pool goes are dropped; running ones are waited for.

#include "gui/exec/background.h"
#include "platform/thread.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace vumo::gui {

class ThreadPool final : public BackgroundExecutor {
public:
    // One thread per core but one, at least two and at most eight.
    static size_t default_size();

    explicit ThreadPool(size_t threads = default_size());
    ThreadPool(ThreadPool const&) = delete;
    ThreadPool& operator=(ThreadPool const&) = delete;
    ~ThreadPool() override;

    void submit(std::move_only_function<void()> job) override;
    size_t size() const { return m_threads.size(); }

private:
    void work();

    std::mutex m_mutex;
    // Waits on a plain condition variable and a flag rather than on the threads' stop tokens:
    // see platform/latch.h for why stop callbacks are avoided.
    std::condition_variable m_ready;
    bool m_stopping = false;
    std::deque<std::move_only_function<void()>> m_jobs;
    std::vector<Thread> m_threads;
};

} // namespace vumo::gui
