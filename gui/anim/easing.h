#pragma once

// Easing curves: each maps linear progress in [0, 1] to eased progress, 0 at 0 and 1 at 1.

namespace vumo::gui {

using Easing = float (*)(float t);

float linear(float t);
// 1 - (1 - t)^3: quick start, gentle end.
float ease_out_cubic(float t);
// 1 - (1 - t)^5: a quicker start and a longer, gentler end than the cubic; what popups, panels,
// glides and morphs use.
float ease_out_quint(float t);

} // namespace vumo::gui
