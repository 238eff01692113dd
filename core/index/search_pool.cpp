#include "core/index/search_pool.h"

#include "core/model/collate.h"
#include "platform/latch.h"
#include "platform/log.h"
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vumo::core::index {

void CallingThreadRunner::run(size_t jobs, SearchJob const& job)
{
    if (jobs == 0)
        return;
    Matcher matcher;
    job(0, matcher);
}

namespace {

// One pass's jobs, waited for by the thread that started them. Whoever claims a job first runs
// it: the starting thread claims every job no pool thread has begun, so a pass never waits for a
// thread that is slow to pick its task up. A task found already claimed is dropped; it keeps the
// pass alive, as its job and counters are then long gone from the starting thread.
struct Pass {
    SearchJob const* job = nullptr;
    Latch done;
    std::unique_ptr<std::atomic<bool>[]> claimed;

    explicit Pass(size_t jobs)
        : done(static_cast<ptrdiff_t>(jobs))
        , claimed(new std::atomic<bool>[jobs])
    {
        for (size_t i = 0; i < jobs; ++i)
            claimed[i].store(false, std::memory_order_relaxed);
    }

    // True for exactly one caller per job.
    bool claim(size_t job_index) { return !claimed[job_index].exchange(true, std::memory_order_acq_rel); }
};

struct Task {
    std::shared_ptr<Pass> pass;
    size_t job = 0;
};

class SearchPool final : public SearchJobRunner {
public:
    Result<void> start(size_t threads)
    {
        for (size_t i = 0; i < threads; ++i) {
            auto thread = Thread::spawn(fmt::format("index-scan-{}", i), [this](std::stop_token) { work(); });
            if (!thread) {
                stop_all();
                return std::unexpected(thread.error());
            }
            m_threads.push_back(std::move(*thread));
        }
        return {};
    }

    void run(size_t jobs, SearchJob const& job) override
    {
        if (jobs == 0)
            return;
        auto const pass = std::make_shared<Pass>(jobs);
        pass->job = &job;
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            for (size_t i = 0; i < jobs; ++i)
                m_tasks.push_back({ pass, i });
            m_queued.fetch_add(jobs, std::memory_order_release);
            wake = m_sleeping > 0;
        }
        // Threads still looking out for work take the tasks without being woken.
        if (wake)
            m_ready.notify_all();
        // The caller works on its own pass's jobs instead of sleeping, so that a pass started from
        // a pool thread (or while every pool thread is busy with other searches) still moves.
        // The jobs share their work, so a job claimed late finds little or none left.
        Matcher matcher;
        for (size_t i = 0; i < jobs; ++i) {
            if (!pass->claim(i))
                continue;
            job(i, matcher);
            pass->done.count_down();
        }
        // The jobs share their work, so the others end at about the same time as the caller's.
        spin_for([&] { return pass->done.try_wait(); });
        pass->done.wait();
    }

private:
    void work()
    {
        Matcher matcher;
        for (;;) {
            // A search runs its passes one right after another, and typing starts the next search
            // soon: a thread looks out for work a while before it sleeps, since waking a sleeping
            // thread can cost more than its share of a pass.
            spin_for([&] { return m_queued.load(std::memory_order_acquire) > 0 || m_stopping_now.load(); });
            Task task;
            {
                std::unique_lock lock(m_mutex);
                ++m_sleeping;
                m_ready.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
                --m_sleeping;
                if (m_stopping)
                    return;
                task = m_tasks.front();
                m_tasks.pop_front();
                m_queued.fetch_sub(1, std::memory_order_relaxed);
            }
            if (!task.pass->claim(task.job))
                continue;
            (*task.pass->job)(task.job, matcher);
            task.pass->done.count_down();
        }
    }

    void stop_all()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_stopping_now = true;
        }
        m_ready.notify_all();
        m_threads.clear(); // joins
    }

    // Polls `ready` for a short while, yielding the processor between looks.
    template<class F> static void spin_for(F&& ready)
    {
        auto const until = std::chrono::steady_clock::now() + spin_time;
        while (!ready() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

    static constexpr auto spin_time = std::chrono::milliseconds(2);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_stopping = false;
    std::atomic<bool> m_stopping_now = false; // m_stopping, for looking without the lock
    std::atomic<size_t> m_queued = 0; // the length of m_tasks, for looking without the lock
    size_t m_sleeping = 0; // threads waiting on m_ready
    std::deque<Task> m_tasks;
    std::vector<Thread> m_threads;
};

SearchJobRunner* make_pool()
{
    size_t threads = logical_processor_count();
    if (threads == 0)
        threads = 4;
    // Never freed: the pool serves until the process ends, and joining its threads from a static
    // destructor at exit could wait on threads the system has already stopped.
    auto* pool = new SearchPool;
    if (auto started = pool->start(threads); !started) {
        VUMO_LOG_WARN("vumo_core::index::search", "no search thread pool, scanning on one thread: {}",
            started.error().to_string());
        delete pool;
        return nullptr;
    }
    return pool;
}

} // namespace

SearchJobRunner& search_pool()
{
    static SearchJobRunner* const pool = make_pool();
    if (pool)
        return *pool;
    static CallingThreadRunner fallback;
    return fallback;
}

} // namespace vumo::core::index
