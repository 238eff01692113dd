#include "gui/exec/scheduler.h"

#include "gui/app/app.h"
#include "gui/app/fatal.h"

namespace vumo::gui::detail {

namespace {
thread_local Scheduler* t_current = nullptr;
}

// ---- Inbox

bool Inbox::post(std::move_only_function<void(App&)> work)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_work.push_back(std::move(work));
    if (m_wake)
        m_wake();
    return true;
}

std::vector<std::move_only_function<void(App&)>> Inbox::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_work, {});
}

void Inbox::close()
{
    std::vector<std::move_only_function<void(App&)>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_wake = nullptr;
        dropped.swap(m_work);
    }
}

// ---- Waker

void Waker::wake() const
{
    if (auto scheduler = m_scheduler.lock())
        scheduler->wake(m_root, m_serial, m_resume);
}

void Waker::wake_from_any_thread() const
{
    if (m_inbox)
        (void)m_inbox->post([waker = *this](App&) { waker.wake(); });
}

// ---- Scheduler

Scheduler::Scheduler(Clock& clock, std::move_only_function<void()> wake)
    : m_clock(clock)
    , m_inbox(std::make_shared<Inbox>([this] {
        if (m_wake)
            m_wake();
    }))
    , m_wake(std::move(wake))
{
}

Scheduler::~Scheduler() { shut_down(); }

Scheduler& Scheduler::current()
{
    if (!t_current)
        fatal("a task awaited outside the executor");
    return *t_current;
}

Scheduler* Scheduler::current_or_null() { return t_current; }

Scheduler::Root* Scheduler::find(RootId id)
{
    if (id.index >= m_roots.size())
        return nullptr;
    Root& root = m_roots[id.index];
    return root.live && root.generation == id.generation ? &root : nullptr;
}

Scheduler::Root const* Scheduler::find(RootId id) const { return const_cast<Scheduler*>(this)->find(id); }

RootId Scheduler::spawn(std::coroutine_handle<> frame)
{
    if (m_shut_down) {
        frame.destroy();
        return {};
    }
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_roots.size());
        m_roots.emplace_back();
    }
    Root& root = m_roots[index];
    uint32_t const generation = root.generation;
    root = Root {};
    root.generation = generation;
    root.frame = frame;
    root.live = true;
    RootId const id { index, generation };
    queue(id, root, frame);
    return id;
}

bool Scheduler::is_live(RootId id) const { return find(id) != nullptr; }

bool Scheduler::is_done(RootId id) const
{
    auto const* root = find(id);
    return root && root->done;
}

void Scheduler::drop_handle(RootId id)
{
    Root* root = find(id);
    if (!root)
        return;
    if (root->running)
        root->cancel_requested = true;
    else
        destroy(id);
}

void Scheduler::detach(RootId id)
{
    Root* root = find(id);
    if (!root)
        return;
    if (root->done && !root->running)
        destroy(id);
    else
        root->detached = true;
}

void Scheduler::set_joiner(RootId id, Waker waker)
{
    if (Root* root = find(id))
        root->joiner = std::move(waker);
}

Waker Scheduler::waker(std::coroutine_handle<> resume)
{
    Root* root = m_running ? find(*m_running) : nullptr;
    if (!root)
        fatal("a task suspended outside the executor");
    return Waker(weak_from_this(), m_inbox, *m_running, root->serial, resume);
}

void Scheduler::wake(RootId id, uint64_t serial, std::coroutine_handle<> resume)
{
    Root* root = find(id);
    if (!root || root->serial != serial || root->queued || root->cancel_requested)
        return;
    queue(id, *root, resume);
}

void Scheduler::queue(RootId id, Root& root, std::coroutine_handle<> resume)
{
    root.queued = true;
    root.resume_at = resume;
    bool const was_idle = m_ready.empty();
    m_ready.push_back(id);
    // The loop may be asleep (a wake from a window message, say): make it look.
    if (was_idle && m_wake)
        m_wake();
}

TimerKey Scheduler::add_timer(Instant deadline, Waker waker)
{
    TimerKey const key { deadline, ++m_timer_sequence };
    bool const earliest = m_timers.empty() || key < m_timers.begin()->first;
    m_timers.emplace(key, std::move(waker));
    // The loop sleeps until the earliest deadline it knows: tell it of an earlier one.
    if (earliest && m_wake)
        m_wake();
    return key;
}

void Scheduler::cancel_timer(TimerKey const& key) { m_timers.erase(key); }

bool Scheduler::fire_due_timers()
{
    Instant const now = m_clock.now();
    bool fired = false;
    while (!m_timers.empty() && m_timers.begin()->first.deadline <= now) {
        Waker const waker = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
        waker.wake();
        fired = true;
    }
    return fired;
}

std::optional<Instant> Scheduler::next_deadline() const
{
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first.deadline;
}

std::optional<RootId> Scheduler::pop_ready()
{
    while (!m_ready.empty()) {
        RootId const id = m_ready.front();
        m_ready.pop_front();
        Root* root = find(id);
        if (root && root->queued)
            return id;
    }
    return std::nullopt;
}

void Scheduler::resume(RootId id)
{
    Root* root = find(id);
    if (!root || !root->queued)
        return;
    root->queued = false;
    root->running = true;
    ++root->serial;
    std::coroutine_handle<> const at = root->resume_at;
    Scheduler* const outer = std::exchange(t_current, this);
    std::optional<RootId> const outer_running = std::exchange(m_running, id);
    at.resume();
    m_running = outer_running;
    t_current = outer;

    // The table may have grown while the task ran.
    root = find(id);
    root->running = false;
    if (root->frame.done() && !root->done) {
        root->done = true;
        if (auto joiner = std::exchange(root->joiner, std::nullopt))
            joiner->wake();
    }
}

void Scheduler::after_step(RootId id)
{
    Root* root = find(id);
    if (root && !root->running && (root->cancel_requested || (root->done && root->detached)))
        destroy(id);
}

void Scheduler::destroy(RootId id)
{
    Root* root = find(id);
    std::coroutine_handle<> const frame = root->frame;
    uint32_t generation = root->generation + 1;
    if (generation == 0)
        generation = 1;
    *root = Root {};
    root->generation = generation;
    m_free.push_back(id.index);
    // Last, as the frame's destructors may spawn, cancel or wake other tasks.
    frame.destroy();
}

void Scheduler::shut_down()
{
    if (m_shut_down)
        return;
    m_shut_down = true;
    m_inbox->close();
    for (uint32_t index = 0; index < m_roots.size(); ++index) {
        if (m_roots[index].live)
            destroy(RootId { index, m_roots[index].generation });
    }
    m_ready.clear();
    m_timers.clear();
}

} // namespace vumo::gui::detail
