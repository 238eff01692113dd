#include "gui/app/render_tracker.h"

#include "gui/app/fatal.h"

#include <algorithm>

namespace vumo::gui {

WindowId RenderTracker::add_window()
{
    WindowId const id { ++m_last_id };
    m_windows.emplace(id, Window {});
    return id;
}

void RenderTracker::remove_window(WindowId id)
{
    m_windows.erase(id);
    if (m_rendering == id)
        m_reads.clear();
}

bool RenderTracker::has_window(WindowId id) const { return m_windows.contains(id); }

RenderTracker::RenderScope RenderTracker::render(WindowId id)
{
    if (m_rendering)
        fatal("a window rendered while another window is rendering");
    if (auto window = m_windows.find(id); window != m_windows.end())
        window->second.dirty = false;
    m_rendering = id;
    m_reads.clear();
    return RenderScope(*this);
}

void RenderTracker::end_render()
{
    // The window may have been removed while it rendered.
    if (auto window = m_windows.find(*m_rendering); window != m_windows.end())
        window->second.reads = std::move(m_reads);
    m_reads = {};
    m_rendering.reset();
}

std::vector<EntityId> RenderTracker::dependencies(WindowId id) const
{
    std::vector<EntityId> result;
    if (auto window = m_windows.find(id); window != m_windows.end())
        result.assign(window->second.reads.begin(), window->second.reads.end());
    std::sort(result.begin(), result.end());
    return result;
}

void RenderTracker::entity_notified(EntityId entity)
{
    // The dirty callback may add or remove windows: collect first.
    std::vector<WindowId> readers;
    for (auto const& [id, window] : m_windows) {
        if (window.reads.contains(entity))
            readers.push_back(id);
    }
    for (WindowId const id : readers)
        mark_dirty(id);
}

void RenderTracker::entity_released(EntityId entity)
{
    for (auto& [id, window] : m_windows)
        window.reads.erase(entity);
}

void RenderTracker::mark_dirty(WindowId id)
{
    auto window = m_windows.find(id);
    if (window == m_windows.end() || window->second.dirty)
        return;
    window->second.dirty = true;
    if (m_on_dirty)
        m_on_dirty(id);
}

void RenderTracker::mark_all_dirty()
{
    std::vector<WindowId> ids;
    for (auto const& [id, window] : m_windows)
        ids.push_back(id);
    for (WindowId const id : ids)
        mark_dirty(id);
}

bool RenderTracker::is_dirty(WindowId id) const
{
    auto window = m_windows.find(id);
    return window != m_windows.end() && window->second.dirty;
}

std::vector<WindowId> RenderTracker::dirty_windows() const
{
    std::vector<WindowId> result;
    for (auto const& [id, window] : m_windows) {
        if (window.dirty)
            result.push_back(id);
    }
    return result;
}

} // namespace vumo::gui
