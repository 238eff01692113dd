#include "gui/exec/executor.h"

#include "gui/app/app.h"

namespace vumo::gui {

namespace {

// The inbox of the App made last: the program has one App, tests make one after another.
std::mutex g_ui_inbox_mutex;
std::weak_ptr<detail::Inbox> g_ui_inbox;

} // namespace

namespace detail {

TimerAwaiter::~TimerAwaiter()
{
    if (key) {
        if (auto owner = scheduler.lock())
            owner->cancel_timer(*key);
    }
}

void TimerAwaiter::await_suspend(std::coroutine_handle<> awaiting)
{
    auto& current = Scheduler::current();
    scheduler = current.weak_from_this();
    key = current.add_timer(current.clock().now() + duration, current.waker(awaiting));
}

} // namespace detail

bool UiPoster::post(std::move_only_function<void(App&)> work) const
{
    return m_inbox && m_inbox->post(std::move(work));
}

Executor::Executor(Clock& clock, BackgroundExecutor& background, std::move_only_function<void()> wake)
    : m_scheduler(std::make_shared<detail::Scheduler>(clock, std::move(wake)))
    , m_background(background)
{
    std::lock_guard lock(g_ui_inbox_mutex);
    g_ui_inbox = m_scheduler->inbox();
}

Executor::~Executor()
{
    shut_down();
    std::lock_guard lock(g_ui_inbox_mutex);
    if (!g_ui_inbox.owner_before(m_scheduler->inbox()) && !m_scheduler->inbox().owner_before(g_ui_inbox))
        g_ui_inbox.reset();
}

bool Executor::post(std::move_only_function<void(App&)> work) const
{
    return m_scheduler->inbox()->post(std::move(work));
}

void Executor::shut_down() { m_scheduler->shut_down(); }

bool Executor::run_posted(App& app)
{
    auto work = m_scheduler->inbox()->take();
    for (auto& item : work)
        app.update([&](App& app) { item(app); });
    return !work.empty();
}

bool Executor::run_ready(App& app)
{
    // Only the tasks ready now: tasks that keep waking each other must not keep the loop from
    // its messages.
    size_t budget = m_scheduler->ready_count();
    bool ran = false;
    while (budget-- > 0) {
        auto const root = m_scheduler->pop_ready();
        if (!root)
            break;
        ran = true;
        app.update([&](App&) { m_scheduler->resume(*root); });
        m_scheduler->after_step(*root);
    }
    return ran;
}

Task<void> timer(Duration duration)
{
    detail::TimerAwaiter awaiter(duration);
    co_await awaiter;
}

bool post_to_ui(std::move_only_function<void(App&)> work)
{
    std::shared_ptr<detail::Inbox> inbox;
    {
        std::lock_guard lock(g_ui_inbox_mutex);
        inbox = g_ui_inbox.lock();
    }
    return inbox && inbox->post(std::move(work));
}

} // namespace vumo::gui
