#pragma once

// An unbounded multi-producer, single-consumer channel. Senders are copied freely, one per
// producer; when the last sender is gone, the receiver drains what is queued and then sees the
// channel closed. A send to a channel whose receiver is gone fails, and the item is dropped.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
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
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive)
                return false;
            m_state->queue.push_back(std::move(item));
        }
        m_state->ready.notify_one();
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
        {
            std::lock_guard lock(m_state->mutex);
            last = --m_state->senders == 0;
        }
        if (last)
            m_state->ready.notify_all();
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

    // Blocks until an item arrives; none once the channel is closed and drained.
    std::optional<T> recv()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        return take(lock);
    }

    std::expected<T, RecvError> recv_until(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait_until(lock, deadline, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        if (auto item = take(lock))
            return std::move(*item);
        return std::unexpected(m_state->senders == 0 ? RecvError::Closed : RecvError::Empty);
    }

    template<class Rep, class Period> std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout)
    {
        return recv_until(std::chrono::steady_clock::now() + timeout);
    }

    std::expected<T, RecvError> try_recv()
    {
        std::unique_lock lock(m_state->mutex);
        if (auto item = take(lock))
            return std::move(*item);
        return std::unexpected(m_state->senders == 0 ? RecvError::Closed : RecvError::Empty);
    }

    // Senders fail from now on; what is queued is dropped with the receiver.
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
    std::optional<T> take(std::unique_lock<std::mutex>&)
    {
        if (m_state->queue.empty())
            return std::nullopt;
        std::optional<T> item(std::move(m_state->queue.front()));
        m_state->queue.pop_front();
        return item;
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template<class T> std::pair<Sender<T>, Receiver<T>> channel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return { Sender<T>(state), Receiver<T>(state) };
}

} // namespace vumo
