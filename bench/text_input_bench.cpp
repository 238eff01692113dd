// Keystroke to painted frame in a text field holding 2,000 characters, in a window on screen with
// the platform's own text and renderer: a character typed at the end of the text, and Ctrl+Right
// stepping through its words. Each keystroke goes to the window's message procedure and is timed
// until its frame has been drawn and presented. The floors, timed in the same run and interleaved
// with the keystrokes, are what no keystroke can avoid: a message through the window's procedure
// and the present of a frame of the same window; and for a keystroke that changes the text, also
// DirectWrite laying out the new line of 2,000 characters. The run prints p50 and p95 of each.
//
//   tools/wine-exec build build/bench/bench_text_input.exe

#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/platform/win32/window_surface.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"
#include "ui/text_input/text_input.h"
#include "ui/text_input/text_input_actions.h"
#include "ui/text_input/text_input_field.h"

#include <fmt/core.h>

#include <windows.h>

#include <dwrite.h>
#include <objbase.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vumo;
using Ms = std::chrono::duration<double, std::milli>;
using Clock = std::chrono::steady_clock;

int const g_keystrokes = 300;
int const g_warm_up = 20;
size_t const g_length = 2000;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    auto const index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// 2,000 characters of words, as a long path or a pasted sentence would give.
std::string long_text()
{
    static constexpr std::array words { "Documents", "reports", "2024", "quarterly", "summary", "final", "draft",
        "archive", "photos", "holiday" };
    std::string text;
    for (size_t i = 0; text.size() < g_length; ++i) {
        text += words[i % words.size()];
        text += i % 3 == 2 ? "\\" : " ";
    }
    text.resize(g_length);
    return text;
}

// Ctrl held down for the thread's messages, as GetKeyState reads it.
void hold_ctrl(bool down)
{
    std::array<BYTE, 256> state {};
    GetKeyboardState(state.data());
    state[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(state.data());
}

} // namespace

