// Frames of the demonstration window on screen: a 1280 x 800 window with a caption row of tabs
// over a list of 10,000 file names with icons, scrolled by one wheel notch (sent through the
// window's message procedure) before each of 300 frames. Each frame is timed in three parts:
// build, layout, prepaint and paint of the element tree; raster (the renderer drawing the scene);
// present (the GDI blit of a CPU frame; Direct2D presents its swap chain inside its raster). The
// run prints the median and 95th percentile of each part and of the whole frame, for each backend
// asked for. Direct2D needs a display (under Wine it draws through OpenGL on the X server).
//
//   tools/wine-exec build build/bench/bench_gui_window.exe [cpu|d2d|both|d2d-glyphs|all]
//
// Direct2D draws text from bitmaps of whole lines under Wine (where each glyph run costs far more);
// "d2d-glyphs" draws the glyph runs instead, "all" runs every variant.

#include "bench/percentile.h"
#include "gui/examples/file_list_demo.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vumo;
using namespace vumo::gui;
using vumo::bench::percentile;
using Ms = std::chrono::duration<double, std::milli>;

int const g_frames = 300;
int const g_warm_up = 20;

struct Series {
    char const* name;
    std::vector<double> ms;
};

bool run(RendererKind kind, TextBitmapCache text_cache, std::vector<std::string> const& names)
{
    Win32PlatformOptions platform_options;
    platform_options.renderer = kind;
    platform_options.text_bitmap_cache = text_cache;
    platform_options.quit_when_last_window_closes = false;
    auto created = Win32Platform::create(std::move(platform_options));
    if (!created) {
        std::printf(
            "%s: no platform: %s\n", std::string(renderer_name(kind)).c_str(), created.error().to_string().c_str());
        return false;
    }
    Win32Platform& platform = **created;
    App app(std::move(*created));
    examples::FileListDemo demo(names, 10'000);
    WindowOptions options;
    options.viewport = { 1280, 800 };
    options.title = "Vumo";
    auto id = app.open_window(options, [&](Window& w, App& a) { return demo.render(w, a); });
    if (!id) {
        std::printf("no window: %s\n", id.error().to_string().c_str());
        return false;
    }
    NativeWindow& native = *platform.window(*id);
    if (native.surface().kind() != kind) {
        std::printf("%s: not available here (the window draws with %s)\n", std::string(renderer_name(kind)).c_str(),
            std::string(renderer_name(native.surface().kind())).c_str());
        platform.close_window(*id);
        return false;
    }
    HWND const hwnd = native.hwnd();
    POINT pointer { 400, 400 };
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pointer.x, pointer.y));
    ClientToScreen(hwnd, &pointer);
    auto const notch = [&] {
        SendMessageW(
            hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(pointer.x, pointer.y));
    };

    Series tree { "build+layout+prepaint+paint", {} };
    Series raster { "raster", {} };
    Series present { "present", {} };
    Series whole { "whole frame", {} };
    for (int frame = -g_warm_up; frame < g_frames; ++frame) {
        notch();
        auto const start = std::chrono::steady_clock::now();
        bool const drew = native.draw_if_dirty();
        auto const elapsed = std::chrono::steady_clock::now() - start;
        if (!drew || frame < 0)
            continue;
        auto const& t = native.last_frame_timings();
        tree.ms.push_back(Ms(t.window.build + t.window.layout + t.window.prepaint + t.window.paint).count());
        raster.ms.push_back(Ms(t.raster).count());
        present.ms.push_back(Ms(t.present).count());
        whole.ms.push_back(Ms(elapsed).count());
    }
    // Keeps the message queue drained, as the loop would.
    platform.run_once(app, std::chrono::milliseconds(0));

    char const* cache = kind == RendererKind::Cpu ? ""
        : text_cache == TextBitmapCache::Off      ? ", text drawn as glyph runs"
                                                  : ", text from line bitmaps";
    std::printf("%s renderer%s, %zu frames of 1280 x 800, scrolled to %.0f px:\n",
        std::string(renderer_name(kind)).c_str(), cache, whole.ms.size(), -demo.scroll().offset().y);
    for (auto const* series : { &tree, &raster, &present, &whole })
        std::printf("  %-28s p50 %7.3f ms   p95 %7.3f ms\n", series->name, percentile(series->ms, 0.5),
            percentile(series->ms, 0.95));
    platform.close_window(*id);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string_view const which = argc > 1 ? argv[1] : "both";
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto names = examples::system_folder_names();
    if (names.empty()) {
        std::printf("the system folder could not be read\n");
        return 1;
    }
    bool ok = true;
    if (which == "cpu" || which == "both" || which == "all")
        ok &= run(RendererKind::Cpu, TextBitmapCache::Auto, names);
    if (which == "d2d" || which == "both" || which == "all")
        ok &= run(RendererKind::Direct2D, TextBitmapCache::Auto, names);
    // Direct2D again with every glyph run drawn as such: what the line bitmaps save.
    if (which == "d2d-glyphs" || which == "all")
        ok &= run(RendererKind::Direct2D, TextBitmapCache::Off, names);
    return ok ? 0 : 1;
}
