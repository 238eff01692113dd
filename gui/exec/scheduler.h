#pragma once

// The machinery under foreground tasks (see gui/exec/task.h for the model). UI thread only, but
// for the Inbox, which any thread may post to.
//
// A spawned task is a *root*: the outermost coroutine of a chain of awaited tasks, owned by the
// scheduler's root table. Whatever a task waits for (a timer, a channel, a background job,
// another root) keeps a Waker: which root to resume, at which suspension point. Resuming a root
// bumps its serial, so a waker from an earlier suspension can never resume it at the wrong place,
// and a waker of a cancelled root finds a new generation in the slot and does nothing.

#include "gui/exec/clock.h"
#include "gui/forward.h"

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vumo::gui {

namespace detail {

// Work posted to the UI thread, from any thread. (The App is incomplete here, and
// std::move_only_function wants complete argument types: the bodies are in the .cpp.) Closed when the App goes; posting
// then fails and the work is dropped on the poster's thread.
class Inbox {
public:
    explicit Inbox(std::move_only_function<void()> wake)
        : m_wake(std::move(wake))
    {
    }

    bool post(std::move_only_function<void(App&)> work);
    std::vector<std::move_only_function<void(App&)>> take();
    void close();

private:
    std::mutex m_mutex;
    std::vector<std::move_only_function<void(App&)>> m_work;
    // Called under the lock, so that close() waits for a wake in progress and none comes after.
    std::move_only_function<void()> m_wake;
    bool m_closed = false;
};

struct RootId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(RootId, RootId) = default;
};

class Scheduler;

// Resumes one task at the point where it suspended. UI thread only; from another thread, post a
// closure that calls wake() (see wake_from_any_thread).
class Waker {
public:
    Waker() = default;
    void wake() const;
    // Thread-safe: posts the wake to the UI thread.
    void wake_from_any_thread() const;

private:
    friend class Scheduler;
    Waker(std::weak_ptr<Scheduler> scheduler, std::shared_ptr<Inbox> inbox, RootId root, uint64_t serial,
        std::coroutine_handle<> resume)
        : m_scheduler(std::move(scheduler))
        , m_inbox(std::move(inbox))
        , m_root(root)
        , m_serial(serial)
        , m_resume(resume)
    {
    }

    std::weak_ptr<Scheduler> m_scheduler;
    std::shared_ptr<Inbox> m_inbox;
    RootId m_root;
    uint64_t m_serial = 0;
    std::coroutine_handle<> m_resume;
};

struct TimerKey {
    Instant deadline;
    uint64_t sequence = 0;
    friend auto operator<=>(TimerKey const&, TimerKey const&) = default;
};

class Scheduler : public std::enable_shared_from_this<Scheduler> {
public:
    // `wake` asks the UI loop to run soon; it may be called from any thread.
    Scheduler(Clock& clock, std::move_only_function<void()> wake);
    ~Scheduler();

    // The scheduler of the task running on this thread; a broken invariant outside a task.
    static Scheduler& current();
    static Scheduler* current_or_null();

    Clock& clock() const { return m_clock; }
    std::shared_ptr<Inbox> const& inbox() const { return m_inbox; }

    // Roots. The scheduler owns `frame` from now on.
    RootId spawn(std::coroutine_handle<> frame);
    bool is_live(RootId) const;
    bool is_done(RootId) const;
    // The task handle went: a finished root is freed, a running one is cancelled (after its
    // current step, when it is the one running).
    void drop_handle(RootId);
    // Nobody will await the root: it is freed when it finishes.
    void detach(RootId);
    void set_joiner(RootId, Waker);

    // A waker for the running task, suspending at `resume`.
    Waker waker(std::coroutine_handle<> resume);
    void wake(RootId, uint64_t serial, std::coroutine_handle<> resume);

    TimerKey add_timer(Instant deadline, Waker waker);
    void cancel_timer(TimerKey const& key);
    // Wakes the tasks whose deadline has come; false when none had.
    bool fire_due_timers();
    std::optional<Instant> next_deadline() const;

    size_t ready_count() const { return m_ready.size(); }
    // Takes the next ready root; run it with resume(), then after_step() once the update that
    // wraps the step has flushed its effects.
    std::optional<RootId> pop_ready();
    void resume(RootId);
    void after_step(RootId);

    // Destroys every task; tasks spawned from now on are destroyed at once.
    void shut_down();

private:
    struct Root {
        std::coroutine_handle<> frame;
        std::coroutine_handle<> resume_at;
        uint32_t generation = 1;
        uint64_t serial = 0;
        bool live = false;
        bool queued = false;
        bool running = false;
        bool done = false;
        bool detached = false;
        bool cancel_requested = false;
        std::optional<Waker> joiner;
    };

    Root* find(RootId);
    Root const* find(RootId) const;
    void queue(RootId id, Root& root, std::coroutine_handle<> resume);
    void destroy(RootId);

    Clock& m_clock;
    std::shared_ptr<Inbox> m_inbox;
    std::move_only_function<void()> m_wake;
    std::vector<Root> m_roots;
    std::vector<uint32_t> m_free;
    std::deque<RootId> m_ready;
    std::map<TimerKey, Waker> m_timers;
    uint64_t m_timer_sequence = 0;
    std::optional<RootId> m_running;
    bool m_shut_down = false;
};

} // namespace detail
} // namespace vumo::gui
