#include "gui/platform/win32/click_counter.h"

#include <cstdlib>

namespace vumo::gui {

uint32_t ClickCounter::press(MouseButton button, int32_t x, int32_t y, uint32_t time_ms)
{
    uint32_t count = 1;
    if (m_last && m_last->button == button) {
        // Unsigned difference: right across the wrap of the message clock.
        uint32_t const elapsed = time_ms - m_last->time_ms;
        // The rectangle is centred on the previous press: half its size to either side.
        bool const near = std::abs(x - m_last->x) <= m_rules.width / 2 && std::abs(y - m_last->y) <= m_rules.height / 2;
        if (elapsed <= m_rules.time_ms && near)
            count = m_last->count + 1;
    }
    m_last = Press { button, x, y, time_ms, count };
    return count;
}

uint32_t ClickCounter::release(MouseButton button) const
{
    return m_last && m_last->button == button ? m_last->count : 1;
}

} // namespace vumo::gui
