#include "gui/exec/thread_pool.h"

#include "platform/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <thread>

namespace vumo::gui {

size_t ThreadPool::default_size()
{
    size_t const cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 2, 8);
}

ThreadPool::ThreadPool(size_t threads)
{
    for (size_t i = 0; i < threads; ++i) {
        auto thread = Thread::spawn("gui-background-" + std::to_string(i + 1), [this](std::stop_token) { work(); });
        if (!thread) {
            VUMO_LOG_ERROR("vumo_gui::exec", "background thread not started: {}", thread.error());
            continue;
        }
        m_threads.push_back(std::move(*thread));
    }
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void ThreadPool::submit(std::move_only_function<void()> job)
{
    if (m_threads.empty()) {
        // No thread could be started: the work is still done, late and on the caller's thread.
        job();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
}

void ThreadPool::work()
{
    for (;;) {
        std::move_only_function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace vumo::gui
