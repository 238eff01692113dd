// The appearance settings reach the UI components' look state through the theme resolution.

#include "app/display_prefs.h"
#include "app/prefs/theme.h"
#include "ui/motion/motion.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/color_math.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vumo::app;
namespace ui = vumo::ui;

namespace {

using ui::test::packed;

class QuietThemeSystem final : public ThemeSystem {
public:
    std::optional<std::string> theme_variable() override { return std::nullopt; }
    bool system_dark() override { return false; }
    std::optional<uint32_t> registry_accent() override { return std::nullopt; }
    std::optional<uint32_t> dwm_colorization() override { return std::nullopt; }
    bool backdrop_available() override { return true; }
    bool is_win32_window() override { return false; }
    void set_dark_frame(bool) override { }
    void set_backdrop(BackdropKind) override { }
};

// Leaves the published style and the look state as the defaults make them.
struct DefaultLook {
    ~DefaultLook()
    {
        QuietThemeSystem system;
        (void)resolve_theme(default_settings(), system);
        ui::theme_state().reset();
    }
};

} // namespace

TEST(UiTheme, TheComponentsDrawWithTheResolvedThemeAccentTintAndScale)
{
    DefaultLook restore;
    QuietThemeSystem system;
    Settings settings = default_settings();
    settings.theme = ThemeChoice::Dark;
    settings.dark_shade = DarkShade::Gray;
    settings.accent = AccentChoice::custom(0x2050E0);
    settings.tint = TintChoice::accent();
    settings.material = WindowMaterial::Mica;
    settings.ui_scale = 125;
    (void)resolve_theme(settings, system);

    StyleSnapshot const style = read_style();
    EXPECT_EQ(&ui::current_palette(), &ui::dark_gray_palette());
    EXPECT_EQ(packed(ui::accent_color()), style.accent[2]);
    EXPECT_EQ(packed(ui::on_accent_color()), style.accent[3]);
    // The deep blue is made readable on the dark side: lighter than it was.
    EXPECT_GT(ui::srgb_to_oklch(ui::accent_color()).l, ui::srgb_to_oklch(ui::unpack(0x2050E0)).l);
    // Its selection fill stands out as much as the theme's own accent's.
    float const own_contrast
        = ui::contrast_ratio(ui::with_alpha(ui::dark_gray_palette().accent, ui::dark_gray_palette().accent_fill),
            ui::dark_gray_palette().surface);
    EXPECT_NEAR(ui::contrast_ratio(ui::accent_fill_color(), ui::dark_gray_palette().surface), own_contrast, 0.01f);
    // The tinted background, see-through over the material.
    EXPECT_EQ(packed(ui::window_background_color()), style.tinted[1]);
    EXPECT_FLOAT_EQ(ui::window_background_color().a, 0.78f);
    EXPECT_EQ(packed(ui::panel_background_color()), style.tinted[6]);
    EXPECT_FLOAT_EQ(ui::scaled_px(8), 10);

    // The same settings again change nothing the components would redraw for.
    uint32_t const generation = ui::theme_state().generation();
    (void)resolve_theme(settings, system);
    EXPECT_EQ(ui::theme_state().generation(), generation);

    // Back to the defaults: no overrides are left behind.
    (void)resolve_theme(default_settings(), system);
    EXPECT_EQ(&ui::current_palette(), &ui::light_palette());
    EXPECT_EQ(packed(ui::accent_color()), packed(ui::light_palette().accent));
    EXPECT_EQ(packed(ui::window_background_color()), packed(ui::light_palette().background));
    EXPECT_FLOAT_EQ(ui::accent_fill_color().a, ui::light_palette().accent_fill);
    EXPECT_FLOAT_EQ(ui::scaled_px(8), 8);
}

TEST(UiTheme, TheComponentsFollowTheWindowsAnimationPreference)
{
    for (bool enabled : { false, true }) {
        DisplayPrefs prefs;
        prefs.motion_enabled = enabled;
        set_display_prefs(prefs);
        EXPECT_EQ(ui::animations_enabled(), enabled);
    }
}
