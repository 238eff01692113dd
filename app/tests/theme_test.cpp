#include "app/prefs/theme.h"

#include "app/settings/settings_store.h"
#include "gui/test/test_app.h"
#include "ui/theme/color_math.h"
#include "ui/theme/theme.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

using namespace vumo::app;
namespace ui = vumo::ui;

namespace {

class FakeThemeSystem final : public ThemeSystem {
public:
    std::optional<std::string> variable;
    bool dark_system = false;
    std::optional<uint32_t> registry;
    std::optional<uint32_t> colorization;
    bool backdrop = true;
    bool win32 = true;
    std::vector<bool> frames;
    std::vector<BackdropKind> backdrops;

    std::optional<std::string> theme_variable() override { return variable; }
    bool system_dark() override { return dark_system; }
    std::optional<uint32_t> registry_accent() override { return registry; }
    std::optional<uint32_t> dwm_colorization() override { return colorization; }
    bool backdrop_available() override { return backdrop; }
    bool is_win32_window() override { return win32; }
    void set_dark_frame(bool dark) override { frames.push_back(dark); }
    void set_backdrop(BackdropKind kind) override { backdrops.push_back(kind); }
};

} // namespace

TEST(Theme, DarkModeComesFromTheVariableTheSettingOrTheSystem)
{
    struct {
        char const* name;
        std::optional<std::string> variable;
        ThemeChoice theme;
        bool system_dark;
        bool dark;
    } const cases[] = {
        { "light setting", std::nullopt, ThemeChoice::Light, true, false },
        { "dark setting", std::nullopt, ThemeChoice::Dark, false, true },
        { "system, dark", std::nullopt, ThemeChoice::System, true, true },
        { "system, light", std::nullopt, ThemeChoice::System, false, false },
        { "variable wins", "dark", ThemeChoice::Light, false, true },
        { "variable light", "light", ThemeChoice::Dark, true, false },
        { "capital D is no override", "Dark", ThemeChoice::Light, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeThemeSystem system;
        system.variable = c.variable;
        system.dark_system = c.system_dark;
        Settings settings = default_settings();
        settings.theme = c.theme;
        auto const outcome = resolve_theme(settings, system);
        EXPECT_EQ(outcome.dark, c.dark);
        EXPECT_EQ(read_style().dark, c.dark);
        // The frame follows the result while a backdrop is active.
        ASSERT_EQ(system.frames.size(), 1u);
        EXPECT_EQ(system.frames[0], c.dark);
    }
}

TEST(Theme, AWindowResolvesTheStoresSettings)
{
    vumo::gui::test::TestApp app;
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::Dark; });
    FakeThemeSystem system;
    EXPECT_TRUE(resolve_theme(app, system).dark);
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::Light; });
    auto const outcome = resolve_theme(app, system);
    EXPECT_FALSE(outcome.dark);
    EXPECT_TRUE(outcome.redraw);
}

TEST(Theme, PublishingTheSameSettingsTwiceLeavesTheGenerationAlone)
{
    FakeThemeSystem system;
    Settings settings = default_settings();
    settings.accent = AccentChoice::custom(0x1e5f7a);
    settings.tint = TintChoice::accent();
    settings.column_order = { "size", "type" };
    (void)resolve_theme(settings, system);
    uint32_t seen = style_generation();
    (void)resolve_theme(settings, system);
    EXPECT_FALSE(check_style_generation(seen));

    auto const layout = details_layout_revision();
    settings.show_size = false;
    auto const outcome = resolve_theme(settings, system);
    EXPECT_FALSE(outcome.redraw); // the dark flag did not change
    EXPECT_TRUE(check_style_generation(seen));
    EXPECT_EQ(details_layout_revision(), layout + 1);
    EXPECT_FALSE(check_style_generation(seen));
}

