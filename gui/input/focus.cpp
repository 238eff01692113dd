#include "gui/input/focus.h"

#include <atomic>

namespace vumo::gui {

namespace {

// Handles live on the UI thread, but a counter shared by every window costs nothing to make safe.
std::atomic<uint64_t> g_next_focus_id { 1 };

} // namespace

FocusHandle::FocusHandle()
    : m_state(std::make_shared<State>(State { FocusId(g_next_focus_id.fetch_add(1, std::memory_order_relaxed)) }))
{
}

WeakFocusHandle FocusHandle::downgrade() const { return WeakFocusHandle(id(), m_state); }

std::optional<FocusHandle> WeakFocusHandle::upgrade() const
{
    if (auto state = m_state.lock())
        return FocusHandle(std::move(state));
    return std::nullopt;
}

} // namespace vumo::gui
