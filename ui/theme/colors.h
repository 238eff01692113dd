#pragma once

// The colour roles every view draws with. Each call reads the look state afresh: keep no colour
// across frames, and a change of theme shows on the next one. No allocation, no lock.

#include "ui/theme/theme.h"

#include <array>
#include <string>

namespace vumo::ui {

// Neutral roles: the palette's text colour at one of its opacities.
Color text_color();
Color secondary_text_color();
Color muted_text_color();
Color faint_text_color();
Color divider_color();
Color control_border_color();
Color control_fill_color();
Color subtle_fill_color();
Color strong_fill_color();

Color accent_color();
// Focus rings and focused field borders.
Color accent_ring_color();
Color accent_fill_color();
Color on_accent_color();
Color accent_hover_color();
Color accent_pressed_color();
Color item_fill_color(bool selected);

Color danger_color();
Color danger_background_color();
Color success_color();
Color info_color();
Color warning_color();
Color shadow_color();

Color surface_color();
Color panel_background_color();
// The sidebar's and the top bar's background: partly see-through over a window material.
Color window_background_color();
// The same without the material's transparency.
Color chrome_background_color();
Color paper_background_color();

// Span kinds 0..3 of the text preview's highlighter.
Color syntax_color(int kind);

// A theme choice card drawn in its own theme: background, surface, secondary text, faint text,
// accent.
std::array<Color, 5> theme_preview_colors(bool dark, bool gray);

// Lighter on the light side, dimmer on the dark side, by `d` in OKLCH lightness.
Color lightness_shift(Color color, float d);

// "ring/arc-N.svg" for a fraction of work done, N in 1..48.
std::string progress_ring_icon(float fraction);

} // namespace vumo::ui
