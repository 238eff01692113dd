#pragma once

// The scene of a frame: what paint produced, as primitives in paint order (later ones on top).
// Coordinates are logical pixels of the window; the renderer multiplies them by the scale factor.
// Each primitive carries the clip it is drawn under (the intersection of its ancestors' clips)
// and its final colours: element opacity is already multiplied into every alpha, so a renderer
// needs no opacity stack. Colours are straight RGBA.
//
// The primitives are plain data that a Direct2D renderer and a CPU rasteriser can both draw:
// rounded rectangles with borders, shadows of rounded rectangles, glyph runs of shaped lines,
// and text decorations.

#include "gui/element/color.h"
#include "gui/layout/geometry.h"
#include "gui/text/text_system.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::gui {

struct ContentMask {
    Bounds bounds;

    friend bool operator==(ContentMask const&, ContentMask const&) = default;
};

// A rounded rectangle, filled, with a border inside its bounds (each edge its own width, one
// colour). Either part may be transparent.
struct Quad {
    Bounds bounds;
    Corners<float> radii;
    Rgba background;
    Edges<float> border_widths;
    Rgba border_color;
};

// The shadow of a rounded rectangle: outside it, or (inset) a ring inside its edge.
struct Shadow {
    Bounds bounds; // of the box that casts it
    Corners<float> radii;
    Rgba color;
    Point offset;
    float blur = 0;
    float spread = 0;
    bool inset = false;
};

// One run of a shaped line, drawn from `origin`: the left end of the line's baseline.
struct GlyphRun {
    Point origin;
    Rgba color;
    std::shared_ptr<ShapedLine const> line;
    uint32_t run = 0; // into line->runs

    ShapedRun const& glyphs() const { return line->runs[run]; }
    float font_size() const { return line->font_size; }
    // The text its glyphs stand for.
    std::string_view text() const;
};

// An underline or a strike line.
struct Decoration {
    Bounds bounds;
    Rgba color;
};

using PrimitiveItem = std::variant<Quad, Shadow, GlyphRun, Decoration>;

struct Primitive {
    PrimitiveItem item;
    ContentMask clip;
};

class Scene {
public:
    void clear() { m_primitives.clear(); }
    void push(PrimitiveItem item, ContentMask const& clip) { m_primitives.push_back({ std::move(item), clip }); }

    std::span<Primitive const> primitives() const { return m_primitives; }
    size_t size() const { return m_primitives.size(); }

    // The primitives of one kind, in paint order.
    template<class T> std::vector<T const*> all() const
    {
        std::vector<T const*> out;
        for (auto const& p : m_primitives)
            if (auto item = std::get_if<T>(&p.item))
                out.push_back(item);
        return out;
    }

private:
    std::vector<Primitive> m_primitives;
};

} // namespace vumo::gui
