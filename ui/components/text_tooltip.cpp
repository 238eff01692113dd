#include "ui/components/text_tooltip.h"

#include "gui/app/app.h"
#include "gui/element/any_view.h"
#include "gui/element/div.h"
#include "ui/surfaces/shadows.h"
#include "ui/theme/colors.h"
#include "ui/theme/ui_font.h"

#include <utility>

namespace vumo::ui {

namespace {

struct TextTooltip {
    SharedString text;

    gui::AnyElement render(gui::Window&, gui::Context<TextTooltip>&)
    {
        return gui::into_any_element(apply_ui_font(gui::div())
                                         .id("text-tooltip")
                                         .pl(gui::px(scaled_px(8)))
                                         .pr(gui::px(scaled_px(8)))
                                         .pt(gui::px(scaled_px(4)))
                                         .pb(gui::px(scaled_px(4)))
                                         .rounded(scaled_px(6))
                                         .bg(to_hsla(panel_background_color()))
                                         .shadow(small_surface_shadows())
                                         .text_size(gui::px(scaled_px(12)))
                                         .text_color(to_hsla(text_color()))
                                         .whitespace_nowrap()
                                         .child(text));
    }
};

} // namespace

gui::TooltipBuilder text_tooltip(SharedString text)
{
    return [text = std::move(text)](gui::Window&, gui::App& app) {
        return gui::AnyView(app.make<TextTooltip>([&](gui::Context<TextTooltip>&) { return TextTooltip { text }; }));
    };
}

} // namespace vumo::ui
