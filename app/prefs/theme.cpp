#include "app/prefs/theme.h"

#include "app/prefs/ui_theme.h"
#include "app/settings/settings_store.h"
#include "fileops/fast_copy.h"
#include "fileops/fast_recycle.h"
#include "ui/theme/color_math.h"
#include "ui/theme/theme.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace vumo::app {

namespace {

uint32_t packed(ui::Color color) { return static_cast<uint32_t>(ui::pack(color)); }

struct Style {
    std::atomic<bool> dark { false };
    std::atomic<bool> gray { false };
    std::atomic<bool> sidebar_collapsed { false };
    std::array<std::atomic<uint32_t>, 4> accent { style_none, style_none, style_none, style_none };
    std::array<std::atomic<uint32_t>, 2> accent_adjustment { style_none, style_none };
    std::array<std::atomic<uint32_t>, 7> tinted { style_none, style_none, style_none, style_none, style_none,
        style_none, style_none };
    std::atomic<bool> paper { false };
    std::atomic<bool> backdrop_active { false };
    std::atomic<bool> acrylic { false };
    std::array<std::atomic<bool>, 10> column_flags {};
    std::atomic<bool> single_click { false };
    std::atomic<bool> point_to_select { false };
    std::atomic<bool> fast_recycle { false };
    std::atomic<bool> fast_copy { false };
    std::array<std::atomic<uint16_t>, 12> column_widths {};
    std::atomic<uint16_t> preview_width { 0 };
    std::atomic<uint16_t> preview_split { 0 };
    std::atomic<uint16_t> look_width { 0 };
    std::atomic<uint16_t> look_height { 0 };
    std::atomic<bool> decimal_sizes { false };
    std::atomic<uint32_t> ui_scale { 100 };
    std::atomic<uint32_t> sidebar_width { 0 }; // float bits
    std::atomic<uint8_t> density { static_cast<uint8_t>(ListDensity::Standard) };

    mutable std::shared_mutex order_lock;
    ColumnOrder column_order { ColumnCode::Modified, ColumnCode::Created, ColumnCode::Type, ColumnCode::Extension,
        ColumnCode::Attributes, ColumnCode::LinkTarget, ColumnCode::Dimensions, ColumnCode::Size };
    mutable std::shared_mutex font_lock;
    std::optional<std::string> font;
    mutable std::shared_mutex background_lock;
    std::optional<Path> background_image;
    float background_opacity = 0.2f;

    std::atomic<uint32_t> generation { 0 };
    std::atomic<uint32_t> layout_revision { 0 };
};

Style& style()
{
    static Style instance;
    return instance;
}

constexpr ColumnOrder default_column_order { ColumnCode::Modified, ColumnCode::Created, ColumnCode::Type,
    ColumnCode::Extension, ColumnCode::Attributes, ColumnCode::LinkTarget, ColumnCode::Dimensions, ColumnCode::Size };

// Replaces the cell's value; true when it changed.
template<class T, class U> bool publish(std::atomic<T>& cell, U value)
{
    return cell.exchange(static_cast<T>(value)) != static_cast<T>(value);
}

void count_change(bool changed)
{
    if (changed)
        style().generation.fetch_add(1);
}

uint32_t float_bits(float value) { return std::bit_cast<uint32_t>(value); }

std::optional<uint32_t> resolve_accent(AccentChoice const& accent, ThemeSystem& system)
{
    switch (accent.kind) {
    case AccentChoice::Kind::Vumo:
        return std::nullopt;
    case AccentChoice::Kind::Custom:
        return accent.colour.value & 0xFFFFFF;
    case AccentChoice::Kind::Windows:
        if (auto value = system.registry_accent())
            return accent_from_registry(*value);
        if (auto argb = system.dwm_colorization())
            return *argb & 0xFFFFFF;
        return std::nullopt;
    }
    return std::nullopt;
}

bool same_components(std::optional<Path> const& a, std::optional<Path> const& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || same_path(*a, *b);
}

} // namespace

