#pragma once

// Blurred shadows of rounded rectangles, made on the CPU for both renderers: the shape's coverage
// blurred by three box passes (close to a Gaussian whose deviation is half the blur radius, as
// style sheets define box shadows), kept per key and drawn nine-sliced. Along a straight edge a
// blurred shape does not change, so the mask is built for the smallest box that still has every
// corner and a one-pixel middle, and stretched to any larger box.
//
// All sizes are device pixels. The UI thread uses a cache; masks themselves are immutable.

#include "gui/layout/geometry.h"
#include "gui/render/rounded_rect.h"
#include "gui/scene/scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vumo::gui {

// A shadow's shape after spread, snapped to whole device pixels.
struct ShadowShape {
    int width = 0;
    int height = 0;
    Corners<float> radii;
    float blur = 0; // the blur radius; the deviation is half of it

    friend bool operator==(ShadowShape const&, ShadowShape const&) = default;
};

struct ShadowMask {
    // The mask covers the shape and `margin` pixels around it.
    int margin = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage; // width × height
    // The parts of the mask that keep their size: the corners' widths and heights. Between them
    // one column (row) repeats along the stretched edge.
    Edges<int> slices;
    // The size of the mask drawn for the full shape (shape + 2 margins); larger than width ×
    // height when the mask is nine-sliced.
    int full_width = 0;
    int full_height = 0;

    // The mask's value at (x, y) of the full-size mask, where (margin, margin) is the shape's
    // top-left corner; 0 outside.
    uint8_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= full_width || y >= full_height)
            return 0;
        return coverage[size_t(source_y(y)) * size_t(width) + size_t(source_x(x))];
    }
    int source_x(int x) const
    {
        if (x < slices.left)
            return x;
        if (x >= full_width - slices.right)
            return x - (full_width - width);
        return slices.left;
    }
    int source_y(int y) const
    {
        if (y < slices.top)
            return y;
        if (y >= full_height - slices.bottom)
            return y - (full_height - height);
        return slices.top;
    }
};

// The rectangle of the mask to draw into the rectangle of the target.
struct MaskSlice {
    PixelRect source;
    PixelRect destination;
};

// The nine (or fewer, for a mask that is not stretched) pieces that draw `mask` for a shape whose
// top-left corner is at `shape_origin` on the target.
std::vector<MaskSlice> nine_slice(ShadowMask const& mask, int shape_origin_x, int shape_origin_y);

// The three box widths whose passes blur like a Gaussian of deviation `sigma`.
std::array<int, 3> box_widths_for(float sigma);

enum class Slicing : unsigned char {
    Allowed, // the mask is as small as the nine slices allow
    Never, // the mask has the full size (for checking the sliced one)
};

// Masks larger than this come back empty (full size 0 × 0): they draw nothing.
inline constexpr size_t max_shadow_mask_pixels = size_t(1) << 22;

// A new mask for `shape`.
std::shared_ptr<ShadowMask const> make_shadow_mask(ShadowShape const& shape, Slicing slicing = Slicing::Allowed);

// A rounded box's radii grown or shrunk by a spread, as style sheets do: growing keeps sharp
// corners sharp and small radii from jumping; shrinking stops at 0.
Corners<float> spread_radii(Corners<float> radii, float spread);

// Bounds grown by `by` on every side (shrunk where it is negative).
Bounds inflate(Bounds const& b, float by);
Corners<float> scaled(Corners<float> radii, float scale);

// A shadow's numbers in device pixels, as both renderers start from them.
struct DeviceShadow {
    Bounds box_bounds; // of the box that casts it
    Corners<float> radii;
    RoundedRect box;
    float spread = 0;
    float blur = 0; // never negative
    Point offset;
};

// None when the casting box is empty.
std::optional<DeviceShadow> device_shadow(Shadow const& shadow, float scale);

// Masks by shape, dropped when a frame has not used them for a while.
class ShadowMaskCache {
public:
    std::shared_ptr<ShadowMask const> get(ShadowShape const& shape);
    // Ends a frame: masks unused for `max_idle_frames` frames go.
    void end_frame(uint32_t max_idle_frames = 120);
    size_t size() const { return m_entries.size(); }

private:
    struct Hash {
        size_t operator()(ShadowShape const& s) const;
    };
    struct Entry {
        std::shared_ptr<ShadowMask const> mask;
        uint64_t last_used = 0;
    };
    std::unordered_map<ShadowShape, Entry, Hash> m_entries;
    uint64_t m_frame = 0;
};

} // namespace vumo::gui
