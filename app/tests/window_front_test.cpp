#include "app/platform/window_front.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <deque>
#include <limits>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;

TEST(WindowFront, ThreadsToAttach)
{
    struct Case {
        uint32_t foreground;
        std::optional<uint32_t> requester;
        std::vector<uint32_t> expected;
    };
    uint32_t const self = 50;
    Case const cases[] = {
        { 70, std::nullopt, { 70 } },
        { 0, std::nullopt, {} },
        { 70, 0, { 70 } },
        { 70, self, { 70 } },
        { self, 30, { 30 } },
        { 70, 70, { 70 } },
        { 70, 30, { 30, 70 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(threads_to_attach(c.foreground, c.requester, self), c.expected)
            << c.foreground << " " << c.requester.value_or(0);
}

// A window system played from a script: the clock moves only when the steps sleep (and a little
// for each call that takes the foreground), and the window comes to front on a chosen try.
struct ScriptedForeground final : ForegroundControl {
    bool minimised = false;
    std::optional<std::chrono::milliseconds> restores_after; // none: stays minimised
    int front_after_raises = -1; // -1: never
    uint32_t front_thread = 70;
    std::optional<std::string> front_class = "Shell_TrayWnd";
    std::vector<uint32_t> refused_threads;

    std::chrono::steady_clock::time_point clock {};
    std::chrono::steady_clock::time_point restored_at {};
    int raises = 0;
    int restores = 0;
    std::vector<std::pair<uint32_t, bool>> attachments;

    bool is_minimised() override
    {
        return minimised && !(restores > 0 && restores_after && clock - restored_at >= *restores_after);
    }
    void restore() override
    {
        ++restores;
        restored_at = clock;
    }
    bool in_front() override { return front_after_raises >= 0 && raises >= front_after_raises; }
    uint32_t foreground_thread() override { return front_thread; }
    uint32_t current_thread() override { return 50; }
    bool attach_input(uint32_t thread, bool attach) override
    {
        attachments.emplace_back(thread, attach);
        return std::find(refused_threads.begin(), refused_threads.end(), thread) == refused_threads.end();
    }
    void raise() override
    {
        ++raises;
        clock += 1ms;
    }
    std::optional<std::string> foreground_class() override { return front_class; }
    std::chrono::steady_clock::time_point now() override { return clock; }
    void sleep(std::chrono::milliseconds d) override { clock += d; }
};

std::vector<std::string> messages(test::LogCapture const& log)
{
    std::vector<std::string> out;
    for (auto const& r : log.starting_with("window to front"))
        out.push_back(r.message);
    return out;
}

TEST(WindowFront, AWindowAlreadyInFrontTakesOneTry)
{
    test::LogCapture log;
    ScriptedForeground system;
    system.front_after_raises = 0;
    EXPECT_TRUE(run_to_front(system, 30));
    EXPECT_EQ(system.raises, 0);
    EXPECT_TRUE(system.attachments.empty());
    EXPECT_EQ(messages(log), std::vector<std::string> { "window to front: yes" });
}

TEST(WindowFront, TriesUntilInFrontAndUndoesEveryAttachmentInTheSameTry)
{
    test::LogCapture log;
    ScriptedForeground system;
    system.front_after_raises = 3;
    system.refused_threads = { 30 };
    EXPECT_TRUE(run_to_front(system, 30));
    EXPECT_EQ(system.raises, 3);
    // Each try joins the requester (refused, so never detached) and the foreground's thread.
    std::vector<std::pair<uint32_t, bool>> const one_try { { 30, true }, { 70, true }, { 70, false } };
    std::vector<std::pair<uint32_t, bool>> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), one_try.begin(), one_try.end());
    EXPECT_EQ(system.attachments, expected);
    // Three raises of 1 ms and two pauses of 40 ms between them.
    EXPECT_EQ(messages(log),
        (std::vector<std::string> { "window to front: took 3 tries over 83 ms", "window to front: yes" }));
}

TEST(WindowFront, ARefusedSwitchNamesTheWindowInFront)
{
    struct Case {
        std::optional<std::string> front_class;
        std::string expected;
    };
    Case const cases[] = {
        { "Shell_TrayWnd", "window to front: refused 21 times over 821 ms; in front: Shell_TrayWnd" },
        { std::nullopt, "window to front: refused 21 times over 821 ms; in front: none" },
    };
    for (auto const& c : cases) {
        test::LogCapture log;
        ScriptedForeground system;
        system.front_class = c.front_class;
        EXPECT_FALSE(run_to_front(system, std::nullopt));
        EXPECT_EQ(messages(log), (std::vector<std::string> { c.expected, "window to front: no" }));
    }
}

TEST(WindowFront, AMinimisedWindowIsRestoredFirstAndTriedEvenWhenItStaysMinimised)
{
    for (auto restores_after : { std::optional(15ms), std::optional<std::chrono::milliseconds>() }) {
        test::LogCapture log;
        ScriptedForeground system;
        system.minimised = true;
        system.restores_after = restores_after;
        system.front_after_raises = 1;
        EXPECT_TRUE(run_to_front(system, std::nullopt));
        EXPECT_EQ(system.restores, 1);
        EXPECT_EQ(system.clock - std::chrono::steady_clock::time_point {}, restores_after.value_or(400ms) + 1ms);
    }
}

TEST(WindowPlace, FrameAroundTheSavedClientArea)
{
    struct Case {
        gui::ScreenRect frame;
        gui::ScreenRect client;
        SavedPlace place;
        float scale;
        FramePlace expected;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    Case const cases[] = {
        { { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, { 100, 100, 800, 600 }, 1.5f, { 150, 150, 1200, 900 } },
        // An odd extra width: 7 pixels to the left, 8 to the right.
        { { 0, 0, 815, 627 }, { 0, 0, 800, 600 }, { 100, 100, 800, 600 }, 1.0f, { 93, 87, 815, 627 } },
        // A frame left of the client area's origin, negative places and halves away from zero.
        { { -8, -31, 808, 608 }, { 0, 0, 800, 600 }, { -10.5f, 0.5f, 640, 480 }, 1.0f, { -19, -18, 656, 519 } },
        { { 0, 0, 16, 39 }, { 0, 0, 0, 0 }, { nan, nan, nan, nan }, 1.0f, { -8, -19, 16, 39 } },
        { { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, { 1, 1, 1, 1 }, nan, { 0, 0, 0, 0 } },
        { { 0, 0, 16, 39 }, { 0, 0, 0, 0 }, { 3e9f, -3e9f, 3e9f, 3e9f }, 1.0f,
            { INT32_MAX - 8, INT32_MIN, INT32_MAX, INT32_MAX } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(frame_for_saved_place(c.frame, c.client, c.place, c.scale), c.expected)
            << c.place.left << " " << c.place.top << " " << c.scale;
}

// A plain top-level window of this thread, destroyed with the test.
struct OwnedWindow {
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
        nullptr, nullptr, nullptr);
    ~OwnedWindow()
    {
        if (hwnd)
            DestroyWindow(hwnd);
    }
};

void pump_messages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST(WindowPlace, PutsTheClientAreaAtTheSavedPlace)
{
    OwnedWindow window;
    ASSERT_TRUE(window.hwnd);
    ASSERT_TRUE(restore_window_place(window.hwnd, { 40, 60, 320, 240 }, 1.25f));
    pump_messages();
    RECT client {};
    ASSERT_TRUE(GetClientRect(window.hwnd, &client));
    EXPECT_EQ(client.right - client.left, 400);
    EXPECT_EQ(client.bottom - client.top, 300);
    RECT frame {};
    ASSERT_TRUE(GetWindowRect(window.hwnd, &frame));
    int const extra_w = (frame.right - frame.left) - 400;
    int const extra_h = (frame.bottom - frame.top) - 300;
    EXPECT_EQ(frame.left, 50 - extra_w / 2);
    EXPECT_EQ(frame.top, 75 - extra_h / 2);
}

TEST(WindowPlace, AWindowThatIsGoneIsNotMovedAndNothingIsLogged)
{
    test::LogCapture log;
    HWND gone;
    {
        OwnedWindow window;
        gone = window.hwnd;
    }
    EXPECT_FALSE(restore_window_place(gone, { 0, 0, 100, 100 }, 1.0f));
    EXPECT_TRUE(log.records().empty());
}

TEST(WindowFront, TwoWindowsComeToTheFrontInTurn)
{
    test::LogCapture log;
    OwnedWindow first;
    OwnedWindow second;
    ASSERT_TRUE(first.hwnd && second.hwnd);
    ShowWindow(second.hwnd, SW_MINIMIZE);
    pump_messages();
    for (HWND hwnd : { second.hwnd, first.hwnd }) {
        size_t const before = log.starting_with("window to front: ").size();
        bring_native_window_to_front(hwnd, GetCurrentThreadId());
        // The thread ends on its own within about 1.2 s; the limit is far from that so that a
        // loaded machine does not fail the test, and the window's messages are pumped meanwhile.
        auto const limit = std::chrono::steady_clock::now() + 30s;
        std::vector<test::CapturedRecord> lines;
        while (std::chrono::steady_clock::now() < limit) {
            pump_messages();
            lines = log.starting_with("window to front: ");
            if (lines.size() > before && (lines.back().message == "window to front: yes"
                    || lines.back().message == "window to front: no"))
                break;
            Sleep(5);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().message, "window to front: yes");
        EXPECT_EQ(GetForegroundWindow(), hwnd);
        EXPECT_FALSE(IsIconic(hwnd));
    }
}

} // namespace
} // namespace vumo::app
