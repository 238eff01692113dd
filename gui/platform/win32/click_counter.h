#pragma once

// Counts the presses of a multiple click the way the system does: a press of the same button
// within the double-click time of the one before, and inside the double-click rectangle centred
// on it, continues the sequence; anything else starts a new one. Positions are device pixels,
// times milliseconds of the message clock (which wraps after about 49 days).

#include "gui/window/mouse_event.h"

#include <cstdint>
#include <optional>

namespace vumo::gui {

struct DoubleClickRules {
    uint32_t time_ms = 500; // GetDoubleClickTime
    int32_t width = 4; // SM_CXDOUBLECLK
    int32_t height = 4; // SM_CYDOUBLECLK
};

class ClickCounter {
public:
    explicit ClickCounter(DoubleClickRules rules = {})
        : m_rules(rules)
    {
    }

    void set_rules(DoubleClickRules rules) { m_rules = rules; }
    // The count of this press: 1 for a single press, 2 for the second of a double click, ...
    uint32_t press(MouseButton button, int32_t x, int32_t y, uint32_t time_ms);
    // The count of the press that the release of `button` ends (1 when none is known).
    uint32_t release(MouseButton button) const;
    // The pointer moved far away, another window took the input, or a key was pressed: the next
    // press starts afresh.
    void reset() { m_last.reset(); }

private:
    struct Press {
        MouseButton button;
        int32_t x;
        int32_t y;
        uint32_t time_ms;
        uint32_t count;
    };

    DoubleClickRules m_rules;
    std::optional<Press> m_last;
};

} // namespace vumo::gui
