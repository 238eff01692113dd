// The program's own start-up on the real Win32 platform opens its first window on D:\ as
// tools/run does: the window is rooted in its workspace, with one tab on that folder, and is saved
// as workspace-window.png among the test artefacts for a person to look at. Then the frame in each
// place of the tabs, driven by real Win32 messages, in a narrow window and in each look at 100 and
// 150 %, each saved as frame-*.png. Needs a display (Xvfb under Wine).

#include "app/settings/settings_store.h"
#include "app/start/app_startup.h"
#include "app/start/workspace_window.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/scene/scene.h"
#include "gui/tests/d2d_support.h"
#include "platform/com_ptr.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The window of a start on D:\ with what the frame tests need around it.
class FrameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gui::test::display_missing())
            GTEST_SKIP() << "no display";
        gui::Win32PlatformOptions options;
        options.quit_when_last_window_closes = false;
        auto created = gui::Win32Platform::create(std::move(options));
        ASSERT_TRUE(created) << created.error().to_string();
        platform = created->get();
        app = std::make_unique<gui::App>(std::move(*created));
        AppStart start;
        start.bench_run = BenchRun {};
        start.path = L"D:\\";
        start.started_at = app->clock().now();
        start_app_after_probes(std::move(start), *app);
        ASSERT_EQ(platform->windows().size(), 1u);
        id = platform->windows().front();
        workspace = workspace_of_window(*app, id);
        ASSERT_TRUE(workspace);
        native = platform->window(id);
        native->surface().set_capture(true);
    }
    void TearDown() override
    {
        if (platform)
            platform->close_windows();
        app.reset();
        ui::theme_state().reset();
    }

    // Frames until the measured widths have settled and no animation runs.
    void settle()
    {
        for (int i = 0; i < 12; ++i) {
            native->window().refresh();
            platform->run_once(*app, std::chrono::milliseconds(20));
        }
    }
    HWND hwnd() const { return static_cast<HWND>(native->native_handle()); }
    std::optional<gui::Bounds> find(std::string_view name, std::optional<uint64_t> index = std::nullopt)
    {
        for (auto const& [key, record] : native->window().elements())
            if (record.id.name == name && (!index || record.id.index == index))
                return record.bounds;
        return std::nullopt;
    }
    // A point of the client area in the window's device pixels, as Windows gives it.
    LPARAM client_point(gui::Point at) const
    {
        float const scale = native->scale_factor();
        return MAKELPARAM(static_cast<int>(std::lround(at.x * scale)), static_cast<int>(std::lround(at.y * scale)));
    }
    void click(UINT down, UINT up, gui::Point at)
    {
        SendMessageW(hwnd(), WM_MOUSEMOVE, 0, client_point(at));
        SendMessageW(hwnd(), down, down == WM_MBUTTONDOWN ? MK_MBUTTON : MK_LBUTTON, client_point(at));
        SendMessageW(hwnd(), up, 0, client_point(at));
        settle();
    }
    LRESULT hit_test(gui::Point at)
    {
        POINT screen { static_cast<LONG>(std::lround(at.x * native->scale_factor())),
            static_cast<LONG>(std::lround(at.y * native->scale_factor())) };
        ClientToScreen(hwnd(), &screen);
        return SendMessageW(hwnd(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    }
    void save(std::string const& name)
    {
        settle();
        auto const frame = native->surface().capture();
        ASSERT_TRUE(frame) << frame.error().to_string();
        std::printf("%s: %s\n", name.c_str(), gui::test::save_artifact(*frame, name).c_str());
        last = *frame;
    }
    // The pixel of the last saved frame at a point in logical pixels, as 0xRRGGBB.
    uint32_t pixel(gui::Point at) const
    {
        float const scale = native->scale_factor();
        auto const x = static_cast<size_t>(at.x * scale);
        auto const y = static_cast<size_t>(at.y * scale);
        if (x >= last.width || y >= last.height)
            return 0xFFFFFFFF;
        uint8_t const* p = &last.pixels[y * last.stride() + x * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    void change(std::function<void(Settings&)> const& f)
    {
        update_settings(*app, f);
        settle();
    }

    ComApartment com;
    gui::Win32Platform* platform = nullptr;
    std::unique_ptr<gui::App> app;
    gui::WindowId id;
    std::optional<gui::Entity<Workspace>> workspace;
    gui::NativeWindow* native = nullptr;
    gui::RasterImage last;
};

uint32_t rgb(ui::Color color)
{
    auto const channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

bool near_colour(uint32_t a, uint32_t b)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

TEST_F(FrameWindow, TheTabsInTheTitleBarInTheirOwnRowAndInTheSidebarDrivenByMessages)
{
    change([](Settings& s) {
        s.tab_layout = TabLayout::Horizontal;
        s.tab_strip_place = TabStripPlace::TitleBar;
    });
    workspace->update(*app, [](Workspace& w, WorkspaceCx& cx) {
        for (int i = 1; i < 12; ++i)
            w.insert_tab(cx, Location::local(fmt::format("D:\\folder {}", i)), w.tabs.size(), false);
        for (size_t t : { 3, 5, 7 })
            w.toggle_tab_pin(cx, t);
        w.activate_tab(cx, 4);
        w.open_in_second_pane(cx, 4, Location::local("C:\\"));
    });
    settle();
    ASSERT_EQ(workspace->read(*app).tabs.size(), 12u);
    ASSERT_TRUE(find("pane-gutter"));
    save("frame-title-bar");

    // The active tab's highlight is the raised surface, and the caption answers Windows' hit test.
    size_t const active = workspace->read(*app).active_tab;
    auto const tab = find("tab", active);
    ASSERT_TRUE(tab);
    EXPECT_TRUE(near_colour(pixel({ tab->left() + 4, tab->center().y }), rgb(ui::surface_color())))
        << std::hex << pixel({ tab->left() + 4, tab->center().y });
    EXPECT_FALSE(near_colour(pixel({ tab->left() + 4, tab->top() - 6 }), rgb(ui::surface_color())));
    EXPECT_EQ(hit_test(find("win-close")->center()), HTCLOSE);
    EXPECT_EQ(hit_test(find("win-min")->center()), HTMINBUTTON);
    EXPECT_EQ(hit_test(find("title-drag")->center()), HTCAPTION);
    // The band below the tabs: the one above lies within the top resize edge.
    EXPECT_EQ(hit_test({ tab->center().x, 44 }), HTCAPTION) << "the band below the tabs";
    EXPECT_EQ(hit_test(tab->center()), HTCLIENT);

    // A middle press closes an unpinned tab; the new-tab button opens one; a right release on the
    // caption opens the window menu.
    auto const before = workspace->read(*app).tabs.size();
    click(WM_MBUTTONDOWN, WM_MBUTTONUP, find("tab", 10)->center());
    EXPECT_EQ(workspace->read(*app).tabs.size(), before - 1);
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, find("strip-new-tab")->center());
    EXPECT_EQ(workspace->read(*app).tabs.size(), before);
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, find("tab", 4)->center());
    EXPECT_EQ(workspace->read(*app).active_tab, 4u);
    gui::Point const caption = find("title-drag")->center();
    POINT screen { static_cast<LONG>(caption.x * native->scale_factor()), static_cast<LONG>(caption.y * native->scale_factor()) };
    ClientToScreen(hwnd(), &screen);
    SendMessageW(hwnd(), WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    SendMessageW(hwnd(), WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    // Looked at before the next frame: a window of another program that takes the activation
    // meanwhile ends the menu there, as it should.
    ASSERT_TRUE(workspace->read(*app).menu);
    EXPECT_EQ(workspace->read(*app).menu->rows.size(), 5u);
    workspace->update(*app, [](Workspace& w, WorkspaceCx&) { w.menu.reset(); });

    change([](Settings& s) { s.tab_strip_place = TabStripPlace::OwnRow; });
    EXPECT_TRUE(find("strip-drag"));
    save("frame-own-row");
    change([](Settings& s) { s.tab_layout = TabLayout::Vertical; });
    EXPECT_TRUE(find("tab-list"));
    save("frame-vertical");
    // Collapsed to its rail, the column keeps only a narrow strip.
    change([](Settings& s) { s.sidebar_collapsed = true; });
    EXPECT_NEAR(find("sidebar-column")->size.width, 52, 0.5f);
    save("frame-rail");
    change([](Settings& s) { s.sidebar_collapsed = false; });

    // A narrow window drops the title bar's buttons and offers them in its all-tabs menu. At 150 %
    // the workspaces button needs 450 px beside a right-hand group of 222, more than the window
    // has, while the new-tab button's 414 still fit.
    change([](Settings& s) {
        s.tab_layout = TabLayout::Horizontal;
        s.tab_strip_place = TabStripPlace::TitleBar;
        s.ui_scale = 150;
    });
    RECT rect {};
    GetWindowRect(hwnd(), &rect);
    SetWindowPos(hwnd(), nullptr, 0, 0, 440, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    EXPECT_FALSE(find("open-workspaces"));
    EXPECT_TRUE(find("strip-new-tab"));
    EXPECT_TRUE(find("all-tabs"));
    save("frame-narrow");
}

TEST_F(FrameWindow, EachLookAtOneAndOneAndAHalfTimesTheSize)
{
    change([](Settings& s) {
        s.tab_layout = TabLayout::Horizontal;
        s.tab_strip_place = TabStripPlace::TitleBar;
    });
    workspace->update(*app, [](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\"), 1, false);
        w.toggle_tab_pin(cx, 1);
    });
    struct Look {
        char const* name;
        ThemeChoice theme;
        DarkShade shade;
    } const looks[] = {
        { "light", ThemeChoice::Light, DarkShade::Black },
        { "dark", ThemeChoice::Dark, DarkShade::Black },
        { "dark-gray", ThemeChoice::Dark, DarkShade::Gray },
    };
    for (auto const& look : looks) {
        for (uint32_t const scale : { 100u, 150u }) {
            SCOPED_TRACE(::testing::Message() << look.name << " at " << scale << " %");
            change([&](Settings& s) {
                s.theme = look.theme;
                s.dark_shade = look.shade;
                s.ui_scale = scale;
            });
            ASSERT_EQ(ui::theme_state().ui_scale(), scale);
            save(fmt::format("frame-{}-{}", look.name, scale));
            // The window's background, and the root's text at 14 px scaled.
            EXPECT_TRUE(near_colour(pixel(find("title-drag")->center()), rgb(ui::window_background_color())));
            float size = 0;
            for (auto const* run : native->window().scene().all<gui::GlyphRun>())
                if (run->text() == "D:\\")
                    size = std::max(size, run->font_size());
            EXPECT_FLOAT_EQ(size, 14.0f * scale / 100) << "the pane's text";
        }
    }
}

} // namespace
} // namespace vumo::app
