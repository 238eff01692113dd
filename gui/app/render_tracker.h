#pragma once

// Which windows need drawing again. While a window renders, every entity read or updated is
// recorded as something that window depends on; notifying one of those entities later marks the
// window dirty. The window code brackets each render with a RenderScope and draws the windows it
// finds dirty (asking the platform for a frame through the dirty callback).

#include "gui/app/entity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vumo::gui {

struct WindowId {
    uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(WindowId, WindowId) = default;
    friend auto operator<=>(WindowId, WindowId) = default;
};

class RenderTracker {
public:
    // A new window, known from now on (and dirty: it has never been drawn).
    WindowId add_window();
    void remove_window(WindowId);
    bool has_window(WindowId) const;

    class [[nodiscard]] RenderScope {
    public:
        RenderScope(RenderScope const&) = delete;
        RenderScope& operator=(RenderScope const&) = delete;
        ~RenderScope() { m_tracker.end_render(); }

    private:
        friend class RenderTracker;
        explicit RenderScope(RenderTracker& tracker)
            : m_tracker(tracker)
        {
        }
        RenderTracker& m_tracker;
    };

    // Records the entities read until the scope ends as the window's dependencies, replacing
    // those of its previous render. Starting a render makes the window clean.
    RenderScope render(WindowId);
    std::optional<WindowId> rendering() const { return m_rendering; }

    void record_read(EntityId id)
    {
        if (m_rendering)
            m_reads.insert(id);
    }
    // Entities the window's last render read.
    std::vector<EntityId> dependencies(WindowId) const;

    // Marks the windows whose last render read the entity.
    void entity_notified(EntityId);
    void entity_released(EntityId);

    void mark_dirty(WindowId);
    void mark_all_dirty();
    bool is_dirty(WindowId) const;
    // The dirty windows, in the order they were added, left dirty.
    std::vector<WindowId> dirty_windows() const;

    // Called whenever a clean window turns dirty (the platform asks for a frame).
    void set_on_dirty(std::move_only_function<void(WindowId)> callback) { m_on_dirty = std::move(callback); }

private:
    struct Window {
        std::unordered_set<EntityId> reads;
        bool dirty = true;
    };

    void end_render();

    std::map<WindowId, Window> m_windows;
    uint64_t m_last_id = 0;
    std::optional<WindowId> m_rendering;
    std::unordered_set<EntityId> m_reads;
    std::move_only_function<void(WindowId)> m_on_dirty;
};

} // namespace vumo::gui

template<> struct std::hash<vumo::gui::WindowId> {
    size_t operator()(vumo::gui::WindowId id) const noexcept { return std::hash<uint64_t>()(id.value); }
};
