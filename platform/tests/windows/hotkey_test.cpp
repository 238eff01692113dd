#include "platform/windows/hotkey.h"

#include "platform/testing/log_capture.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace vumo;

namespace {

constexpr uint32_t key_e = 0x45;
constexpr uint32_t key_left_win = 0x5B;

struct HookRun {
    WinEHookState state;
    HeldModifiers held;
    int asked = 0;

    HookDecision key(uint32_t vk, bool down, uint32_t now = 1000, uint32_t stamp = 1000)
    {
        return decide_win_e(state, { vk, down, stamp }, now, [&] {
            ++asked;
            return held;
        });
    }
};

} // namespace

TEST(WinEHook, PlainWinEIsTakenWholeAndSignalledOnce)
{
    HookRun run;
    run.held = { .win = true };
    auto const win = run.key(key_left_win, true, 900);
    EXPECT_FALSE(win.consume);
    EXPECT_EQ(run.state.last_win_down_tick, 900u);

    auto const down = run.key(key_e, true);
    EXPECT_TRUE(down.consume);
    EXPECT_TRUE(down.inject_unassigned_key);
    EXPECT_TRUE(down.signal);
    EXPECT_TRUE(run.state.swallowing_e);

    // Repeats are consumed without asking the keyboard again, injecting or signalling.
    for (int i = 0; i < 3; ++i) {
        auto const repeat = run.key(key_e, true);
        EXPECT_TRUE(repeat.consume);
        EXPECT_FALSE(repeat.inject_unassigned_key || repeat.signal);
    }
    EXPECT_EQ(run.asked, 1);

    auto const up = run.key(key_e, false);
    EXPECT_TRUE(up.consume);
    EXPECT_FALSE(run.state.swallowing_e);
    // The next E key-up is an ordinary one.
    EXPECT_FALSE(run.key(key_e, false).consume);
}

TEST(WinEHook, OtherChordsPassToWindows)
{
    struct {
        char const* name;
        HeldModifiers held;
        uint32_t modifiers; // recorded for Win with others; 0 and no tick otherwise
    } const cases[] = {
        { "Win+Shift+E", { .win = true, .shift = true }, 1 },
        { "Win+Ctrl+Alt+E", { .win = true, .ctrl = true, .alt = true }, 6 },
        { "E alone", {}, 0 },
        { "Ctrl+E", { .ctrl = true }, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        HookRun run;
        run.held = c.held;
        run.state.swallowing_e = false;
        auto const d = run.key(key_e, true, 5000, 5000);
        EXPECT_FALSE(d.consume || d.inject_unassigned_key || d.signal);
        EXPECT_FALSE(run.state.swallowing_e);
        EXPECT_EQ(run.state.modified_win_e_keys, c.modifiers);
        EXPECT_EQ(run.state.modified_win_e_tick, c.modifiers ? 5000u : 0u);
        EXPECT_EQ(run.state.last_event_tick, 5000u);
        EXPECT_FALSE(run.key(key_e, false).consume);
    }
}

TEST(WinEHook, KeepsTheLargestLagAndNeverATickOfZero)
{
    HookRun run;
    run.key('A', true, 10150, 10000); // 150 ms: not a lag
    EXPECT_EQ(run.state.max_hook_lag_ms, 0u);
    run.key('A', true, 10250, 10000);
    EXPECT_EQ(run.state.max_hook_lag_ms, 250u);
    run.key('A', true, 10220, 10000);
    EXPECT_EQ(run.state.max_hook_lag_ms, 250u);
    // A stamp from after the call (the clock wrapped backwards) is no lag.
    run.key('A', true, 10000, 10100);
    EXPECT_EQ(run.state.max_hook_lag_ms, 250u);

    run.key('A', true, 0, 0);
    EXPECT_EQ(run.state.last_event_tick, 1u);
    run.key(key_left_win, true, 0, 0);
    EXPECT_EQ(run.state.last_win_down_tick, 1u);
}

TEST(Hotkey, RegistersReportsPressesAndRefusesAChordInUse)
{
    auto [presses, pressed] = channel<std::monostate>();
    auto [reply, replied] = channel<Result<uint32_t, HotkeyError>>();
    // A chord no desktop binds.
    constexpr uint32_t modifiers = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
    constexpr uint32_t key = VK_F9;
    auto first = VUMO_MUST(Thread::spawn(
        "global-hotkey", [request = HotkeyStartRequest { modifiers, key, presses, reply }](std::stop_token) mutable {
            hotkey_thread(std::move(request));
        }));
    auto const started = replied.recv_for(std::chrono::seconds(10));
    ASSERT_TRUE(started && *started) << (started && !*started ? started->error().to_string() : "no reply");
    uint32_t const thread_id = **started;

    // A second registration of the chord, from another thread, is refused.
    auto [other_reply, other_replied] = channel<Result<uint32_t, HotkeyError>>();
    auto second = VUMO_MUST(Thread::spawn("global-hotkey",
        [request = HotkeyStartRequest { modifiers, key, presses, other_reply }](
            std::stop_token) mutable { hotkey_thread(std::move(request)); }));
    auto const refused = other_replied.recv_for(std::chrono::seconds(10));
    second.join();
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error(), HotkeyError::in_use());
    EXPECT_EQ(refused->error().to_string(), "another program already uses this key");

    // A WM_HOTKEY reaching the thread becomes a press.
    ASSERT_TRUE(PostThreadMessageW(thread_id, WM_HOTKEY, 1, 0));
    EXPECT_TRUE(pressed.recv_for(std::chrono::seconds(10)));
    ASSERT_TRUE(PostThreadMessageW(thread_id, WM_QUIT, 0, 0));
    first.join();
    presses.close();
    EXPECT_FALSE(pressed.recv_for(std::chrono::seconds(1)));
}

