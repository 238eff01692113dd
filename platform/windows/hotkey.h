#pragma once

// Keyboard input at the level of the whole desktop: the global hot key thread, the Win+E hook
// that takes Win+E away from Windows so that the program opens instead of File Explorer, and the
// call that makes a worker a background thread.

#include "platform/channel.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vumo {

class HotkeyError {
public:
    enum class Kind : uint8_t {
        InUse, // another program holds the chord
        Unsupported, // the chord cannot be expressed for Windows
        Failed,
    };
    static HotkeyError in_use() { return HotkeyError(Kind::InUse, {}); }
    static HotkeyError unsupported() { return HotkeyError(Kind::Unsupported, {}); }
    static HotkeyError failed(std::string text) { return HotkeyError(Kind::Failed, std::move(text)); }

    Kind kind() const { return m_kind; }
    std::string to_string() const;

    friend bool operator==(HotkeyError const&, HotkeyError const&) = default;

private:
    HotkeyError(Kind kind, std::string text)
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }
    Kind m_kind;
    std::string m_text;
};

// The virtual-key code of the key name of a hot-key text (what follows the modifier prefixes),
// matched exactly in lower case: "a" to "z", "0" to "9", the punctuation keys, "f1" to "f24" and the
// named keys ("enter", "pageup", "delete", ...). None for any other name.
std::optional<uint32_t> hotkey_key_code(std::string_view name);

// What the hot key thread is started with. The reply carries the thread's id (post WM_QUIT to it
// to stop the thread) or why the chord could not be registered.
struct HotkeyStartRequest {
    uint32_t modifiers = 0; // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN, MOD_NOREPEAT
    uint32_t virtual_key = 0;
    Sender<std::monostate> presses;
    Sender<Result<uint32_t, HotkeyError>> reply;
};

// The body of the "global-hotkey" thread: registers the chord (id 1, no window), replies, then
// sends one value per press until WM_QUIT, and unregisters the chord.
void hotkey_thread(HotkeyStartRequest request);

// The Win+E hook's state, shared with the takeover's threads that watch it.
struct WinEHookState {
    // A plain Win+E key-down was consumed: E repeats and the E key-up are consumed too.
    std::atomic<bool> swallowing_e { false };
    // GetTickCount of the last key event, never 0 once one was seen.
    std::atomic<uint32_t> last_event_tick { 0 };
    std::atomic<uint32_t> last_win_down_tick { 0 };
    // The last E key-down made with Win and another modifier (passed on to Windows), and which
    // modifiers: 1 Shift, 2 Ctrl, 4 Alt.
    std::atomic<uint32_t> modified_win_e_tick { 0 };
    std::atomic<uint32_t> modified_win_e_keys { 0 };
    // The largest delay of 200 ms or more between an event's time stamp and the hook's call.
    std::atomic<uint32_t> max_hook_lag_ms { 0 };

    void reset();
};
WinEHookState& win_e_hook_state();

// The channel that learns of each plain Win+E; set by the takeover, cleared with an empty sender.
void set_win_e_signal(Sender<std::monostate> signal);

struct HookKeyEvent {
    uint32_t virtual_key = 0;
    bool down = false; // WM_KEYDOWN or WM_SYSKEYDOWN; anything else is a key-up
    uint32_t time = 0; // the event's own time stamp, in GetTickCount's clock
};
struct HeldModifiers {
    bool win = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
struct HookDecision {
    bool consume = false; // Windows never sees the event
    bool inject_unassigned_key = false; // a press of the unassigned key 0xE8, so that the Start menu stays shut
    bool signal = false; // a plain Win+E: tell the takeover
};
// The hook's rule for one event. `held` is asked only for an E key-down.
HookDecision decide_win_e(
    WinEHookState& state, HookKeyEvent const& event, uint32_t now, std::function<HeldModifiers()> const& held);

// SetWindowsHookExW(WH_KEYBOARD_LL) with win_e_hook_proc; the installing thread must pump
// messages. An HRESULT on failure.
Result<void*> install_keyboard_hook();
intptr_t __stdcall win_e_hook_proc(int code, uintptr_t wparam, intptr_t lparam);

// Makes the calling thread a background thread: lower I/O, memory and CPU priority and, where
// Windows has it, the efficiency mode. Failures only cost speed and are logged at debug level.
void lower_thread_priority();

} // namespace vumo
