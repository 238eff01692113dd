// The program's own start-up on the real Win32 platform opens its first window on D:\ as
// tools/run does: the window is rooted in its workspace, with one tab on that folder in the plain
// render, and is saved as workspace-window.png among the test artefacts for a person to look at.
// Needs a display (Xvfb under Wine).

#include "app/start/app_startup.h"
#include "app/start/workspace_window.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/scene/scene.h"
#include "gui/tests/d2d_support.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <windows.h>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;

TEST(WorkspaceWindow, TheFirstWindowOfAStartIsItsWorkspaceWithOneTabOnTheFolderAsked)
{
    if (gui::test::display_missing())
        GTEST_SKIP() << "no display";
    ComApartment com;
    gui::Win32PlatformOptions options;
    options.quit_when_last_window_closes = false;
    auto created = gui::Win32Platform::create(std::move(options));
    ASSERT_TRUE(created) << created.error().to_string();
    gui::Win32Platform& platform = **created;
    gui::App app(std::move(*created));

    // A benchmark's start leaves the settings file and the programs' followers alone; the window
    // it opens is the program's own.
    AppStart start;
    start.bench_run = BenchRun {};
    start.path = L"D:\\";
    start.started_at = app.clock().now();
    start_app_after_probes(std::move(start), app);
    ASSERT_EQ(platform.windows().size(), 1u);
    gui::WindowId const id = platform.windows().front();
    auto workspace = workspace_of_window(app, id);
    ASSERT_TRUE(workspace);
    gui::NativeWindow& native = *platform.window(id);
    native.surface().set_capture(true);
    native.window().refresh();
    platform.run_once(app, 0ms);

    auto const& record = workspace->read(app);
    ASSERT_EQ(record.tabs.size(), 1u);
    ASSERT_EQ(record.tabs[0].panes.size(), 1u);
    EXPECT_EQ(record.active_explorer().read(app).folder, Location::local("D:\\"));
    // The frame is the workspace's: its root, one tab and one pane, the folder's name drawn.
    auto const& elements = native.window().elements();
    auto const count = [&](std::string_view name) {
        return std::ranges::count_if(elements, [&](auto const& entry) { return entry.second.id.name == name; });
    };
    EXPECT_EQ(count("workspace"), 1);
    EXPECT_EQ(count("tab"), 1);
    EXPECT_EQ(count("pane"), 1);
    size_t drawn = 0;
    for (auto const* run : native.window().scene().all<gui::GlyphRun>())
        drawn += run->text() == "D:\\";
    EXPECT_EQ(drawn, 3u) << "the tab's label, the head row and the pane's place";
    wchar_t caption[64] {};
    GetWindowTextW(static_cast<HWND>(native.native_handle()), caption, 64);
    EXPECT_EQ(std::wstring(caption), L"D:\\ - Vumo");
    EXPECT_EQ(native.window().keyboard().focused(), record.active_explorer().read(app).focus.id());

    auto const frame = native.surface().capture();
    ASSERT_TRUE(frame) << frame.error().to_string();
    std::string const saved = gui::test::save_artifact(*frame, "workspace-window");
    std::printf("workspace-window: %s\n", saved.c_str());

    // Split: the gutter between the panes, once the new pane has slid in.
    workspace->update(app, [](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\")); });
    auto const slid = std::chrono::steady_clock::now() + 400ms;
    while (std::chrono::steady_clock::now() < slid)
        platform.run_once(app, 20ms);
    native.window().refresh();
    platform.run_once(app, 0ms);
    EXPECT_EQ(count("pane"), 2);
    EXPECT_EQ(count("pane-gutter"), 1);
    auto const split = native.surface().capture();
    ASSERT_TRUE(split) << split.error().to_string();
    std::printf("workspace-window-split: %s\n", gui::test::save_artifact(*split, "workspace-window-split").c_str());
    platform.close_windows();
}

} // namespace
} // namespace vumo::app
