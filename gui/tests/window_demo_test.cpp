// The framework's demonstration window on screen: a caption row with three tabs and the window's
// buttons over 10,000 rows of real file names with icons, names cut with "…". The wheel turns
// through the real message path and scrolls the list; the window is saved as window-demo.png
// among the test artefacts for a person to look at. Needs a display (Xvfb under Wine).

#include "gui/examples/file_list_demo.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/tests/d2d_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;

// The first row whose bottom lies below the caption row: the top row in view.
std::optional<uint64_t> first_row_in_view(Window const& window)
{
    std::optional<uint64_t> first;
    for (auto const& [id, record] : window.elements())
        if (record.id.name == "row" && record.id.index
            && record.bounds.bottom() > examples::FileListDemo::caption_height)
            first = std::min(first.value_or(*record.id.index), *record.id.index);
    return first;
}

TEST(WindowDemo, TabsAndAListOfTenThousandFilesThatTheWheelScrolls)
{
    if (test::display_missing())
        GTEST_SKIP() << "no display";
    ComApartment com;
    auto names = examples::system_folder_names();
    ASSERT_GT(names.size(), 100u);
    examples::FileListDemo demo(std::move(names), 10'000);

    Win32PlatformOptions platform_options;
    platform_options.quit_when_last_window_closes = false;
    auto created = Win32Platform::create(std::move(platform_options));
    ASSERT_TRUE(created) << created.error().to_string();
    Win32Platform& platform = **created;
    App app(std::move(*created));
    WindowOptions options;
    options.viewport = { 1280, 800 };
    options.title = "Vumo";
    auto id = app.open_window(options, [&](Window& w, App& a) { return demo.render(w, a); });
    ASSERT_TRUE(id) << id.error().to_string();
    NativeWindow& native = *platform.window(*id);
    Window& window = native.window();
    HWND const hwnd = native.hwnd();
    native.surface().set_capture(true);
    platform.run_once(app, 0ms);

    // Three tabs, icons on every row in view, and names cut with an ellipsis.
    size_t tabs = 0;
    for (auto const& [element, record] : window.elements())
        tabs += record.id.name == "tab";
    EXPECT_EQ(tabs, 3u);
    size_t const rows_in_view = static_cast<size_t>((800 - examples::FileListDemo::caption_height) / 28);
    EXPECT_GE(window.scene().all<Icon>().size(), rows_in_view + 3 + 3);
    size_t cut = 0;
    for (auto const* run : window.scene().all<GlyphRun>())
        cut += run->text().ends_with("\xE2\x80\xA6");
    EXPECT_GT(cut, 0u) << "no name was cut with an ellipsis";

    // The system asks the caption what lies where.
    auto hit = [&](int x, int y) {
        POINT p { x, y };
        ClientToScreen(hwnd, &p);
        return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    };
    EXPECT_EQ(hit(1280 - 23, 20), HTCLOSE);
    EXPECT_EQ(hit(1280 - 23 - 46, 20), HTMAXBUTTON);
    EXPECT_EQ(hit(900, 20), HTCAPTION); // the strip beyond the tabs
    EXPECT_EQ(hit(100, 20), HTCLIENT); // a tab
    EXPECT_EQ(hit(640, 400), HTCLIENT);

    // Three notches towards the user, over the list.
    ASSERT_EQ(first_row_in_view(window), 0u);
    POINT pointer { 400, 400 };
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pointer.x, pointer.y));
    ClientToScreen(hwnd, &pointer);
    PostMessageW(
        hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA)), MAKELPARAM(pointer.x, pointer.y));
    EXPECT_TRUE(platform.run_until(
        app, [&] { return demo.scroll().offset().y < 0; }, 5s));
    auto const first = first_row_in_view(window);
    ASSERT_TRUE(first);
    EXPECT_GT(*first, 0u);

    auto const frame = native.surface().capture();
    ASSERT_TRUE(frame) << frame.error().to_string();
    EXPECT_EQ(frame->width, 1280u);
    EXPECT_EQ(frame->height, 800u);
    std::string const saved = test::save_artifact(*frame, "window-demo");
    std::printf(
        "window-demo: %s (%s renderer)\n", saved.c_str(), std::string(renderer_name(platform.renderer_kind())).c_str());
    if (native.surface().kind() == RendererKind::Cpu) {
        // The caption row's colour, exactly, beyond the tabs.
        size_t const at = (size_t(10) * frame->width + 900) * 4;
        EXPECT_EQ(frame->pixels[at + 0], 0xEB);
        EXPECT_EQ(frame->pixels[at + 1], 0xE8);
        EXPECT_EQ(frame->pixels[at + 2], 0xE6);
    }
    platform.close_window(*id);
}

} // namespace
} // namespace vumo::gui
