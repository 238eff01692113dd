#pragma once

// Items of a list that change place glide there: the list keeps a MotionTracker, wraps each
// item's element with motion_item, and the item is drawn first where it was seen in the frame
// before the change, then travels to its new place along ease_out_quint in 180 ms.
//
//     tracker->next_frame();        // right before the owner reorders or changes the list
//     ... motion_item(tracker, key, row_element) for each row while rendering ...
//     tracker->end_frame(now, drag_running);   // once per frame after the list is drawn
//
// Keys are whatever identifies an item in its list (a byte, a 64-bit id, a name). An idle tracker
// holds no positions and its items are drawn as they are. UI thread only.

#include "gui/app/app.h"
#include "gui/element/element.h"
#include "gui/exec/clock.h"
#include "gui/layout/geometry.h"
#include "gui/window/window.h"
#include "platform/panic.h"
#include "ui/motion/motion.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vumo::ui {

// A move glides for this long and is forgotten this long after it started.
inline constexpr std::chrono::milliseconds glide_duration { 180 };
inline constexpr std::chrono::milliseconds move_lifetime { 240 };

template<class K> class MotionTracker {
public:
    bool is_idle() const { return !m_active && !m_previous && m_moves.empty() && !m_pending; }
    bool is_dragging() const { return m_active; }

    // A drag in the list starts: positions and moves so far are forgotten.
    void begin_drag()
    {
        if (!animations_enabled())
            return;
        Borrow borrow(*this);
        m_active = true;
        m_current.clear();
        m_moves.clear();
        m_previous.reset();
        m_glide.reset();
    }

    // The drag is over: the tracker no longer holds its items while nothing moves; moves under
    // way run on to their end.
    void end_drag()
    {
        Borrow borrow(*this);
        m_active = false;
    }

    // The item's next move starts from under the pointer, held at `grab` from its top-left corner
    // and drawn at `scale` (1.1 for an item lifted by a drag).
    void set_glide(K key, gui::Point pointer, gui::Point grab, float scale)
    {
        if (!animations_enabled())
            return;
        Borrow borrow(*this);
        m_glide = Glide { std::move(key), pointer, grab, scale, false };
    }

    // The positions drawn last become the starting points of the coming change.
    void next_frame()
    {
        if (!animations_enabled() || m_current.empty())
            return;
        Borrow borrow(*this);
        m_previous = m_current;
        m_previous_aged = false;
    }

    // Items the owner keeps aside for the next frames (a dropped item on its way, say); dropped at
    // the second end of frame after it was set.
    void set_pending(std::vector<K> keys)
    {
        if (!animations_enabled())
            return;
        m_pending = std::move(keys);
        m_pending_aged = false;
    }
    std::vector<K> const* pending() const { return m_pending ? &*m_pending : nullptr; }

    void end_frame(gui::Instant now, bool keep_drag)
    {
        if (!animations_enabled())
            return;
        Borrow borrow(*this);
        if (!keep_drag)
            m_active = false;
        if (m_previous) {
            if (m_previous_aged)
                m_previous.reset();
            else
                m_previous_aged = true;
        }
        if (m_pending) {
            if (m_pending_aged)
                m_pending.reset();
            else
                m_pending_aged = true;
        }
        std::erase_if(m_moves, [&](auto const& entry) { return now - entry.second.start >= move_lifetime; });
        if (is_idle())
            m_current.clear();
    }

    // Where the item laid out at `origin` with `size` is drawn at `now`, as an offset from its
    // place; records where it was drawn.
    gui::Point place(K const& key, gui::Point origin, gui::Size size, gui::Instant now)
    {
        Borrow borrow(*this);
        if (m_previous) {
            if (auto const seen = m_previous->find(key); seen != m_previous->end())
                start_or_drop(key, seen->second - origin, now);
        }
        if (m_glide && !m_glide->consumed && m_glide->key == key) {
            m_glide->consumed = true;
            gui::Point const half { size.width / 2, size.height / 2 };
            gui::Point const held_centre = m_glide->pointer
                + gui::Point { m_glide->scale * (half.x - m_glide->grab.x),
                      m_glide->scale * (half.y - m_glide->grab.y) };
            gui::Point const d = held_centre - (origin + half);
            if (std::abs(d.x) > 0.5f || std::abs(d.y) > 0.5f)
                m_moves[key] = Move { d, now };
        }
        gui::Point offset;
        if (auto const move = m_moves.find(key); move != m_moves.end() && now - move->second.start < move_lifetime) {
            float const t
                = std::chrono::duration<float>(now - move->second.start) / std::chrono::duration<float>(glide_duration);
            float const remaining = std::pow(1 - std::min(t, 1.0f), 5.0f);
            offset = { move->second.offset.x * remaining, move->second.offset.y * remaining };
        }
        m_current[key] = origin + offset;
        return offset;
    }

private:
    struct Move {
        gui::Point offset;
        gui::Instant start;
    };
    struct Glide {
        K key;
        gui::Point pointer;
        gui::Point grab;
        float scale = 1;
        bool consumed = false;
    };
    // One operation at a time: a nested one is a broken invariant.
    struct Borrow {
        explicit Borrow(MotionTracker& tracker)
            : tracker(tracker)
        {
            VUMO_VERIFY(!tracker.m_borrowed);
            tracker.m_borrowed = true;
        }
        ~Borrow() { tracker.m_borrowed = false; }
        MotionTracker& tracker;
    };

    void start_or_drop(K const& key, gui::Point d, gui::Instant now)
    {
        if (std::abs(d.x) <= 0.5f && std::abs(d.y) <= 0.5f) {
            m_moves.erase(key);
            return;
        }
        // The previous positions stay for two frames: the move they started in the first must
        // not start again in the second, or the item would jump back.
        auto const running = m_moves.find(key);
        if (running != m_moves.end() && std::abs(running->second.offset.x - d.x) <= 0.5f
            && std::abs(running->second.offset.y - d.y) <= 0.5f)
            return;
        m_moves[key] = Move { d, now };
    }

    std::map<K, gui::Point> m_current;
    std::optional<std::map<K, gui::Point>> m_previous;
    bool m_previous_aged = false;
    std::map<K, Move> m_moves;
    std::optional<Glide> m_glide;
    bool m_active = false;
    std::optional<std::vector<K>> m_pending;
    bool m_pending_aged = false;
    bool m_borrowed = false;
};

