#include "ui/components/text_tooltip.h"

#include "gui/app/app.h"
#include "gui/element/any_view.h"
#include "gui/element/div.h"
#include "ui/surfaces/shadows.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vumo::ui {

namespace {

// From this many characters on, the bubble takes a fixed width and the text wraps.
size_t const g_wrap_from_chars = 49;

size_t character_count(std::string_view text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The transparent outer box holds the bubble `top` pixels under where the window puts the
// tooltip (one pixel under the pointer).
struct TooltipView {
    SharedString text;
    float top = 20;

    gui::AnyElement render(gui::Window& window, gui::Context<TooltipView>&)
    {
        if (tooltip_suppressed_windows().contains(window.id()))
            return gui::into_any_element(gui::div().id("tooltip-suppressed"));
        auto bubble = apply_ui_font(gui::div())
                          .id("text-tooltip")
                          .pl(gui::px(scaled_px(8)))
                          .pr(gui::px(scaled_px(8)))
                          .pt(gui::px(scaled_px(4)))
                          .pb(gui::px(scaled_px(4)))
                          .rounded(scaled_px(8))
                          .bg(to_hsla(panel_background_color()))
                          .shadow(small_surface_shadows())
                          .text_size(gui::px(scaled_px(12)))
                          .text_color(to_hsla(text_color()));
        if (character_count(text.view()) >= g_wrap_from_chars)
            std::move(bubble).w(gui::px(scaled_px(360)));
        else
            std::move(bubble).whitespace_nowrap();
        std::move(bubble).child(text);
        // No fade-in: the window keeps the tooltip's first drawing while it shows, so an
        // animation in it would stay at its first frame.
        return gui::into_any_element(gui::div().pt(gui::px(top)).child(std::move(bubble)));
    }
};

gui::AnyView tooltip_view(gui::App& app, SharedString text, float top)
{
    return gui::AnyView(app.make<TooltipView>(
        [&](gui::Context<TooltipView>&) { return TooltipView { std::move(text), top }; }));
}

} // namespace

gui::TooltipBuilder text_tooltip(SharedString text)
{
    return [text = std::move(text)](gui::Window&, gui::App& app) { return tooltip_view(app, text, 20); };
}

float tooltip_below_offset(std::optional<gui::Bounds> const& anchor, float pointer_y, float scale)
{
    if (!anchor)
        return 0;
    float const offset = anchor->bottom() + 8 * scale - (pointer_y + 1);
    if (std::isnan(offset) || offset <= 0)
        return 0;
    return offset;
}

gui::TooltipBuilder tooltip_below(SharedString text, AnchorBounds anchor)
{
    return [text = std::move(text), anchor = std::move(anchor)](gui::Window& window, gui::App& app) {
        float const scale = scaled_px(1);
        return tooltip_view(app, text, tooltip_below_offset(*anchor, window.mouse_position().y, scale));
    };
}

std::set<gui::WindowId>& tooltip_suppressed_windows()
{
    thread_local std::set<gui::WindowId> windows;
    return windows;
}

} // namespace vumo::ui
