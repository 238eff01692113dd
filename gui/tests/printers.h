#pragma once

// How failing expectations print geometry, instead of raw bytes.

#include "gui/layout/geometry.h"

#include <fmt/format.h>

#include <ostream>

namespace vumo::gui {

inline void PrintTo(Point const& p, std::ostream* out) { *out << fmt::format("({}, {})", p.x, p.y); }

inline void PrintTo(Bounds const& b, std::ostream* out)
{
    *out << fmt::format("({}, {}, {} x {})", b.origin.x, b.origin.y, b.size.width, b.size.height);
}

} // namespace vumo::gui
