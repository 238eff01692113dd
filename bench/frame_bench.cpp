// Frames of a program window on screen with 50 tabs (10 pinned) in the title bar, the active one
// split in two panes, at 1280 x 800 with the CPU renderer: a quiet frame (nothing changed; the
// window is only asked to draw again) and a frame after switching to the next tab, 300 of each
// after a warm-up, p50 and p95 of the whole frame and of its element tree. The floor, measured in
// the same run: the blit of a 1280 x 800 frame to the window (the one system call a frame of the
// CPU renderer cannot avoid). Also the allocations that the window's per-frame upkeep (its title
// and its session record) makes in a quiet frame.
//
//   tools/wine-exec build build/bench/bench_frame.exe

#include "bench/percentile.h"
#include "app/settings/settings_store.h"
#include "app/start/workspace_window.h"
#include "app/workspace/workspace.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"

#include <fmt/format.h>

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations { 0 };

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vumo;
using vumo::bench::percentile;
using Ms = std::chrono::duration<double, std::milli>;

int const g_frames = 300;
int const g_warm_up = 20;

void report(char const* name, std::vector<double> const& ms, double floor_p50)
{
    double const p50 = percentile(ms, 0.5);
    std::printf("  %-34s p50 %7.3f ms   p95 %7.3f ms   (%.1f x the floor)\n", name, p50, percentile(ms, 0.95),
        floor_p50 > 0 ? p50 / floor_p50 : 0.0);
}

} // namespace

int main()
{
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    gui::Win32PlatformOptions platform_options;
    platform_options.renderer = gui::RendererKind::Cpu;
    platform_options.quit_when_last_window_closes = false;
    auto created = gui::Win32Platform::create(std::move(platform_options));
    if (!created) {
        std::printf("no platform: %s\n", created.error().to_string().c_str());
        return 1;
    }
    gui::Win32Platform& platform = **created;
    gui::App app(std::move(*created));
    (void)app::init_settings_store(app, std::nullopt);
    app::update_settings(app, [](app::Settings& s) {
        s.tab_layout = app::TabLayout::Horizontal;
        s.tab_strip_place = app::TabStripPlace::TitleBar;
    });
    auto opened = app::open_workspace_window(app, { "C:\\", app.clock().now() });
    if (!opened) {
        std::printf("no window\n");
        return 1;
    }
    gui::NativeWindow& native = *platform.window(opened->id);
    HWND const hwnd = native.hwnd();
    RECT frame {};
    RECT client {};
    GetWindowRect(hwnd, &frame);
    GetClientRect(hwnd, &client);
    SetWindowPos(hwnd, nullptr, 0, 0, 1280 + (frame.right - frame.left) - client.right,
        800 + (frame.bottom - frame.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    auto workspace = *opened->workspace.upgrade();
    workspace.update(app, [](app::Workspace& w, app::WorkspaceCx& cx) {
        for (int i = 1; i < 50; ++i)
            w.insert_tab(cx, app::Location::local(fmt::format("C:\\folder {}", i)), w.tabs.size(), false);
        for (size_t t = 0; t < 10; ++t)
            w.toggle_tab_pin(cx, 20 + t);
        w.open_in_second_pane(cx, w.active_tab, app::Location::local("C:\\windows"));
    });
    for (int i = 0; i < 30; ++i)
        platform.run_once(app, std::chrono::milliseconds(10));

    // The floor: the frame's pixels blitted to the window, 1280 x 800.
    std::vector<double> floor;
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 1280;
        info.bmiHeader.biHeight = -800;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC const window_dc = GetDC(hwnd);
        HBITMAP const bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC const memory = CreateCompatibleDC(window_dc);
        HGDIOBJ const old = SelectObject(memory, bitmap);
        for (int i = -g_warm_up; i < g_frames; ++i) {
            auto const start = std::chrono::steady_clock::now();
            BitBlt(window_dc, 0, 0, 1280, 800, memory, 0, 0, SRCCOPY);
            GdiFlush();
            if (i >= 0)
                floor.push_back(Ms(std::chrono::steady_clock::now() - start).count());
        }
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        ReleaseDC(hwnd, window_dc);
    }
    double const floor_p50 = percentile(floor, 0.5);

    auto const measure = [&](auto before_frame) {
        std::vector<double> whole;
        std::vector<double> tree;
        for (int i = -g_warm_up; i < g_frames; ++i) {
            before_frame();
            auto const start = std::chrono::steady_clock::now();
            bool const drew = native.draw_if_dirty();
            auto const elapsed = std::chrono::steady_clock::now() - start;
            platform.run_once(app, std::chrono::milliseconds(0));
            if (!drew || i < 0)
                continue;
            auto const& t = native.last_frame_timings();
            tree.push_back(Ms(t.window.build + t.window.layout + t.window.prepaint + t.window.paint).count());
            whole.push_back(Ms(elapsed).count());
        }
        return std::pair { whole, tree };
    };
    auto const [quiet, quiet_tree] = measure([&] { native.window().refresh(); });
    auto const [switched, switched_tree]
        = measure([&] { workspace.update(app, [](app::Workspace& w, app::WorkspaceCx& cx) { w.next_tab(cx); }); });

    // The upkeep of a quiet frame, alone (the title and the session record): what it allocates.
    uint64_t upkeep_allocations = 0;
    workspace.update(app, [&](app::Workspace& w, app::WorkspaceCx& cx) {
        gui::Window& window = native.window();
        uint64_t const before = g_allocations.load();
        w.update_window_title(window, cx);
        w.keep_session_record(cx);
        upkeep_allocations = g_allocations.load() - before;
    });

    std::printf("a window of 50 tabs (10 pinned) in the title bar, a two-pane tab, 1280 x 800, CPU renderer, %d "
                "frames each:\n",
        g_frames);
    report("floor: blit of the frame", floor, floor_p50);
    report("quiet frame", quiet, floor_p50);
    report("quiet frame, element tree", quiet_tree, floor_p50);
    report("tab switch", switched, floor_p50);
    report("tab switch, element tree", switched_tree, floor_p50);
    std::printf(
        "  allocations of the upkeep in a quiet frame: %llu\n", static_cast<unsigned long long>(upkeep_allocations));
    platform.close_windows();
    return 0;
}
