#pragma once

// The App's executor: foreground tasks on the UI thread, timers on the App's clock, work for the
// background executor, and the inbox through which any thread posts work to the UI thread.

#include "gui/exec/background.h"
#include "gui/exec/clock.h"
#include "gui/exec/scheduler.h"
#include "gui/exec/task.h"
#include "gui/forward.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vumo::gui {

// A copyable, thread-safe way to run work on the UI thread.
class UiPoster {
public:
    UiPoster() = default;
    // False when the App is gone (the work is dropped on the caller's thread).
    bool post(std::move_only_function<void(App&)> work) const;

private:
    friend class Executor;
    explicit UiPoster(std::shared_ptr<detail::Inbox> inbox)
        : m_inbox(std::move(inbox))
    {
    }
    std::shared_ptr<detail::Inbox> m_inbox;
};

namespace detail {

template<class R> struct BackgroundState {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value; // written by the job
    bool done = false; // UI thread
    std::optional<Waker> waiter; // UI thread
};

template<class R> struct BackgroundAwaiter {
    std::shared_ptr<BackgroundState<R>> state;

    explicit BackgroundAwaiter(std::shared_ptr<BackgroundState<R>> state)
        : state(std::move(state))
    {
    }
    BackgroundAwaiter(BackgroundAwaiter const&) = delete;
    ~BackgroundAwaiter() { state->waiter.reset(); }
    bool await_ready() const { return state->done; }
    void await_suspend(std::coroutine_handle<> awaiting) { state->waiter = Scheduler::current().waker(awaiting); }
    R await_resume()
    {
        if constexpr (!std::is_void_v<R>)
            return std::move(*state->value);
    }
};

template<class R> Task<R> await_background(std::shared_ptr<BackgroundState<R>> state)
{
    BackgroundAwaiter<R> awaiter(std::move(state));
    if constexpr (std::is_void_v<R>)
        co_await awaiter;
    else
        co_return co_await awaiter;
}

struct TimerAwaiter {
    Duration duration;
    std::weak_ptr<Scheduler> scheduler;
    std::optional<TimerKey> key;

    explicit TimerAwaiter(Duration duration)
        : duration(duration)
    {
    }
    TimerAwaiter(TimerAwaiter const&) = delete;
    ~TimerAwaiter();
    bool await_ready() const { return duration <= Duration::zero(); }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() { key.reset(); }
};

// Keeps `f` alive in the frame while the task it returns runs: the captures of a coroutine lambda
// live in the lambda, not in the task's frame.
template<class F, class... Args> auto run_owned(F f, Args... args) -> std::invoke_result_t<F&, Args...>
{
    auto task = std::invoke(f, std::move(args)...);
    co_return co_await task;
}

} // namespace detail

class Executor {
public:
    Executor(Clock& clock, BackgroundExecutor& background, std::move_only_function<void()> wake);
    Executor(Executor const&) = delete;
    Executor& operator=(Executor const&) = delete;
    ~Executor();

    // Runs the task on the UI thread from the next turn of the loop on.
    template<class T> Task<T> spawn(Task<T> task)
    {
        if (task.is_spawned() || !task)
            return task;
        Task<T> spawned(std::exchange(task.m_frame, {}));
        spawned.m_root = m_scheduler->spawn(spawned.m_frame);
        spawned.m_scheduler = m_scheduler;
        if (!spawned.m_root.generation) // shut down: the frame is gone
            spawned.m_frame = {};
        return spawned;
    }

    // Runs f() on the background executor; awaiting the task gives its result on the UI thread.
    // The work starts now; dropping the task drops the result, not the work.
    template<class F> auto background(F f) -> Task<std::invoke_result_t<F&>>
    {
        using R = std::invoke_result_t<F&>;
        auto state = std::make_shared<detail::BackgroundState<R>>();
        m_background.submit([state, f = std::move(f), inbox = m_scheduler->inbox()]() mutable {
            if constexpr (std::is_void_v<R>) {
                f();
                state->value.emplace(true);
            } else {
                state->value.emplace(f());
            }
            (void)inbox->post([state](App&) {
                state->done = true;
                if (auto waiter = std::exchange(state->waiter, std::nullopt))
                    waiter->wake();
            });
        });
        return detail::await_background<R>(std::move(state));
    }

    // Thread-safe: runs work on the UI thread, inside an update. False when the App is gone.
    bool post(std::move_only_function<void(App&)> work) const;
    UiPoster poster() const { return UiPoster(m_scheduler->inbox()); }

    Clock& clock() const { return m_scheduler->clock(); }

    // The UI loop (the App's).
    // Runs posted work; false when there was none.
    bool run_posted(App& app);
    bool fire_due_timers() { return m_scheduler->fire_due_timers(); }
    // Resumes the ready tasks, each step inside an update; false when none was ready.
    bool run_ready(App& app);
    std::optional<Instant> next_deadline() const { return m_scheduler->next_deadline(); }
    // Destroys every task and closes the inbox.
    void shut_down();

private:
    std::shared_ptr<detail::Scheduler> m_scheduler;
    BackgroundExecutor& m_background;
};

// A task that resumes on the UI thread once `duration` has passed on the App's clock. Await it
// from a task.
Task<void> timer(Duration duration);

// Thread-safe: runs work on the UI thread of the App made last (the program's only one). False
// when there is none.
bool post_to_ui(std::move_only_function<void(App&)> work);

} // namespace vumo::gui
