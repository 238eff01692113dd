#include "gui/input/drag.h"

#include <cmath>

namespace vumo::gui {

bool leaves_drag_rectangle(Point pressed, Point now, Size threshold)
{
    return std::abs(now.x - pressed.x) > threshold.width || std::abs(now.y - pressed.y) > threshold.height;
}

bool DropEffects::allows(DropEffect effect) const
{
    switch (effect) {
    case DropEffect::None:
        return true;
    case DropEffect::Copy:
        return copy;
    case DropEffect::Move:
        return move;
    case DropEffect::Link:
        return link;
    }
    return false;
}

DropEffect choose_drop_effect(DropEffects allowed, Modifiers modifiers)
{
    DropEffect asked = DropEffect::None;
    if ((modifiers.ctrl && modifiers.shift) || modifiers.alt)
        asked = DropEffect::Link;
    else if (modifiers.ctrl)
        asked = DropEffect::Copy;
    else if (modifiers.shift)
        asked = DropEffect::Move;
    if (asked != DropEffect::None && allowed.allows(asked))
        return asked;
    for (DropEffect const effect : { DropEffect::Copy, DropEffect::Move, DropEffect::Link })
        if (allowed.allows(effect))
            return effect;
    return DropEffect::None;
}

} // namespace vumo::gui
