#pragma once

// Task<T>: a coroutine on the UI thread.
//
// Calling a coroutine function gives a task that has not started. It runs when it is awaited
// from another task (in that task's turn) or when it is spawned (Executor::spawn,
// Context<T>::spawn), which makes it a task of its own that the executor resumes whenever what it
// waits for is ready, each step inside an update of the App.
//
// Destroying a task cancels it: its frame is destroyed at its current suspension point, running
// the destructors of its locals, and it is never resumed again. A task that destroys its own
// handle while it runs is destroyed once its current step ends. detach() lets a spawned task run
// to its end without a handle.
//
// GCC 12 mishandles temporaries inside co_await expressions: await locals, as in
//     auto next = rx.recv();
//     auto item = co_await next;
// A coroutine lambda's captures live in the lambda, not in the frame: pass state as parameters,
// or use Context<T>::spawn / App::spawn, which keep the lambda alive as long as the task.

#include "gui/app/fatal.h"
#include "gui/exec/scheduler.h"
#include "gui/forward.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vumo::gui {

namespace detail {

struct PromiseBase {
    // The task that awaits this one in its own turn, resumed when this one ends.
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template<class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept
        {
            auto next = self.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept { }
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { fatal("an exception escaped a task"); }
};

template<class T> struct Promise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object();
    template<class U = T> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    T take()
    {
        if (!value)
            fatal("the result of a task was taken twice");
        T result = std::move(*value);
        value.reset();
        return result;
    }
};

template<> struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() { }
    void take() { }
};

} // namespace detail

template<class T> class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;

    Task() = default;
    Task(Task&& other) noexcept
        : m_frame(std::exchange(other.m_frame, {}))
        , m_scheduler(std::move(other.m_scheduler))
        , m_root(std::exchange(other.m_root, {}))
    {
    }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_frame = std::exchange(other.m_frame, {});
            m_scheduler = std::move(other.m_scheduler);
            m_root = std::exchange(other.m_root, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    explicit operator bool() const { return static_cast<bool>(m_frame); }
    bool is_spawned() const { return m_root.generation != 0; }
    // The task ran to its end (and its result is waiting to be awaited).
    bool is_ready() const
    {
        if (!is_spawned())
            return m_frame && m_frame.done();
        auto scheduler = m_scheduler.lock();
        return scheduler && scheduler->is_done(m_root);
    }

    // Lets a spawned task run to its end without this handle.
    void detach()
    {
        if (!is_spawned())
            fatal("a task was detached before it was spawned");
        if (auto scheduler = m_scheduler.lock())
            scheduler->detach(m_root);
        m_frame = {};
        m_scheduler.reset();
        m_root = {};
    }

    // Cancels the task unless it has finished.
    void reset()
    {
        if (is_spawned()) {
            if (auto scheduler = m_scheduler.lock())
                scheduler->drop_handle(m_root);
        } else if (m_frame) {
            m_frame.destroy();
        }
        m_frame = {};
        m_scheduler.reset();
        m_root = {};
    }

    auto operator co_await() noexcept
    {
        struct Awaiter {
            Task& task;

            bool await_ready() const { return task.is_ready(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting)
            {
                if (!task.m_frame)
                    fatal("an empty task was awaited");
                if (!task.is_spawned()) {
                    // Runs now, in the awaiting task's turn, and hands control back when it ends.
                    task.m_frame.promise().continuation = awaiting;
                    return task.m_frame;
                }
                auto scheduler = task.m_scheduler.lock();
                if (!scheduler)
                    fatal("a task was awaited after its App was gone");
                scheduler->set_joiner(task.m_root, detail::Scheduler::current().waker(awaiting));
                return std::noop_coroutine();
            }
            T await_resume() { return task.m_frame.promise().take(); }
        };
        return Awaiter { *this };
    }

private:
    friend class Executor;
    friend struct detail::Promise<T>;

    explicit Task(std::coroutine_handle<promise_type> frame)
        : m_frame(frame)
    {
    }

    // Owned while the task is not spawned; once spawned the scheduler owns the frame, and this
    // handle only reads the result from it.
    std::coroutine_handle<promise_type> m_frame;
    std::weak_ptr<detail::Scheduler> m_scheduler;
    detail::RootId m_root;
};

template<class T> Task<T> detail::Promise<T>::get_return_object()
{
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> detail::Promise<void>::get_return_object()
{
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

} // namespace vumo::gui