// The item's element, moved each frame by its tracker (children included).
template<class K> class MotionElement final : public gui::Element {
public:
    MotionElement(std::shared_ptr<MotionTracker<K>> tracker, K key, gui::AnyElement child)
        : m_tracker(std::move(tracker))
        , m_key(std::move(key))
        , m_child(std::move(child))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override
    {
        return m_child.request_layout(window, app);
    }
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        m_offset = m_tracker->place(m_key, bounds.origin, bounds.size, app.clock().now());
        if (m_offset.x != 0 || m_offset.y != 0)
            window.request_animation_frame();
        window.with_element_offset(m_offset, [&] { m_child.prepaint(window, app); });
    }
    void paint(gui::Bounds, gui::Window& window, gui::App& app) override
    {
        window.with_element_offset(m_offset, [&] { m_child.paint(window, app); });
    }

private:
    std::shared_ptr<MotionTracker<K>> m_tracker;
    K m_key;
    gui::AnyElement m_child;
    gui::Point m_offset;
};

template<class K, class E>
gui::AnyElement motion_item(std::shared_ptr<MotionTracker<K>> const& tracker, K key, E&& element)
{
    if (!animations_enabled() || tracker->is_idle())
        return gui::into_any_element(std::forward<E>(element));
    return gui::AnyElement(MotionElement<K>(tracker, std::move(key), gui::into_any_element(std::forward<E>(element))));
}

} // namespace vumo::ui