TEST(Hotkey, ErrorTexts)
{
    EXPECT_EQ(HotkeyError::unsupported().to_string(), "the system can't register this key");
    EXPECT_EQ(HotkeyError::failed("the hotkey thread ended").to_string(), "the hotkey thread ended");
}

TEST(ThreadPriority, LowersTheCallingThread)
{
    test::LogCapture capture("trace");
    int priority = 0;
    auto worker = VUMO_MUST(Thread::spawn("priority-test", [&](std::stop_token) {
        lower_thread_priority();
        priority = GetThreadPriority(GetCurrentThread());
    }));
    worker.join();
    EXPECT_EQ(priority, THREAD_PRIORITY_LOWEST);
    // Whatever this system lacks is logged at debug level only.
    for (auto const& record : capture.records()) {
        if (record.target == "vumo_platform::windows") {
            EXPECT_EQ(record.level, log::Level::Debug) << record.message;
        }
    }
}

TEST(WinEHook, TakesInjectedWinEAwayFromWindows)
{
    auto [signal, signals] = channel<std::monostate>();
    set_win_e_signal(std::move(signal));
    win_e_hook_state().reset();
    std::atomic<DWORD> hook_thread_id = 0;
    std::atomic<bool> installed = false;
    auto hook_thread = VUMO_MUST(Thread::spawn("win-e-hook", [&](std::stop_token) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        auto const hook = install_keyboard_hook();
        installed = hook.has_value();
        hook_thread_id = GetCurrentThreadId();
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        if (hook)
            UnhookWindowsHookEx(static_cast<HHOOK>(*hook));
    }));
    for (int i = 0; i < 400 && hook_thread_id == 0; ++i)
        Sleep(5);
    ASSERT_TRUE(installed);

    auto const key = [](WORD vk, bool up) {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return input;
    };
    INPUT inputs[] = { key(VK_LWIN, false), key('E', false), key('E', false), key('E', true), key(VK_LWIN, true) };
    ASSERT_EQ(SendInput(5, inputs, sizeof(INPUT)), 5u);
    EXPECT_TRUE(signals.recv_for(std::chrono::seconds(5)));
    EXPECT_FALSE(signals.recv_for(std::chrono::milliseconds(200)));
    auto& state = win_e_hook_state();
    EXPECT_FALSE(state.swallowing_e);
    EXPECT_NE(state.last_win_down_tick.load(), 0u);
    EXPECT_NE(state.last_event_tick.load(), 0u);

    PostThreadMessageW(hook_thread_id, WM_QUIT, 0, 0);
    hook_thread.join();
    set_win_e_signal({});
}

TEST(HotkeyKeyCode, NamesAndTheirCodes)
{
    struct {
        char const* name;
        std::optional<uint32_t> code;
    } const cases[] = {
        { "f", 0x46 },
        { "f1", 0x70 },
        { "f24", 0x87 },
        { "f+5", 0x74 },
        { "f25", std::nullopt },
        { "f0", std::nullopt },
        { "fx", std::nullopt },
        { "f ", std::nullopt },
        { "e", 0x45 },
        { "7", 0x37 },
        { "`", 0xC0 },
        { "\\", 0xDC },
        { "pagedown", 0x22 },
        { "delete", 0x2E },
        { "", std::nullopt },
        { "A", std::nullopt },
        { "Esc", std::nullopt },
        { "Space", std::nullopt },
        { "del", std::nullopt },
        { "\xC3\xA9", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hotkey_key_code(c.name), c.code);
    }
}
