#pragma once

// A channel from any thread to a foreground task: senders are copied freely (one per producer,
// named threads among them), and the one receiver awaits items on the UI thread:
//
//     auto [tx, rx] = channel<Batch>();
//     ... give tx to a worker ...
//     for (;;) {
//         auto next = rx.recv();
//         auto batch = co_await next;
//         if (!batch)
//             break; // every sender is gone and the queue is drained
//         ...
//     }
//
// A send after the receiver is gone fails, and the item is dropped.

#include "gui/app/fatal.h"
#include "gui/exec/scheduler.h"
#include "gui/exec/task.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vumo::gui {

namespace detail {

template<class T> struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    size_t senders = 1;
    bool receiver_alive = true;
    // The task waiting in recv, woken through the UI thread's inbox.
    std::optional<Waker> waiter;

    // Call without the lock.
    static void wake(std::optional<Waker> waiter)
    {
        if (waiter)
            waiter->wake_from_any_thread();
    }
};

template<class T> struct RecvAwaiter {
    std::shared_ptr<ChannelState<T>> state;
    bool waiting = false;

    explicit RecvAwaiter(std::shared_ptr<ChannelState<T>> state)
        : state(std::move(state))
    {
    }
    RecvAwaiter(RecvAwaiter const&) = delete;
    ~RecvAwaiter()
    {
        if (waiting) {
            std::lock_guard lock(state->mutex);
            state->waiter.reset();
        }
    }

    bool await_ready()
    {
        std::lock_guard lock(state->mutex);
        return !state->queue.empty() || state->senders == 0;
    }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        auto waker = Scheduler::current().waker(awaiting);
        std::lock_guard lock(state->mutex);
        // An item may have come since await_ready looked.
        if (!state->queue.empty() || state->senders == 0)
            return false;
        if (state->waiter)
            fatal("two tasks wait on one channel receiver");
        state->waiter = std::move(waker);
        waiting = true;
        return true;
    }
    std::optional<T> await_resume()
    {
        std::lock_guard lock(state->mutex);
        state->waiter.reset();
        waiting = false;
        if (state->queue.empty())
            return std::nullopt;
        std::optional<T> item(std::move(state->queue.front()));
        state->queue.pop_front();
        return item;
    }
};

template<class T> Task<std::optional<T>> receive(std::shared_ptr<ChannelState<T>> state)
{
    if (!state) // a closed receiver
        co_return std::nullopt;
    RecvAwaiter<T> awaiter(std::move(state));
    co_return co_await awaiter;
}

} // namespace detail

template<class T> class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state)
        : m_state(std::move(state))
    {
    }
    Sender(Sender const& other)
        : m_state(other.m_state)
    {
        if (m_state) {
            std::lock_guard lock(m_state->mutex);
            ++m_state->senders;
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept
    {
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Sender() { close(); }

    // Thread-safe. False when the receiver is gone (the item is dropped).
    bool send(T item) const
    {
        if (!m_state)
            return false;
        std::optional<detail::Waker> waiter;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive)
                return false;
            m_state->queue.push_back(std::move(item));
            waiter = std::exchange(m_state->waiter, std::nullopt);
        }
        detail::ChannelState<T>::wake(std::move(waiter));
        return true;
    }

    bool is_closed() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return !m_state->receiver_alive;
    }

    // Drops this sender early; the last one ends the receiver's stream.
    void close()
    {
        if (!m_state)
            return;
        std::optional<detail::Waker> waiter;
        {
            std::lock_guard lock(m_state->mutex);
            if (--m_state->senders == 0)
                waiter = std::exchange(m_state->waiter, std::nullopt);
        }
        detail::ChannelState<T>::wake(std::move(waiter));
        m_state.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template<class T> class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state)
        : m_state(std::move(state))
    {
    }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // The next item, or none once every sender is gone and the queue is drained. Await it from a
    // task on the UI thread; one recv at a time.
    Task<std::optional<T>> recv() const { return detail::receive(m_state); }

    // The next item if one is queued now.
    std::optional<T> try_recv()
    {
        if (!m_state)
            return std::nullopt;
        std::lock_guard lock(m_state->mutex);
        if (m_state->queue.empty())
            return std::nullopt;
        std::optional<T> item(std::move(m_state->queue.front()));
        m_state->queue.pop_front();
        return item;
    }

    // Senders fail from now on; what is queued is dropped.
    void close()
    {
        if (!m_state)
            return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            dropped.swap(m_state->queue);
        }
        m_state.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template<class T> struct Channel {
    Sender<T> tx;
    Receiver<T> rx;
};

template<class T> Channel<T> channel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return Channel<T> { Sender<T>(state), Receiver<T>(state) };
}

} // namespace vumo::gui