TEST(Theme, TheAccentComesFromTheSettingTheRegistryOrTheWindowManager)
{
    struct {
        char const* name;
        AccentChoice accent;
        std::optional<uint32_t> registry;
        std::optional<uint32_t> colorization;
        std::optional<uint32_t> colour; // before it is made readable
    } const cases[] = {
        { "the program's own", AccentChoice::vumo(), 0xFF7A5F1E, std::nullopt, std::nullopt },
        { "registry", AccentChoice::windows(), 0xFF7A5F1E, 0xFF112233, 0x1e5f7a },
        { "window manager", AccentChoice::windows(), std::nullopt, 0x80112233, 0x112233 },
        { "neither", AccentChoice::windows(), std::nullopt, std::nullopt, std::nullopt },
        { "custom", AccentChoice::custom(0x2563eb), std::nullopt, std::nullopt, 0x2563eb },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeThemeSystem system;
        system.registry = c.registry;
        system.colorization = c.colorization;
        Settings settings = default_settings();
        settings.accent = c.accent;
        (void)resolve_theme(settings, system);
        auto const style = read_style();
        if (!c.colour) {
            for (auto value : style.accent)
                EXPECT_EQ(value, style_none);
            EXPECT_EQ(style.accent_adjustment[0], style_none);
            continue;
        }
        auto const light = ui::readable_accent(ui::unpack(ui::PackedColor(*c.colour)), ui::light_palette());
        EXPECT_EQ(style.accent[0], uint32_t(ui::pack(light.accent)));
        EXPECT_EQ(style.accent[1], uint32_t(ui::pack(light.on_accent)));
        EXPECT_NE(style.accent[2], style_none);
        EXPECT_NE(style.accent_adjustment[1], style_none);
    }
    EXPECT_EQ(accent_from_registry(0xFF7A5F1E), 0x1e5f7au);
}

TEST(Theme, TintsBackdropsAndClampedSizes)
{
    FakeThemeSystem system;
    Settings settings = default_settings();
    settings.tint = TintChoice::accent(); // with the program's accent: #c2410c
    settings.material = WindowMaterial::Acrylic;
    settings.ui_scale = 50;
    settings.sidebar_width = 1000;
    settings.background_opacity = 0;
    settings.background_image = "C:\\pictures\\sea.jpg";
    settings.font = "  Noto Sans \t";
    settings.preview_split = 20;
    (void)resolve_theme(settings, system);
    auto style = read_style();
    EXPECT_EQ(
        style.tinted[0], uint32_t(ui::pack(ui::tinted(ui::unpack(0xc2410c), ui::light_palette().background, 0.035f))));
    EXPECT_FALSE(style.paper);
    EXPECT_TRUE(style.acrylic);
    EXPECT_TRUE(style.backdrop_active);
    EXPECT_EQ(system.backdrops.back(), BackdropKind::Acrylic);
    EXPECT_EQ(style.ui_scale, 80u);
    EXPECT_EQ(style.sidebar_width, 420.0f);
    EXPECT_FLOAT_EQ(style.background_opacity, 0.05f);
    EXPECT_EQ(style.font, "Noto Sans");
    EXPECT_EQ(style.preview_split, 150);

    settings.tint = TintChoice::paper();
    settings.material = WindowMaterial::Solid;
    settings.sidebar_width = 0;
    settings.font = "   ";
    (void)resolve_theme(settings, system);
    style = read_style();
    EXPECT_EQ(style.tinted[0], style_none);
    EXPECT_TRUE(style.paper);
    EXPECT_FALSE(style.backdrop_active);
    EXPECT_EQ(system.backdrops.back(), BackdropKind::None);
    EXPECT_EQ(style.sidebar_width, 0.0f);
    EXPECT_EQ(style.font, std::nullopt);

    // A backdrop that is not available never colours the frame.
    FakeThemeSystem old_windows;
    old_windows.backdrop = false;
    settings.material = WindowMaterial::Mica;
    (void)resolve_theme(settings, old_windows);
    EXPECT_TRUE(old_windows.frames.empty());
    EXPECT_FALSE(compute_backdrop_available(10, 18362, false, false));
    EXPECT_TRUE(compute_backdrop_available(10, 22000, false, false));
    EXPECT_FALSE(compute_backdrop_available(10, 22621, true, false));
}

TEST(Theme, ColumnOrderKeepsTheListedColumnsAndFillsInTheRest)
{
    using C = ColumnCode;
    struct {
        std::vector<std::string> names;
        ColumnOrder order;
    } const cases[] = {
        { {},
            { C::Modified, C::Created, C::Type, C::Extension, C::Attributes, C::LinkTarget, C::Dimensions, C::Size } },
        { { "size" },
            { C::Modified, C::Created, C::Type, C::Extension, C::Attributes, C::LinkTarget, C::Dimensions, C::Size } },
        { { "size", "type" },
            { C::Modified, C::Created, C::Size, C::Type, C::Extension, C::Attributes, C::LinkTarget, C::Dimensions } },
        { { "name", "dimensions", "bogus", "dimensions", "modified" },
            // Size goes after the dimensions, which come before it in the default order.
            { C::Dimensions, C::Size, C::Modified, C::Created, C::Type, C::Extension, C::Attributes, C::LinkTarget } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} names", c.names.size()));
        EXPECT_EQ(resolve_column_order(c.names), c.order);
    }
}
