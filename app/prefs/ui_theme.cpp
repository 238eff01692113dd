#include "app/prefs/ui_theme.h"

#include "ui/theme/color_math.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

namespace vumo::app {

namespace {

ui::PackedColor packed(uint32_t value)
{
    return value == style_none ? ui::no_color : ui::PackedColor(value & 0xFFFFFF);
}

} // namespace

void publish_ui_theme(StyleSnapshot const& snapshot, bool font_changed)
{
    using ui::Side;
    ui::ThemeState& state = ui::theme_state();
    state.set_dark(snapshot.dark);
    state.set_gray(snapshot.gray);
    state.set_paper_tint(snapshot.paper);
    state.set_material(snapshot.backdrop_active);
    state.set_acrylic(snapshot.acrylic);

    // The published tints: window background and surface of each side, the paper colours of the
    // light and the dark side, and the dark side's raised panel.
    state.set_background_override(Side::Light, packed(snapshot.tinted[0]));
    state.set_background_override(Side::Dark, packed(snapshot.tinted[1]));
    state.set_surface_override(Side::Light, packed(snapshot.tinted[2]));
    state.set_surface_override(Side::Dark, packed(snapshot.tinted[3]));
    state.set_paper_override(Side::Light, packed(snapshot.tinted[4]));
    state.set_paper_override(Side::Dark, packed(snapshot.tinted[5]));
    state.set_panel_override(packed(snapshot.tinted[6]));

    ui::Palette const& dark_palette = snapshot.gray ? ui::dark_gray_palette() : ui::dark_palette();
    struct {
        Side side;
        uint32_t accent;
        uint32_t on_accent;
        ui::Palette const& palette;
    } const sides[] = {
        { Side::Light, snapshot.accent[0], snapshot.accent[1], ui::light_palette() },
        { Side::Dark, snapshot.accent[2], snapshot.accent[3], dark_palette },
    };
    for (auto const& side : sides) {
        ui::PackedColor const accent = packed(side.accent);
        state.set_accent_override(side.side, accent);
        state.set_on_accent_override(side.side, packed(side.on_accent));
        state.set_accent_fill_override(
            side.side, accent == ui::no_color ? -1.0f : ui::matching_accent_fill(ui::unpack(accent), side.palette));
    }

    state.set_ui_scale(snapshot.ui_scale);
    state.set_sidebar_width_setting(snapshot.sidebar_width);
    state.set_sidebar_rail(snapshot.sidebar_collapsed);
    ui::set_ui_font_name(snapshot.font);
    if (font_changed)
        state.bump_generation();
}

} // namespace vumo::app
