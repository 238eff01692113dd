#include "platform/windows/hotkey.h"

#include <algorithm>
#include <limits>
#include <utility>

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

std::optional<uint32_t> hotkey_key_code(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    if (name.size() == 1) {
        char const c = name[0];
        if (c >= 'a' && c <= 'z')
            return static_cast<uint32_t>(c - 'a' + 'A');
        if (c >= '0' && c <= '9')
            return static_cast<uint32_t>(c);
        switch (c) {
        case '\'':
            return 0xDE;
        case ',':
            return 0xBC;
        case '-':
            return 0xBD;
        case '.':
            return 0xBE;
        case '/':
            return 0xBF;
        case ';':
            return 0xBA;
        case '=':
            return 0xBB;
        case '[':
            return 0xDB;
        case '\\':
            return 0xDC;
        case ']':
            return 0xDD;
        case '`':
            return 0xC0;
        default:
            return std::nullopt;
        }
    }
    if (name[0] == 'f') {
        std::string_view digits = name.substr(1);
        if (digits.starts_with('+'))
            digits.remove_prefix(1);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            int number = 0;
            for (char const c : digits)
                number = std::min(number * 10 + (c - '0'), 1000);
            if (number >= 1 && number <= 24)
                return static_cast<uint32_t>(0x70 + number - 1);
            return std::nullopt;
        }
    }
    static constexpr std::pair<std::string_view, uint32_t> named[] = {
        { "backspace", 0x08 },
        { "tab", 0x09 },
        { "enter", 0x0D },
        { "escape", 0x1B },
        { "space", 0x20 },
        { "pageup", 0x21 },
        { "pagedown", 0x22 },
        { "end", 0x23 },
        { "home", 0x24 },
        { "left", 0x25 },
        { "up", 0x26 },
        { "right", 0x27 },
        { "down", 0x28 },
        { "insert", 0x2D },
        { "delete", 0x2E },
    };
    for (auto const& [text, code] : named)
        if (text == name)
            return code;
    return std::nullopt;
}

} // namespace vumo
