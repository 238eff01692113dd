#pragma once

// How the program moves: one switch for all motion (the Windows setting for animations inside
// windows), the appear animations of popups, shelves and panels, the leaving slot that keeps a
// closing panel on screen while it animates out, and the morph of one rectangle and colour into
// another.
//
// UI thread, except that the switch and the leave tokens may be read anywhere.

#include "gui/anim/animation.h"
#include "gui/anim/easing.h"
#include "gui/app/app.h"
#include "gui/element/div.h"
#include "gui/exec/executor.h"
#include "gui/layout/geometry.h"
#include "ui/theme/theme.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace vumo::ui {

using gui::ease_out_cubic;
using gui::ease_out_quint;

bool animations_enabled();
// Follows the Windows setting for animations inside windows (read with the display preferences);
// the caller also sets the reduced-motion flag of each window, so framework animations agree.
void set_animations_enabled(bool enabled);

// Tooltips, context menus and the other small popups: 80 ms.
gui::Animation popup_appear_animation();
// The sidebar's shelf: 120 ms.
gui::Animation shelf_appear_animation();
// Notices, prompts, drop-down popups of settings rows and the window frame's panels: 180 ms.
gui::Animation panel_appear_animation();
// The window frame's fades: 120 ms, linear.
gui::Animation fade_animation();

// How long a closing element stays in its slot.
inline constexpr std::chrono::milliseconds leave_delay { 140 };

// A token no other leaving element has.
uint64_t next_leave_token();

// Laid over an element while it animates out: it takes the pointer, so the leaving element
// answers no press, hover or wheel.
gui::Div leaving_cover();

// The state of an element that is closing, kept by its owner while the element animates out.
template<class S> class LeavingSlot {
public:
    bool is_empty() const { return !m_state; }
    S const* state() const { return m_state ? &*m_state : nullptr; }
    uint64_t token() const { return m_token; }

    void fill(S state, uint64_t token)
    {
        m_state = std::move(state);
        m_token = token;
    }
    void clear() { m_state.reset(); }
    // Empties the slot if it still holds the element of `token`; whether it did.
    bool clear_if(uint64_t token)
    {
        if (!m_state || m_token != token)
            return false;
        m_state.reset();
        return true;
    }

private:
    std::optional<S> m_state;
    uint64_t m_token = 0;
};

// Called when the owner closes a popup or panel: the closing element's state goes into the slot
// for leave_delay and then away, unless a newer element has taken the slot meanwhile. Without
// motion the slot is emptied at once. `slot_of(owner)` finds the slot again when the time is up;
// the timer holds the owner only weakly.
template<class T, class S, class F> void start_leaving(gui::Context<T>& cx, LeavingSlot<S>& slot, S state, F slot_of)
{
    if (!animations_enabled()) {
        slot.clear();
        cx.notify();
        return;
    }
    uint64_t const token = next_leave_token();
    slot.fill(std::move(state), token);
    cx.notify();
    cx.spawn([token, slot_of](gui::WeakEntity<T> owner, gui::AsyncApp async) -> gui::Task<void> {
          auto wait = gui::timer(leave_delay);
          co_await wait;
          (void)owner.update(async.app(), [&](T& value, gui::Context<T>& owner_cx) {
              if (slot_of(value).clear_if(token))
                  owner_cx.notify();
              return 0;
          });
      }).detach();
}

// One rectangle and colour turning into another over 180 ms along ease_out_quint.
class Morph {
public:
    Morph(gui::Bounds from, Color from_color, gui::Bounds to, Color to_color, gui::Instant start);

    struct Frame {
        gui::Bounds bounds;
        Color color;
    };
    // Where the morph is at `now`; after it the morph is done.
    Frame frame(gui::Instant now);
    bool is_done() const { return m_done; }

private:
    gui::Bounds m_from;
    Color m_from_color;
    gui::Bounds m_to;
    Color m_to_color;
    gui::Instant m_start;
    bool m_done = false;
};

Morph start_morph(gui::Bounds from, Color from_color, gui::Bounds to, Color to_color, gui::Instant now);

} // namespace vumo::ui
