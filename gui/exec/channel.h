#pragma once

// Channels into foreground tasks. The sending end is the platform's channel sender, so a service's
// named thread feeds a task exactly as it feeds any other consumer; the receiving end is awaited
// on the UI thread instead of blocking it:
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
// A receiver made elsewhere (a service hands out a vumo::Receiver) becomes awaitable by wrapping
// it: `Receiver<Listed> rx(std::move(service_receiver));`.

#include "gui/exec/scheduler.h"
#include "gui/exec/task.h"
#include "platform/channel.h"

#include <coroutine>
#include <optional>
#include <utility>

namespace vumo::gui {

template<class T> using Sender = vumo::Sender<T>;

namespace detail {

template<class T> struct RecvAwaiter {
    ChannelWaiter<T> channel;
    std::optional<T> item;
    bool closed = false;
    bool waiting = false;

    explicit RecvAwaiter(ChannelWaiter<T> channel)
        : channel(std::move(channel))
    {
    }
    RecvAwaiter(RecvAwaiter const&) = delete;
    ~RecvAwaiter()
    {
        // A task destroyed while it waits must not be woken later.
        if (waiting)
            channel.cancel_wake();
    }

    bool await_ready() { return take(); }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        auto waker = Scheduler::current().waker(awaiting);
        // Not armed means an item or the close came since await_ready looked; with one consumer
        // the take then succeeds, but a lost wake would hang the task, so look again until armed.
        for (;;) {
            if (channel.wake_when_ready([waker] { waker.wake_from_any_thread(); })) {
                waiting = true;
                return true;
            }
            if (take())
                return false;
        }
    }
    std::optional<T> await_resume()
    {
        waiting = false;
        if (!item && !closed)
            take();
        return std::move(item);
    }

    // True when the task need not wait: an item was taken or the channel is closed and drained.
    bool take()
    {
        auto next = channel.try_recv();
        if (next) {
            item.emplace(std::move(*next));
            return true;
        }
        closed = next.error() == RecvError::Closed;
        return closed;
    }
};

template<class T> Task<std::optional<T>> receive(std::optional<ChannelWaiter<T>> channel)
{
    if (!channel) // a receiver that was moved from or closed
        co_return std::nullopt;
    RecvAwaiter<T> awaiter(std::move(*channel));
    co_return co_await awaiter;
}

} // namespace detail

// The receiving end, awaited by one task at a time on the UI thread.
template<class T> class Receiver {
public:
    Receiver() = default;
    explicit Receiver(vumo::Receiver<T> inner)
        : m_inner(std::move(inner))
    {
    }

    // The next item, or none once every sender is gone and the queue is drained.
    Task<std::optional<T>> recv() const { return detail::receive(m_inner.waiter()); }

    // The next item if one is queued now.
    std::optional<T> try_recv()
    {
        auto next = m_inner.try_recv();
        if (!next)
            return std::nullopt;
        return std::move(*next);
    }

    // Senders fail from now on; what is queued is dropped.
    void close() { m_inner.close(); }

private:
    vumo::Receiver<T> m_inner;
};

template<class T> struct Channel {
    Sender<T> tx;
    Receiver<T> rx;
};

template<class T> Channel<T> channel()
{
    auto [tx, rx] = vumo::channel<T>();
    return Channel<T> { std::move(tx), Receiver<T>(std::move(rx)) };
}

} // namespace vumo::gui
