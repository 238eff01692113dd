#pragma once

// An unbounded multi-producer, single-consumer channel. Senders are copied freely, one per
// producer; when the last sender is gone, the receiver drains what is queued and then sees the
// channel closed. A send to a channel whose receiver is gone fails, and the item is dropped.
//
// A receiver either blocks (recv, recv_until) or, on a thread that must not block such as the UI
// thread, arms a one-shot wake through a ChannelWaiter and takes the items when it is called.

#include "platform/error.h"
#include "platform/panic.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vumo {

enum class RecvError : uint8_t {
    Empty, // nothing queued yet (try_recv), or the deadline passed (recv_until, recv_for)
    Closed, // nothing queued and every sender is gone
};

namespace detail {
template<class T> struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    size_t senders = 1;
    bool receiver_alive = true;
    // Armed by a waiter; taken and called, outside the lock, by the next send or the last
    // sender's close.
    std::move_only_function<void()> wake;

    Result<T, RecvError> take(std::unique_lock<std::mutex>&)
    {
        if (queue.empty())
            return std::unexpected(senders == 0 ? RecvError::Closed : RecvError::Empty);
        T item(std::move(queue.front()));
        queue.pop_front();
        return item;
    }
};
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

    // False when the receiver is gone (the item is dropped).
    bool send(T item) const
    {
        if (!m_state)
            return false;
        std::move_only_function<void()> wake;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive)
                return false;
            m_state->queue.push_back(std::move(item));
            wake = std::exchange(m_state->wake, nullptr);
        }
        m_state->ready.notify_one();
        if (wake)
            wake();
        return true;
    }

    bool is_closed() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return !m_state->receiver_alive;
    }

    // Drops this sender early.
    void close()
    {
        if (!m_state)
            return;
        bool last;
        std::move_only_function<void()> wake;
        {
            std::lock_guard lock(m_state->mutex);
            last = --m_state->senders == 0;
            if (last)
                wake = std::exchange(m_state->wake, nullptr);
        }
        if (last)
            m_state->ready.notify_all();
        if (wake)
            wake();
        m_state.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> m_state;
};

// The non-blocking side of a receiver, for threads that wait in their own loop. It shares the
// channel, so a wake armed through it stays valid however the Receiver object is moved. Only the
// receiver's one consumer may use it.
template<class T> class ChannelWaiter {
public:
    explicit ChannelWaiter(std::shared_ptr<detail::ChannelState<T>> state)
        : m_state(std::move(state))
    {
    }

    Result<T, RecvError> try_recv() const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->take(lock);
    }

    // Arms `wake` to be called once, on the sending thread, when an item arrives or the last
    // sender goes. False, with nothing armed, when that has already happened: take the items now.
    bool wake_when_ready(std::move_only_function<void()> wake) const
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->queue.empty() || m_state->senders == 0)
            return false;
        // A second armed wake would silently replace the first waiter's: one consumer only.
        VUMO_VERIFY(!m_state->wake);
        m_state->wake = std::move(wake);
        return true;
    }

    // Takes back a wake that has not been called yet.
    void cancel_wake() const
    {
        std::move_only_function<void()> dropped;
        std::lock_guard lock(m_state->mutex);
        dropped = std::exchange(m_state->wake, nullptr);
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

    // A receiver that was moved from or closed counts as a closed, drained channel.

    // Blocks until an item arrives; none once the channel is closed and drained.
    std::optional<T> recv()
    {
        if (!m_state)
            return std::nullopt;
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        if (auto item = m_state->take(lock))
            return std::move(*item);
        return std::nullopt;
    }

    Result<T, RecvError> recv_until(std::chrono::steady_clock::time_point deadline)
    {
        if (!m_state)
            return std::unexpected(RecvError::Closed);
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait_until(lock, deadline, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        return m_state->take(lock);
    }

    template<class Rep, class Period> Result<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout)
    {
        return recv_until(std::chrono::steady_clock::now() + timeout);
    }

    Result<T, RecvError> try_recv()
    {
        if (!m_state)
            return std::unexpected(RecvError::Closed);
        std::unique_lock lock(m_state->mutex);
        return m_state->take(lock);
    }

    // None for a receiver that was moved from or closed.
    std::optional<ChannelWaiter<T>> waiter() const
    {
        if (!m_state)
            return std::nullopt;
        return ChannelWaiter<T>(m_state);
    }

    // Senders fail from now on; what is queued is dropped with the receiver.
    void close()
    {
        if (!m_state)
            return;
        std::deque<T> dropped;
        std::move_only_function<void()> wake;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            dropped.swap(m_state->queue);
            wake = std::exchange(m_state->wake, nullptr);
        }
        m_state.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template<class T> std::pair<Sender<T>, Receiver<T>> channel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return { Sender<T>(state), Receiver<T>(state) };
}

} // namespace vumo