std::optional<bool> theme_override(std::optional<std::string> const& variable)
{
    if (variable == "dark")
        return true;
    if (variable == "light")
        return false;
    return std::nullopt;
}

ColumnOrder resolve_column_order(std::vector<std::string> const& names)
{
    static constexpr std::pair<std::string_view, ColumnCode> codes[] = {
        { "modified", ColumnCode::Modified },
        { "created", ColumnCode::Created },
        { "type", ColumnCode::Type },
        { "size", ColumnCode::Size },
        { "extension", ColumnCode::Extension },
        { "attributes", ColumnCode::Attributes },
        { "link_target", ColumnCode::LinkTarget },
        { "dimensions", ColumnCode::Dimensions },
    };
    std::vector<ColumnCode> order;
    for (auto const& name : names) {
        auto const known = std::ranges::find(codes, name, &std::pair<std::string_view, ColumnCode>::first);
        if (known != std::end(codes) && std::ranges::find(order, known->second) == order.end())
            order.push_back(known->second);
    }
    // A column the list lacks goes right after the nearest column before it in the default
    // order that the list has, or to the front.
    for (size_t i = 0; i < default_column_order.size(); ++i) {
        auto const code = default_column_order[i];
        if (std::ranges::find(order, code) != order.end())
            continue;
        auto at = order.begin();
        for (size_t j = i; j-- > 0;) {
            auto const before = std::ranges::find(order, default_column_order[j]);
            if (before != order.end()) {
                at = before + 1;
                break;
            }
        }
        order.insert(at, code);
    }
    ColumnOrder result {};
    std::ranges::copy(order, result.begin());
    return result;
}

uint32_t accent_from_registry(uint32_t abgr) { return std::byteswap(abgr) >> 8; }

uint32_t clamp_ui_scale(uint32_t percent) { return std::clamp<uint32_t>(percent, 80, 150); }

float clamp_sidebar_width(float width) { return width > 0 ? std::clamp(width, 180.0f, 420.0f) : 0.0f; }

uint16_t clamp_preview_split(std::optional<uint16_t> split)
{
    return split ? std::clamp<uint16_t>(*split, 150, 800) : 0;
}

float clamp_background_opacity(uint8_t percent) { return float(std::clamp<uint8_t>(percent, 5, 100)) / 100.0f; }

bool compute_backdrop_available(uint32_t major, uint32_t build, bool no_mica_set, bool theme_set)
{
    return major >= 10 && build >= 22000 && !no_mica_set && !theme_set;
}

uint32_t style_generation() { return style().generation.load(); }
uint32_t details_layout_revision() { return style().layout_revision.load(); }

bool check_style_generation(uint32_t& last_seen)
{
    auto const now = style_generation();
    if (now == last_seen)
        return false;
    last_seen = now;
    return true;
}

StyleSnapshot read_style()
{
    auto& s = style();
    StyleSnapshot out;
    out.dark = s.dark;
    out.gray = s.gray;
    out.sidebar_collapsed = s.sidebar_collapsed;
    for (size_t i = 0; i < out.accent.size(); ++i)
        out.accent[i] = s.accent[i];
    for (size_t i = 0; i < out.accent_adjustment.size(); ++i)
        out.accent_adjustment[i] = s.accent_adjustment[i];
    for (size_t i = 0; i < out.tinted.size(); ++i)
        out.tinted[i] = s.tinted[i];
    out.paper = s.paper;
    out.backdrop_active = s.backdrop_active;
    out.acrylic = s.acrylic;
    for (size_t i = 0; i < out.column_flags.size(); ++i)
        out.column_flags[i] = s.column_flags[i];
    out.single_click = s.single_click;
    out.point_to_select = s.point_to_select;
    out.fast_recycle = s.fast_recycle;
    out.fast_copy = s.fast_copy;
    for (size_t i = 0; i < out.column_widths.size(); ++i)
        out.column_widths[i] = s.column_widths[i];
    out.preview_width = s.preview_width;
    out.preview_split = s.preview_split;
    out.look_width = s.look_width;
    out.look_height = s.look_height;
    out.decimal_sizes = s.decimal_sizes;
    out.ui_scale = s.ui_scale;
    out.sidebar_width = std::bit_cast<float>(s.sidebar_width.load());
    out.density = static_cast<ListDensity>(s.density.load());
    {
        std::shared_lock lock(s.order_lock);
        out.column_order = s.column_order;
    }
    {
        std::shared_lock lock(s.font_lock);
        out.font = s.font;
    }
    {
        std::shared_lock lock(s.background_lock);
        out.background_image = s.background_image;
        out.background_opacity = s.background_opacity;
    }
    return out;
}

