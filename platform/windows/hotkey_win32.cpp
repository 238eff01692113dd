#include "platform/error.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/windows/hotkey.h"
#include "platform/windows/power_throttling.h"

#include <windows.h>

#include <optional>

namespace vumo {

namespace {

constexpr char const* hotkey_target = "vumo_platform::windows::hotkey";
constexpr int hotkey_id = 1;

std::string error_text(Error const& error)
{
    return OsError { error.code(), system_message(error.code()) }.to_string();
}

std::string last_error_text() { return error_text(Error::from_win32(GetLastError(), "")); }

Locked<std::optional<Sender<std::monostate>>>& win_e_signal()
{
    static Locked<std::optional<Sender<std::monostate>>> s_signal;
    return s_signal;
}

HeldModifiers held_modifiers()
{
    auto const held = [](int key) { return GetAsyncKeyState(key) < 0; };
    return {
        .win = held(VK_LWIN) || held(VK_RWIN), .shift = held(VK_SHIFT), .ctrl = held(VK_CONTROL), .alt = held(VK_MENU)
    };
}

} // namespace

void hotkey_thread(HotkeyStartRequest request)
{
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    if (!RegisterHotKey(nullptr, hotkey_id, request.modifiers, request.virtual_key)) {
        DWORD const error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
            request.reply.send(std::unexpected(HotkeyError::in_use()));
        } else {
            int32_t const code = hresult_from_win32(error);
            request.reply.send(
                std::unexpected(HotkeyError::failed(OsError { code, system_message(code) }.to_string())));
        }
        return;
    }
    request.reply.send(static_cast<uint32_t>(GetCurrentThreadId()));
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_HOTKEY)
            request.presses.send(std::monostate {});
    }
    if (!UnregisterHotKey(nullptr, hotkey_id))
        VUMO_LOG_DEBUG(hotkey_target, "global hotkey: could not unregister: {}", last_error_text());
}

void set_win_e_signal(Sender<std::monostate> signal)
{
    win_e_signal().with_locked([&](auto& slot) {
        if (signal.is_closed())
            slot.reset();
        else
            slot = std::move(signal);
    });
}

Result<void*> install_keyboard_hook()
{
    HHOOK const hook
        = SetWindowsHookExW(WH_KEYBOARD_LL, reinterpret_cast<HOOKPROC>(&win_e_hook_proc), GetModuleHandleW(nullptr), 0);
    if (!hook)
        return Error::from_win32(GetLastError(), "SetWindowsHookExW");
    return hook;
}

intptr_t __stdcall win_e_hook_proc(int code, uintptr_t wparam, intptr_t lparam)
{
    if (code != HC_ACTION)
        return CallNextHookEx(nullptr, code, wparam, lparam);
    auto const* info = reinterpret_cast<KBDLLHOOKSTRUCT const*>(lparam);
    HookKeyEvent const event {
        .virtual_key = info->vkCode < 0x10000 ? info->vkCode : 0,
        .down = wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN,
        .time = info->time,
    };
    HookDecision const decision = decide_win_e(win_e_hook_state(), event, GetTickCount(), held_modifiers);
    if (decision.inject_unassigned_key) {
        // A lone Win key-up opens the Start menu; an unassigned key between keeps it shut.
        INPUT inputs[2] {};
        for (auto& input : inputs) {
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = 0xE8;
        }
        inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, inputs, sizeof(INPUT));
    }
    if (decision.signal) {
        win_e_signal().with_locked([](auto& slot) {
            if (slot)
                slot->send(std::monostate {});
        });
    }
    if (decision.consume)
        return 1;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

void lower_thread_priority()
{
    constexpr char const* target = "vumo_platform::windows";
    HANDLE const thread = GetCurrentThread();
    if (!SetThreadPriority(thread, THREAD_MODE_BACKGROUND_BEGIN))
        VUMO_LOG_DEBUG(target, "could not lower I/O priority: {}", last_error_text());
    if (!SetThreadPriority(thread, THREAD_PRIORITY_LOWEST))
        VUMO_LOG_DEBUG(target, "could not lower CPU priority: {}", last_error_text());
    if (auto throttled = throttle_current_thread(); !throttled)
        VUMO_LOG_DEBUG(target, "could not turn on EcoQoS: {}", error_text(throttled.error()));
}

} // namespace vumo
