#pragma once

// The scene of a frame: what paint produced, as primitives in paint order (later ones on top).
// Coordinates are logical pixels of the window; the renderer multiplies them by the scale factor.
// Each primitive carries the clip it is drawn under (the intersection of its ancestors' clips,
// which may have rounded corners) and the layer it belongs to. A layer is a group of primitives
// drawn offscreen and then onto what lies below at the layer's opacity, so that the parts of a
// half-transparent element do not show through each other; layers nest. Colours are straight RGBA.
//
// A run of primitives under one rounded clip is likewise drawn offscreen and then through the
// clip's shape, so that the clip's soft edge is applied once to what the run drew together.
//
// The primitives are plain data that a Direct2D renderer and a CPU rasteriser can both draw:
// rounded rectangles with borders (solid or dashed) filled with a colour or a linear gradient,
// shadows of rounded rectangles, glyph runs of shaped lines, text decorations, one-colour vector
// icons and raster images.

#include "gui/element/color.h"
#include "gui/forward.h"
#include "gui/layout/geometry.h"
#include "gui/render/image.h"
#include "gui/text/text_system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::gui {

// Where a primitive may draw: a rectangle, with its corners rounded when `corner_radii` says so.
struct ContentMask {
    Bounds bounds;
    Corners<float> corner_radii;

    bool is_rounded() const;
    // The part both masks let through, as one mask: the rectangles intersected, and each corner
    // of the result that lies in a rounded corner of either mask rounded as that corner, less how
    // far inside it the result's corner lies. Exact where the corners coincide (a child clipped
    // to its rounded parent's box) or lie outside the rounding, and close otherwise.
    ContentMask intersect(ContentMask const& other) const;
    friend bool operator==(ContentMask const&, ContentMask const&) = default;
};

struct GradientStop {
    float position = 0; // 0 to 1 along the gradient line
    Rgba color;

    friend bool operator==(GradientStop const&, GradientStop const&) = default;
};

// A linear gradient as style sheets define it: the angle is the direction the colours run, in
// degrees clockwise from "to top", so 180 runs top to bottom and 90 left to right. The gradient
// line passes through the box's centre and is just long enough that its ends touch the corners:
// |width × sin a| + |height × cos a|. Two or more stops with non-decreasing positions; colours
// between stops mix in premultiplied space, and before the first or after the last stop the end
// colour holds.
struct LinearGradient {
    float angle_degrees = 180;
    std::vector<GradientStop> stops;

    // Colours taken from the stop list.
    void fade(float opacity);
    friend bool operator==(LinearGradient const&, LinearGradient const&) = default;
};

enum class BorderStyle : unsigned char {
    Solid,
    // Dashes along the border's centre line, each and each gap dash_length(width) long. Dashed
    // borders have one width, the top one, on every edge.
    Dashed,
};

inline float dash_length(float border_width) { return 3 * border_width; }

// A rounded rectangle, filled, with a border inside its bounds (each edge its own width, one
// colour). Either part may be transparent. A gradient, when there is one, fills the box in place
// of the background colour.
struct Quad {
    Bounds bounds;
    Corners<float> radii;
    Rgba background;
    Edges<float> border_widths;
    Rgba border_color;
    std::optional<LinearGradient> gradient;
    BorderStyle border_style = BorderStyle::Solid;

    // Multiplies every alpha (background, gradient stops, border) by `opacity`.
    void fade(float opacity);
    // Whether drawing it would change no pixel.
    bool is_invisible() const;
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

// A one-colour vector icon: the document's view box scaled to `bounds`, every shape drawn in
// `color` (times the shape's own fill or stroke opacity), turned by `rotation` radians clockwise
// about the centre of `bounds`.
struct Icon {
    Bounds bounds;
    std::shared_ptr<svg::Document const> document;
    Rgba color;
    float rotation = 0;
};

// A raster image of the ImageStore scaled to `bounds`, its corners rounded.
struct Image {
    Bounds bounds;
    ImageId id;
    Corners<float> radii;
    float opacity = 1;
};

using PrimitiveItem = std::variant<Quad, Shadow, GlyphRun, Decoration, Icon, Image>;

// The layer 0 is the frame itself, at full opacity; every other layer lies inside its parent.
using LayerId = uint32_t;
inline constexpr LayerId frame_layer = 0;

struct Layer {
    float opacity = 1;
    LayerId parent = frame_layer;
};

struct Primitive {
    PrimitiveItem item;
    ContentMask clip;
    LayerId layer = frame_layer;
};

class Scene {
public:
    void clear()
    {
        m_primitives.clear();
        m_layers.assign(1, Layer {});
    }
    void push(PrimitiveItem item, ContentMask const& clip, LayerId layer = frame_layer)
    {
        m_primitives.push_back({ std::move(item), clip, layer });
    }
    // A new layer inside `parent`, drawn at `opacity`.
    LayerId push_layer(float opacity, LayerId parent = frame_layer);

    std::span<Primitive const> primitives() const { return m_primitives; }
    std::span<Layer const> layers() const { return m_layers; }
    size_t size() const { return m_primitives.size(); }
    // The layers from the outermost one below the frame down to `layer`; empty for the frame.
    std::vector<LayerId> layer_path(LayerId layer) const;
    // The opacity that `layer` and the layers it lies in give what is drawn into it.
    float layer_opacity(LayerId layer) const;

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
    std::vector<Layer> m_layers { Layer {} };
};

} // namespace vumo::gui
