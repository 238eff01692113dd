#pragma once

// A named pool of worker threads that runs one kind of job for the keys its owner wants. The
// owner does not queue keys one by one: it submits the whole list it wants now, most wanted
// first, and the loader's queue becomes that list, so keys that left the screen are never run and
// the most wanted one is taken next. A key whose job has run stays "done" until the owner
// acknowledges its result, so it is not run twice while its result is on the way.
//
// Workers start on demand, up to the pool's limit, named "<name>-<index>", and end after the idle
// time-out without work. Dropping the loader stops them: queued keys are dropped, jobs in flight
// finish, and the threads are joined.
//
// Threads: submit, acknowledge and the destructor on the owner's thread; jobs on the workers.
// One mutex guards the queue, the sets and the counters; it is never held while a job runs.

#include "platform/log.h"
#include "platform/thread.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vumo::core {

template<class Key, class Hash = std::hash<Key>> class Loader {
public:
    using Job = std::function<void(Key const&)>;

    Loader(std::string name, size_t max_workers, std::chrono::milliseconds idle_timeout, Job job)
        : m_state(std::make_shared<State>(std::move(name), max_workers, idle_timeout, std::move(job)))
    {
    }
    Loader(Loader const&) = delete;
    Loader& operator=(Loader const&) = delete;

    ~Loader()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->shutdown = true;
            m_state->queue.clear();
        }
        m_state->wake.notify_all();
        for (auto& worker : m_workers)
            worker.thread.join();
    }

    // Replaces the wanted work by `keys`, in their order, and starts workers for what the idle
    // ones cannot take. Never waits for a job.
    void submit(std::vector<Key> keys)
    {
        reap_ended_workers();
        size_t first_new;
        size_t target;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->wanted.clear();
            m_state->queue.clear();
            for (auto& key : keys) {
                m_state->wanted.insert(key);
                if (!m_state->in_flight.contains(key) && !m_state->done.contains(key))
                    m_state->queue.push_back(std::move(key));
            }
            size_t const queued = m_state->queue.size();
            size_t const uncovered = queued > m_state->idle ? queued - m_state->idle : 0;
            size_t const room = m_state->max_workers > m_state->workers ? m_state->max_workers - m_state->workers : 0;
            first_new = m_state->workers;
            target = m_state->workers + std::min(uncovered, room);
            m_state->workers = target;
        }
        m_state->wake.notify_all();
        for (size_t index = first_new; index < target; ++index)
            start_worker(index);
    }

    // The owner applied the key's result: the key may be run again when submitted later. Also
    // used to forget a done mark before a retry.
    void acknowledge(Key const& key)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->done.erase(key);
    }

    std::string_view name() const { return m_state->name; }
    // Worker threads alive (started and not yet ended).
    size_t worker_count() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->workers;
    }

private:
    struct State {
        State(std::string name, size_t max_workers, std::chrono::milliseconds idle_timeout, Job job)
            : name(std::move(name))
            , max_workers(max_workers)
            , idle_timeout(idle_timeout)
            , job(std::move(job))
        {
        }

        std::string const name;
        size_t const max_workers;
        std::chrono::milliseconds const idle_timeout;
        Job const job;

        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<Key> queue;
        std::unordered_set<Key, Hash> wanted;
        std::unordered_set<Key, Hash> in_flight;
        std::unordered_set<Key, Hash> done;
        size_t workers = 0;
        size_t idle = 0;
        bool shutdown = false;
    };

    struct Worker {
        Thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    static void run_worker(State& state)
    {
        std::unique_lock lock(state.mutex);
        for (;;) {
            if (state.shutdown)
                break;
            if (!state.queue.empty()) {
                Key key = std::move(state.queue.front());
                state.queue.pop_front();
                if (!state.wanted.contains(key) || state.in_flight.contains(key) || state.done.contains(key))
                    continue;
                state.in_flight.insert(key);
                lock.unlock();
                bool returned = true;
                try {
                    state.job(key);
                } catch (...) {
                    // A job that fails this way may run again on a later submit.
                    returned = false;
                }
                lock.lock();
                state.in_flight.erase(key);
                if (returned)
                    state.done.insert(std::move(key));
                continue;
            }
            ++state.idle;
            bool const woken = state.wake.wait_for(lock, state.idle_timeout) == std::cv_status::no_timeout;
            --state.idle;
            if (!woken && state.queue.empty() && !state.shutdown)
                break;
        }
        --state.workers;
    }

    void start_worker(size_t index)
    {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto thread
            = Thread::spawn(fmt::format("{}-{}", m_state->name, index), [state = m_state, ended](std::stop_token) {
                  run_worker(*state);
                  ended->store(true, std::memory_order_release);
              });
        if (!thread) {
            {
                std::lock_guard lock(m_state->mutex);
                --m_state->workers;
            }
            VUMO_LOG_ERROR("vumo_core::loader", "failed to spawn {} worker thread: {}", m_state->name, thread.error());
            return;
        }
        m_workers.push_back(Worker { std::move(*thread), std::move(ended) });
    }

    // Threads that ended after their idle time are joined here, at once.
    void reap_ended_workers()
    {
        std::erase_if(m_workers, [](Worker& worker) {
            if (!worker.ended->load(std::memory_order_acquire))
                return false;
            worker.thread.join();
            return true;
        });
    }

    std::shared_ptr<State> m_state;
    std::vector<Worker> m_workers; // owner's thread only
};

} // namespace vumo::core
