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
    void work(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::deque<std::move_only_function<void()>> m_jobs;
    std::vector<Thread> m_threads;
};

} // namespace vumo::gui
