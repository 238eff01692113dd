#pragma once

// The three constant palettes, the process-wide look state that says which one is active and
// which user colours lie over it, and the interface scale.
//
// ThemeState is written on the UI thread by the theme resolution (and, for `sidebar_hidden`, by
// the window's render); any thread may read its cells, each on its own, without a lock.

#include "gui/element/color.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vumo::ui {

using Color = gui::Rgba;

// 0xRRGGBB, or none.
using PackedColor = int32_t;
inline constexpr PackedColor no_color = -1;

// Colours are opaque; the amounts are opacities of `text` (of the accent for `accent_fill`),
// except `tint` and the two syntax values.
struct Palette {
    Color background;
    Color surface;
    Color panel;
    Color text;
    Color accent;
    Color danger;
    Color danger_background;
    Color success;
    Color info;
    Color warning;
    Color on_accent;
    Color shadow;

    float tint = 0;
    float secondary_text = 0;
    float muted_text = 0;
    float faint_text = 0;
    float divider = 0;
    float control_border = 0;
    float control_fill = 0;
    float subtle_fill = 0;
    float accent_fill = 0;
    float strong_fill = 0;
    float syntax_lightness = 0;
    float syntax_chroma = 0;
};

Palette const& light_palette();
Palette const& dark_palette();
Palette const& dark_gray_palette();

// Light or dark side: the index of the per-side cells.
enum class Side : uint8_t {
    Light = 0,
    Dark = 1,
};

// Every write stores the new value and, when it differs from the old one, moves `generation` on
// by one, so a view keeping derived visuals can tell that it must make them again.
class ThemeState {
public:
    bool dark() const { return m_dark.load(); }
    bool gray() const { return m_gray.load(); }
    bool paper_tint() const { return m_paper_tint.load(); }
    bool material() const { return m_material.load(); }
    bool acrylic() const { return m_acrylic.load(); }
    PackedColor background_override(Side side) const { return m_background_override[index(side)].load(); }
    PackedColor surface_override(Side side) const { return m_surface_override[index(side)].load(); }
    PackedColor paper_override(Side side) const { return m_paper_override[index(side)].load(); }
    // The light side never has one.
    PackedColor panel_override() const { return m_panel_override.load(); }
    PackedColor accent_override(Side side) const { return m_accent_override[index(side)].load(); }
    PackedColor on_accent_override(Side side) const { return m_on_accent_override[index(side)].load(); }
    // An opacity, or none.
    std::optional<float> accent_fill_override(Side side) const;
    uint32_t ui_scale() const { return m_ui_scale.load(); }
    float sidebar_width_setting() const { return m_sidebar_width_setting.load(); }
    bool sidebar_rail() const { return m_sidebar_rail.load(); }
    bool sidebar_hidden() const { return m_sidebar_hidden.load(); }
    uint32_t sidebar_edge() const { return m_sidebar_edge.load(); }
    uint32_t generation() const { return m_generation.load(); }

    void set_dark(bool value) { store(m_dark, value); }
    void set_gray(bool value) { store(m_gray, value); }
    void set_paper_tint(bool value) { store(m_paper_tint, value); }
    void set_material(bool value) { store(m_material, value); }
    void set_acrylic(bool value) { store(m_acrylic, value); }
    void set_background_override(Side side, PackedColor value) { store(m_background_override[index(side)], value); }
    void set_surface_override(Side side, PackedColor value) { store(m_surface_override[index(side)], value); }
    void set_paper_override(Side side, PackedColor value) { store(m_paper_override[index(side)], value); }
    void set_panel_override(PackedColor value) { store(m_panel_override, value); }
    void set_accent_override(Side side, PackedColor value) { store(m_accent_override[index(side)], value); }
    void set_on_accent_override(Side side, PackedColor value) { store(m_on_accent_override[index(side)], value); }
    // A negative opacity clears the override.
    void set_accent_fill_override(Side side, float opacity);
    // The theme resolution keeps the scale within 80..150.
    void set_ui_scale(uint32_t percent) { store(m_ui_scale, percent); }
    void set_sidebar_width_setting(float width) { store(m_sidebar_width_setting, width); }
    void set_sidebar_rail(bool value) { store(m_sidebar_rail, value); }
    void set_sidebar_hidden(bool value) { store(m_sidebar_hidden, value); }
    void set_sidebar_edge(uint32_t value) { store(m_sidebar_edge, value); }
    // For look settings kept elsewhere (the interface font) that views redraw for all the same.
    void bump_generation() { m_generation.fetch_add(1); }

    // Every cell back to its first value, counted as one change when anything differed.
    void reset();

private:
    static size_t index(Side side) { return static_cast<size_t>(side); }
    template<class T, class V> void store(std::atomic<T>& cell, V value)
    {
        if (cell.exchange(static_cast<T>(value)) != static_cast<T>(value))
            m_generation.fetch_add(1);
    }

    std::atomic<bool> m_dark { false };
    std::atomic<bool> m_gray { false };
    std::atomic<bool> m_paper_tint { false };
    std::atomic<bool> m_material { false };
    std::atomic<bool> m_acrylic { false };
    std::array<std::atomic<PackedColor>, 2> m_background_override { no_color, no_color };
    std::array<std::atomic<PackedColor>, 2> m_surface_override { no_color, no_color };
    std::array<std::atomic<PackedColor>, 2> m_paper_override { no_color, no_color };
    std::atomic<PackedColor> m_panel_override { no_color };
    std::array<std::atomic<PackedColor>, 2> m_accent_override { no_color, no_color };
    std::array<std::atomic<PackedColor>, 2> m_on_accent_override { no_color, no_color };
    // Float bits; -1 for none.
    std::array<std::atomic<int32_t>, 2> m_accent_fill_override { -1, -1 };
    std::atomic<uint32_t> m_ui_scale { 100 };
    std::atomic<float> m_sidebar_width_setting { 0 };
    std::atomic<bool> m_sidebar_rail { false };
    std::atomic<bool> m_sidebar_hidden { false };
    std::atomic<uint32_t> m_sidebar_edge { 1 };
    std::atomic<uint32_t> m_generation { 0 };
};

ThemeState& theme_state();

// The side of the active theme.
Side current_side();
// Light, else Dark gray or Dark, read afresh on every call.
Palette const& current_palette();

// A size given at 100 % in the interface scale: scale × n ÷ 100.
float scaled_px(float n);
// The width the window gives the sidebar, scaled.
float sidebar_width();

// 0xRRGGBB as an opaque colour.
Color unpack(PackedColor packed);
// The colour as 0xRRGGBB: each channel clamped to 0..1, scaled by 255 and rounded; alpha dropped.
PackedColor pack(Color color);
Color with_alpha(Color color, float alpha);
gui::Hsla to_hsla(Color color);

} // namespace vumo::ui