int main()
{
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    gui::Win32PlatformOptions platform_options;
    platform_options.quit_when_last_window_closes = false;
    auto created = gui::Win32Platform::create(std::move(platform_options));
    if (!created) {
        fmt::print("no platform: {}\n", created.error().to_string());
        return 1;
    }
    gui::Win32Platform& platform = **created;
    gui::App app(std::move(*created));
    gui::bind_keys(app, { gui::bind_key<ui::text_input::WordRight>("ctrl-right", "TextInput") });
    auto input = app.make<ui::TextInput>([](auto&) { return ui::new_text_input("Search"); });
    std::string const text = long_text();
    auto reset = [&](size_t caret) {
        input.update(app, [&](ui::TextInput& t, gui::Context<ui::TextInput>& cx) {
            t.reset_text(text, cx);
            t.move_to(caret, cx);
        });
    };
    reset(text.size());

    gui::WindowOptions options;
    options.viewport = { 640, 120 };
    options.title = "Vumo";
    auto id = app.open_window(options, [&](gui::Window& window, gui::App&) {
        return gui::into_any_element(gui::div().size_full().p(gui::px(40)).child(ui::text_input_field(input, window)));
    });
    if (!id) {
        fmt::print("no window: {}\n", id.error().to_string());
        return 1;
    }
    gui::NativeWindow& native = *platform.window(*id);
    HWND const hwnd = native.hwnd();
    native.window().focus(input.read(app).focus_handle);
    native.draw_if_dirty();

    // Where a keystroke's time goes: the field's update, the element tree, raster and present.
    struct Parts {
        std::vector<double> update, tree, raster, present;
    };
    auto timed = [&](auto&& keystroke, Parts* parts) -> std::optional<double> {
        auto const start = Clock::now();
        keystroke();
        auto const handled = Clock::now();
        bool const drew = native.draw_if_dirty();
        auto const elapsed = Clock::now() - start;
        if (!drew)
            return std::nullopt;
        if (parts) {
            auto const& t = native.last_frame_timings();
            parts->update.push_back(Ms(handled - start).count());
            parts->tree.push_back(Ms(t.window.build + t.window.layout + t.window.prepaint + t.window.paint).count());
            parts->raster.push_back(Ms(t.raster).count());
            parts->present.push_back(Ms(t.present).count());
        }
        return Ms(elapsed).count();
    };
    auto floor = [&] {
        auto const start = Clock::now();
        SendMessageW(hwnd, WM_NULL, 0, 0);
        (void)native.surface().present(hwnd, nullptr);
        return Ms(Clock::now() - start).count();
    };

    // The bare layout of a changed line, through DirectWrite's own calls.
    ComPtr<IDWriteFactory> factory;
    ComPtr<IDWriteTextFormat> format;
    if (FAILED(DWriteCreateFactory(
            DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(factory.put_void())))
        || FAILED(factory->CreateTextFormat(L"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
            DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 14, L"en-us", format.put()))) {
        fmt::print("no DirectWrite\n");
        return 1;
    }
    std::wstring wide = to_wide_nul(text);
    auto layout_floor = [&] {
        wide.back() = wide.back() == L'x' ? L'y' : L'x';
        auto const start = Clock::now();
        ComPtr<IDWriteTextLayout> layout;
        DWRITE_TEXT_METRICS metrics {};
        if (SUCCEEDED(factory->CreateTextLayout(
                wide.c_str(), static_cast<UINT32>(wide.size()), format.get(), 1e6f, 100, layout.put())))
            (void)layout->GetMetrics(&metrics);
        return Ms(Clock::now() - start).count();
    };
    std::vector<double> layout_floors;

    std::vector<double> typing;
    std::vector<double> word_right;
    Parts typing_parts;
    Parts word_parts;
    std::vector<double> floors;
    for (int i = -g_warm_up; i < g_keystrokes; ++i) {
        // Typing at the end, with the text kept at its length.
        if (i % 50 == 0) {
            reset(text.size());
            native.draw_if_dirty();
        }
        auto const typed = timed([&] { SendMessageW(hwnd, WM_CHAR, L'x', 1); }, i >= 0 ? &typing_parts : nullptr);
        double const base = floor();
        double const layout = layout_floor();
        if (i >= 0 && typed) {
            typing.push_back(*typed);
            floors.push_back(base);
            layout_floors.push_back(layout);
        }
    }
    reset(0);
    native.draw_if_dirty();
    hold_ctrl(true);
    for (int i = -g_warm_up; i < g_keystrokes; ++i) {
        if (input.read(app).head() == text.size()) {
            reset(0);
            native.draw_if_dirty();
        }
        auto const moved = timed([&] { SendMessageW(hwnd, WM_KEYDOWN, VK_RIGHT, 1); }, i >= 0 ? &word_parts : nullptr);
        SendMessageW(hwnd, WM_KEYUP, VK_RIGHT, 0xC0000001);
        double const base = floor();
        if (i >= 0 && moved) {
            word_right.push_back(*moved);
            floors.push_back(base);
        }
    }
    hold_ctrl(false);
    platform.run_once(app, std::chrono::milliseconds(0));

    fmt::print("text field of {} characters, {} renderer, window 640 x 120:\n", g_length,
        native.surface().kind() == gui::RendererKind::Cpu ? "CPU" : "Direct2D");
    double const floor_p50 = percentile(floors, 0.5);
    fmt::print(
        "  {:<34} p50 {:7.3f} ms   p95 {:7.3f} ms\n", "floor (message + present)", floor_p50, percentile(floors, 0.95));
    double const layout_p50 = percentile(layout_floors, 0.5);
    fmt::print("  {:<34} p50 {:7.3f} ms   p95 {:7.3f} ms\n", "floor of a new line (DirectWrite)", layout_p50,
        percentile(layout_floors, 0.95));
    struct Row {
        char const* name;
        std::vector<double> const* series;
        Parts const* parts;
    };
    for (Row const row :
        { Row { "typing at the end", &typing, &typing_parts }, Row { "ctrl+right", &word_right, &word_parts } }) {
        if (row.series->empty()) {
            fmt::print("  {:<34} no frames\n", row.name);
            continue;
        }
        double const p50 = percentile(*row.series, 0.5);
        // A typed character changes the line: its floor includes the new line's layout.
        double const row_floor = row.series == &typing ? floor_p50 + layout_p50 : floor_p50;
        fmt::print("  {:<34} p50 {:7.3f} ms   p95 {:7.3f} ms   p50 / floor {:.1f}   ({} frames)\n", row.name, p50,
            percentile(*row.series, 0.95), p50 / row_floor, row.series->size());
        for (auto const& [part, values] :
            { std::pair { "the field's update", &row.parts->update }, { "element tree", &row.parts->tree },
                { "raster", &row.parts->raster }, { "present", &row.parts->present } })
            fmt::print("    {:<32} p50 {:7.3f} ms   p95 {:7.3f} ms\n", part, percentile(*values, 0.5),
                percentile(*values, 0.95));
    }
    platform.close_window(*id);
    return 0;
}