ThemeOutcome resolve_theme(Settings const& settings, ThemeSystem& system)
{
    auto& s = style();
    auto const override_dark = theme_override(system.theme_variable());
    bool const gray = settings.dark_shade == DarkShade::Gray;
    ui::Palette const& light = ui::light_palette();
    ui::Palette const& dark = gray ? ui::dark_gray_palette() : ui::dark_palette();

    count_change(publish(s.gray, gray));
    count_change(publish(s.sidebar_collapsed, settings.sidebar_collapsed));

    // The accent, readable on the light palette and on the dark one in use.
    auto const accent = resolve_accent(settings.accent, system);
    std::array<uint32_t, 4> accent_values { style_none, style_none, style_none, style_none };
    std::array<uint32_t, 2> adjustments { style_none, style_none };
    if (accent) {
        ui::Color const colour = ui::unpack(ui::PackedColor(*accent));
        auto const on_light = ui::readable_accent(colour, light);
        auto const on_dark = ui::readable_accent(colour, dark);
        accent_values = { packed(on_light.accent), packed(on_light.on_accent), packed(on_dark.accent),
            packed(on_dark.on_accent) };
        // The selection fill's opacity for the accent as published (in whole bytes), which the
        // components' look takes on its side.
        adjustments = { float_bits(ui::matching_accent_fill(ui::unpack(ui::PackedColor(accent_values[0])), light)),
            float_bits(ui::matching_accent_fill(ui::unpack(ui::PackedColor(accent_values[2])), dark)) };
    }
    for (size_t i = 0; i < accent_values.size(); ++i)
        count_change(publish(s.accent[i], accent_values[i]));
    for (size_t i = 0; i < adjustments.size(); ++i)
        s.accent_adjustment[i].store(adjustments[i]);

    // The tint: the seven surfaces take its hue and keep their own lightness.
    std::optional<uint32_t> tint;
    switch (settings.tint.kind) {
    case TintChoice::Kind::Accent:
        tint = accent.value_or(0xc2410c);
        break;
    case TintChoice::Kind::Custom:
        tint = settings.tint.colour.value & 0xFFFFFF;
        break;
    default:
        break;
    }
    std::array<uint32_t, 7> tinted { style_none, style_none, style_none, style_none, style_none, style_none,
        style_none };
    if (tint) {
        ui::Color const t = ui::unpack(ui::PackedColor(*tint));
        struct {
            ui::Color base;
            float cap;
        } const bases[] = {
            { light.background, 0.035f },
            { dark.background, 0.035f },
            { light.surface, 0.016f },
            { dark.surface, 0.016f },
            { ui::unpack(0xffffff), 0.016f },
            { ui::unpack(gray ? 0x3a3a3a : 0x1e1f22), 0.016f },
            { dark.panel, 0.035f },
        };
        for (size_t i = 0; i < tinted.size(); ++i)
            tinted[i] = packed(ui::tinted(t, bases[i].base, bases[i].cap));
    }
    for (size_t i = 0; i < tinted.size(); ++i)
        count_change(publish(s.tinted[i], tinted[i]));
    count_change(publish(s.paper, settings.tint.kind == TintChoice::Kind::Paper));

    // The backdrop.
    bool const backdrop_active = settings.material != WindowMaterial::Solid && system.backdrop_available();
    count_change(publish(s.backdrop_active, backdrop_active));
    count_change(publish(s.acrylic, settings.material == WindowMaterial::Acrylic));
    BackdropKind kind = BackdropKind::None;
    if (backdrop_active) {
        kind = settings.material == WindowMaterial::MicaAlt ? BackdropKind::MicaAlt
            : settings.material == WindowMaterial::Acrylic  ? BackdropKind::Acrylic
                                                            : BackdropKind::Mica;
    }
    system.set_backdrop(kind);

    // The column group counts as one change.
    bool group_changed = false;
    bool const flags[] = { settings.full_dates, settings.show_modified, settings.show_created, settings.show_type,
        settings.show_size, settings.show_extension, settings.show_attributes, settings.show_link_target,
        settings.show_dimensions, settings.preview_info_hidden };
    for (size_t i = 0; i < std::size(flags); ++i)
        group_changed |= publish(s.column_flags[i], flags[i]);
    auto const& w = settings.column_widths;
    auto const& v = settings.column_view_widths;
    std::optional<uint16_t> const widths[] = { w.name, w.modified, w.created, w.type, w.size, w.extension, w.attributes,
        w.link_target, w.dimensions, w.location, v.parent, v.current };
    for (size_t i = 0; i < std::size(widths); ++i)
        group_changed |= publish(s.column_widths[i], widths[i].value_or(0));
    group_changed |= publish(s.preview_width, settings.preview_width.value_or(0));
    group_changed |= publish(s.preview_split, clamp_preview_split(settings.preview_split));
    group_changed |= publish(s.look_width, settings.look_width.value_or(0));
    group_changed |= publish(s.look_height, settings.look_height.value_or(0));
    group_changed |= publish(s.decimal_sizes, settings.decimal_sizes);
    auto const order = resolve_column_order(settings.column_order);
    {
        std::unique_lock lock(s.order_lock);
        group_changed |= std::exchange(s.column_order, order) != order;
    }
    if (group_changed) {
        s.generation.fetch_add(1);
        s.layout_revision.fetch_add(1);
    }

    s.single_click.store(settings.single_click);
    s.point_to_select.store(settings.point_to_select);
    s.fast_recycle.store(settings.fast_recycle);
    s.fast_copy.store(settings.fast_copy);
    // The engine reads its own switches on the operation's thread.
    fileops::set_fast_recycle_enabled(settings.fast_recycle);
    fileops::set_fast_copy_enabled(settings.fast_copy);

    // The font, the scale, the sidebar, the density and the background picture.
    std::optional<std::string> font;
    bool font_changed = false;
    auto const trimmed = settings.font.find_first_not_of(" \t\r\n\f\v");
    if (trimmed != std::string::npos)
        font = settings.font.substr(trimmed, settings.font.find_last_not_of(" \t\r\n\f\v") - trimmed + 1);
    {
        std::unique_lock lock(s.font_lock);
        font_changed = std::exchange(s.font, font) != font;
    }
    count_change(font_changed);
    count_change(publish(s.ui_scale, clamp_ui_scale(settings.ui_scale)));
    count_change(publish(s.sidebar_width, float_bits(clamp_sidebar_width(settings.sidebar_width))));
    count_change(publish(s.density, static_cast<uint8_t>(settings.density)));
    {
        float const opacity = clamp_background_opacity(settings.background_opacity);
        std::unique_lock lock(s.background_lock);
        bool const changed
            = !same_components(s.background_image, settings.background_image) || s.background_opacity != opacity;
        s.background_image = settings.background_image;
        s.background_opacity = opacity;
        count_change(changed);
    }

    // Dark or light, and the window frame to match.
    bool result_dark = override_dark.value_or(
        settings.theme == ThemeChoice::Dark || (settings.theme == ThemeChoice::System && system.system_dark()));
    bool const redraw = publish(s.dark, result_dark);
    count_change(redraw);
    if (backdrop_active && system.is_win32_window())
        system.set_dark_frame(result_dark);
    publish_ui_theme(read_style(), font_changed);
    return { result_dark, redraw };
}

ThemeOutcome resolve_theme(gui::App& app, ThemeSystem& system)
{
    Settings const copy = settings_store(app).read(app).settings;
    return resolve_theme(copy, system);
}

} // namespace vumo::app
