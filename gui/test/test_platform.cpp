#include "gui/test/test_platform.h"

namespace vumo::gui::test {

void DeterministicBackground::submit(std::move_only_function<void()> job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

bool DeterministicBackground::run_next()
{
    std::move_only_function<void()> job;
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.empty())
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    job();
    return true;
}

size_t DeterministicBackground::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

void TestPlatform::run_until_parked(LoopHandler& handler)
{
    for (;;) {
        bool const ran = handler.run_pending();
        if (!ran && !m_background.run_next())
            break;
    }
}

void TestPlatform::advance_clock(LoopHandler& handler, Duration by)
{
    Instant const target = m_clock.now() + by;
    run_until_parked(handler);
    for (auto next = handler.next_deadline(); next && *next <= target; next = handler.next_deadline()) {
        if (*next > m_clock.now())
            m_clock.set(*next);
        run_until_parked(handler);
    }
    m_clock.set(target);
    run_until_parked(handler);
}

void TestPlatform::run(LoopHandler& handler)
{
    m_quit = false;
    while (!m_quit) {
        run_until_parked(handler);
        if (m_quit)
            break;
        auto const next = handler.next_deadline();
        if (!next)
            break;
        if (*next > m_clock.now())
            m_clock.set(*next);
    }
}

} // namespace vumo::gui::test
