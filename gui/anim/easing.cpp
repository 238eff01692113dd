#include "gui/anim/easing.h"

namespace vumo::gui {

float linear(float t) { return t; }

float ease_out_cubic(float t)
{
    float const rest = 1 - t;
    return 1 - rest * rest * rest;
}

float ease_out_quint(float t)
{
    float const rest = 1 - t;
    float const squared = rest * rest;
    return 1 - squared * squared * rest;
}

} // namespace vumo::gui
