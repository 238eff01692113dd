#pragma once

// What a reorderable list (the sidebar's pinned places, the tabs, the home page's cards, the menu
// preferences' rows) keeps while the user drags one of its items to a new place, so that the
// other items glide aside and the dropped one glides into its slot. The owner decides when a
// drag starts, which slot the pointer is over and what the new order is:
//
//     begin_reorder(state, order, pointer, key);            // the drag starts
//     set_pending_order(state, order_with_key_at(slot));    // the pointer passes another slot
//     ... the rows, drawn in the pending order, each through motion_item(state.tracker(), key, row)
//     commit(state.shown_order(order)); state.tracker()->set_glide(key, pointer, grab, 1.1f);
//     state.tracker()->set_pending({ key }); end_reorder(state);   // the drop
//     state.tracker()->end_frame(now, state.dragging());     // once per frame
//
// From the keyboard, move_by_key finds the new place of the focused item and moves it.
//
// Keys are the list's own (an index byte, a 64-bit id, a name). UI thread only. The pending order
// and the dragged key are read by the item renders while the owner may change them: a change
// while a read is under way is a broken invariant and stops the program.

#include "gui/layout/geometry.h"
#include "platform/panic.h"
#include "ui/motion/motion_tracker.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vumo::ui {

// The keyboard's moves (bound per list layout: Shift+Alt with the arrows, Home and End).
enum class ReorderStep : uint8_t {
    Earlier,
    Later,
    First,
    Last,
    // In a grid: to the place in the row above or below, as Up and Down go.
    Above,
    Below,
};

// Where the item at `index` of `count` goes, in rows of `columns`; none when it cannot move that
// way.
std::optional<size_t> reorder_target(size_t index, size_t count, ReorderStep step, size_t columns = 1);

template<class K> class ReorderState {
public:
    ReorderState()
        : m_tracker(std::make_shared<MotionTracker<K>>())
    {
    }

    std::shared_ptr<MotionTracker<K>> const& tracker() const { return m_tracker; }
    bool dragging() const { return m_dragging; }
    // Where the drag began, in window coordinates.
    gui::Point start() const { return m_start; }

    // f(std::optional<std::vector<K>> const&): the order shown while a drag runs, none otherwise.
    template<class F> decltype(auto) with_pending_order(F&& f) const
    {
        Reading reading(m_pending_readers);
        return std::forward<F>(f)(m_pending_order);
    }
    // The order to draw: the pending one while a drag runs, else the owner's.
    std::vector<K> shown_order(std::vector<K> const& owners) const
    {
        return with_pending_order([&](auto const& pending) { return pending ? *pending : owners; });
    }
    std::optional<K> dragged_key() const
    {
        Reading reading(m_dragged_readers);
        return m_dragged;
    }

private:
    template<class T> friend void begin_reorder(ReorderState<T>&, std::vector<T>, gui::Point, T);
    template<class T> friend void set_pending_order(ReorderState<T>&, std::vector<T>);
    template<class T> friend void end_reorder(ReorderState<T>&);

    struct Reading {
        explicit Reading(int& readers)
            : readers(readers)
        {
            ++readers;
        }
        ~Reading() { --readers; }
        int& readers;
    };
    void set_pending(std::optional<std::vector<K>> order)
    {
        VUMO_VERIFY(m_pending_readers == 0);
        m_pending_order = std::move(order);
    }
    void set_dragged(std::optional<K> key)
    {
        VUMO_VERIFY(m_dragged_readers == 0);
        m_dragged = std::move(key);
    }

    std::shared_ptr<MotionTracker<K>> m_tracker;
    bool m_dragging = false;
    gui::Point m_start;
    std::optional<K> m_dragged;
    std::optional<std::vector<K>> m_pending_order;
    mutable int m_pending_readers = 0;
    mutable int m_dragged_readers = 0;
};

// A drag of `key` starts at `point`, with the list in `order`.
template<class K> void begin_reorder(ReorderState<K>& state, std::vector<K> order, gui::Point point, K key)
{
    state.m_tracker->begin_drag();
    state.set_pending(std::nullopt);
    state.set_pending(std::move(order));
    state.m_dragging = true;
    state.m_start = point;
    state.set_dragged(std::move(key));
}

// The order shown while the drag runs; the items that change place glide there from where they
// were last drawn. Without a drag only the owner holds the order, and nothing is kept here.
template<class K> void set_pending_order(ReorderState<K>& state, std::vector<K> order)
{
    if (!state.m_dragging)
        return;
    bool const changed = state.with_pending_order([&](auto const& pending) { return !pending || *pending != order; });
    if (!changed)
        return;
    state.m_tracker->next_frame();
    state.set_pending(std::move(order));
}

// The drag is over (the owner has committed the order it wants). Nothing happens without one.
template<class K> void end_reorder(ReorderState<K>& state)
{
    if (!state.m_dragging)
        return;
    state.m_dragging = false;
    state.set_pending(std::nullopt);
    // No item is being dragged any more: a render that draws the dragged one apart must not keep
    // the dropped one lifted.
    state.set_dragged(std::nullopt);
    state.m_tracker->end_drag();
}

// Moves `key` in `order` one step from the keyboard; whether it moved. Items the tracker has
// positions for glide to their new places.
template<class K>
bool move_by_key(ReorderState<K>& state, std::vector<K>& order, K const& key, ReorderStep step, size_t columns = 1)
{
    auto const found = std::find(order.begin(), order.end(), key);
    if (found == order.end())
        return false;
    size_t const from = size_t(found - order.begin());
    auto const to = reorder_target(from, order.size(), step, columns);
    if (!to || *to == from)
        return false;
    state.tracker()->next_frame();
    K moved = std::move(order[from]);
    order.erase(order.begin() + std::ptrdiff_t(from));
    order.insert(order.begin() + std::ptrdiff_t(*to), std::move(moved));
    return true;
}

} // namespace vumo::ui
