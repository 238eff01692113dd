#include "platform/windows/hotkey.h"

#include <limits>

namespace vumo {

namespace {
constexpr uint32_t key_e = 0x45;
constexpr uint32_t key_left_win = 0x5B;
constexpr uint32_t key_right_win = 0x5C;
} // namespace

std::string HotkeyError::to_string() const
{
    switch (m_kind) {
    case Kind::InUse:
        return "another program already uses this key";
    case Kind::Unsupported:
        return "the system can't register this key";
    case Kind::Failed:
        break;
    }
    return m_text;
}

void WinEHookState::reset()
{
    swallowing_e.store(false);
    last_event_tick.store(0);
    last_win_down_tick.store(0);
    modified_win_e_tick.store(0);
    modified_win_e_keys.store(0);
    max_hook_lag_ms.store(0);
}

WinEHookState& win_e_hook_state()
{
    static WinEHookState s_state;
    return s_state;
}

HookDecision decide_win_e(
    WinEHookState& state, HookKeyEvent const& event, uint32_t now, std::function<HeldModifiers()> const& held)
{
    uint32_t const lag = now - event.time;
    if (lag >= 200 && lag <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - 1) {
        uint32_t seen = state.max_hook_lag_ms.load();
        while (lag > seen && !state.max_hook_lag_ms.compare_exchange_weak(seen, lag)) { }
    }
    uint32_t const tick = now == 0 ? 1 : now;
    auto const touch = [&] { state.last_event_tick.store(tick, std::memory_order_release); };

    if (event.virtual_key != key_e) {
        touch();
        if (event.down && (event.virtual_key == key_left_win || event.virtual_key == key_right_win))
            state.last_win_down_tick.store(tick, std::memory_order_release);
        return {};
    }
    if (!event.down) {
        bool const was_swallowing = state.swallowing_e.exchange(false);
        touch();
        return { .consume = was_swallowing };
    }
    if (state.swallowing_e.load()) {
        touch();
        return { .consume = true };
    }
    HeldModifiers const keys = held();
    if (keys.win && !keys.shift && !keys.ctrl && !keys.alt) {
        state.swallowing_e.store(true);
        touch();
        return { .consume = true, .inject_unassigned_key = true, .signal = true };
    }
    state.swallowing_e.store(false);
    touch();
    if (keys.win) {
        uint32_t const modifiers = (keys.shift ? 1u : 0u) | (keys.ctrl ? 2u : 0u) | (keys.alt ? 4u : 0u);
        state.modified_win_e_keys.store(modifiers, std::memory_order_release);
        state.modified_win_e_tick.store(now, std::memory_order_release);
    }
    return {};
}

} // namespace vumo
