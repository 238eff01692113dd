#pragma once

// Icons as vector shapes: the SVG documents of the program's icons, read into path commands that
// a renderer turns into its own geometry (a Direct2D path geometry, or polygons for the CPU
// rasteriser). An icon is drawn in one colour, so only shape and paint order matter: whether a
// shape is filled, stroked or both, with which width, caps, joins and opacity.
//
// The reader takes the subset icons are written in: `svg` and `g` elements whose presentation
// attributes are inherited, and `path` (every command, arcs included), `rect` (with rounded
// corners) and `circle` elements. Coordinates come out absolute, in the document's view box.

#include "gui/layout/geometry.h"
#include "platform/error.h"

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::gui::svg {

struct MoveTo {
    Point to;
    friend bool operator==(MoveTo const&, MoveTo const&) = default;
};
struct LineTo {
    Point to;
    friend bool operator==(LineTo const&, LineTo const&) = default;
};
struct QuadTo {
    Point control;
    Point to;
    friend bool operator==(QuadTo const&, QuadTo const&) = default;
};
struct CubicTo {
    Point control1;
    Point control2;
    Point to;
    friend bool operator==(CubicTo const&, CubicTo const&) = default;
};
// An elliptical arc from the current point to `to`, in the endpoint form paths write (and which
// Direct2D's arc segment takes as it is).
struct ArcTo {
    Size radii;
    float rotation_degrees = 0;
    bool large_arc = false;
    bool sweep = false; // true: the angle grows (clockwise on screen)
    Point to;
    friend bool operator==(ArcTo const&, ArcTo const&) = default;
};
struct ClosePath {
    friend bool operator==(ClosePath const&, ClosePath const&) = default;
};

using PathCommand = std::variant<MoveTo, LineTo, QuadTo, CubicTo, ArcTo, ClosePath>;

enum class FillRule : uint8_t {
    NonZero,
    EvenOdd,
};

enum class LineCap : uint8_t {
    Butt,
    Round,
    Square,
};

enum class LineJoin : uint8_t {
    Miter,
    Round,
    Bevel,
};

struct Shape {
    std::vector<PathCommand> commands;
    bool fill = true;
    FillRule fill_rule = FillRule::NonZero;
    float fill_opacity = 1;
    bool stroke = false;
    float stroke_width = 1;
    LineCap line_cap = LineCap::Butt;
    LineJoin line_join = LineJoin::Miter;
    float miter_limit = 4;
    float stroke_opacity = 1;
};

struct Document {
    Size size; // width and height, the view box's size when the document gives none
    Bounds view_box;
    std::vector<Shape> shapes; // in paint order
};

// The document, or an InvalidInput error naming what could not be read. Elements outside the
// subset (text, gradients, filters, ...) are skipped; a malformed path keeps the commands before
// the fault, as browsers do, and the document still reads.
Result<Document> parse_document(std::string_view svg);

// The commands of a path's `d` attribute. A malformed path gives the commands before the fault.
std::vector<PathCommand> parse_path_data(std::string_view d);

} // namespace vumo::gui::svg
