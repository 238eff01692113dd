#include "gui/render/shadow_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace vumo::gui {

std::array<int, 3> box_widths_for(float sigma)
{
    if (!(sigma > 0))
        return { 1, 1, 1 };
    // Three boxes of widths wl or wl + 2 (odd, so each is centred) whose variances add up to
    // sigma²; a box of width w has variance (w² - 1) / 12.
    int const n = 3;
    float const ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    int const upper = lower + 2;
    float const m_ideal
        = (12 * sigma * sigma - float(n * lower * lower) - float(4 * n * lower) - float(3 * n)) / float(-4 * lower - 4);
    int const m = static_cast<int>(std::lround(m_ideal));
    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = i < m ? lower : upper;
    return widths;
}

namespace {

// One pass of a centred box blur over `count` values `step` apart, reading `in`, writing `out`.
void box_pass(float const* in, float* out, int count, int step, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            out[i * step] = in[i * step];
        return;
    }
    float const scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    // Values beyond the ends are 0: the mask has a margin as wide as the blur reaches.
    for (int i = 0; i <= radius && i < count; ++i)
        sum += in[i * step];
    for (int i = 0; i < count; ++i) {
        out[i * step] = sum * scale;
        int const add = i + radius + 1;
        int const remove = i - radius;
        if (add < count)
            sum += in[add * step];
        if (remove >= 0)
            sum -= in[remove * step];
    }
}

} // namespace

Bounds inflate(Bounds const& b, float by)
{
    return Bounds::from_corners({ b.left() - by, b.top() - by }, { b.right() + by, b.bottom() + by });
}

Corners<float> scaled(Corners<float> r, float s)
{
    return { r.top_left * s, r.top_right * s, r.bottom_right * s, r.bottom_left * s };
}

std::optional<DeviceShadow> device_shadow(Shadow const& shadow, float scale)
{
    DeviceShadow out;
    out.box_bounds = { { shadow.bounds.left() * scale, shadow.bounds.top() * scale },
        { shadow.bounds.width() * scale, shadow.bounds.height() * scale } };
    out.radii = scaled(shadow.radii, scale);
    out.box = RoundedRect(out.box_bounds, circular(out.radii));
    if (out.box.is_empty())
        return std::nullopt;
    out.spread = shadow.spread * scale;
    out.blur = std::max(0.0f, shadow.blur * scale);
    out.offset = { shadow.offset.x * scale, shadow.offset.y * scale };
    return out;
}

Corners<float> spread_radii(Corners<float> radii, float spread)
{
    auto one = [spread](float r) {
        if (spread >= 0) {
            if (spread == 0)
                return r;
            float const ratio = r / spread;
            if (ratio < 1) {
                float const t = ratio - 1;
                return r + spread * (1 + t * t * t);
            }
            return r + spread;
        }
        return std::max(0.0f, r + spread);
    };
    return { one(radii.top_left), one(radii.top_right), one(radii.bottom_right), one(radii.bottom_left) };
}

std::shared_ptr<ShadowMask const> make_shadow_mask(ShadowShape const& shape, Slicing slicing)
{
    auto mask = std::make_shared<ShadowMask>();
    float const sigma = std::max(0.0f, shape.blur) / 2;
    std::array<int, 3> const widths = box_widths_for(sigma);
    int margin = 0;
    for (int w : widths)
        margin += (w - 1) / 2;
    int const width = std::max(0, shape.width);
    int const height = std::max(0, shape.height);
    mask->margin = margin;
    mask->full_width = width + 2 * margin;
    mask->full_height = height + 2 * margin;

    // The radii as the shape will use them (scaled down when they do not fit).
    RoundedRect const full(Bounds { {}, { float(width), float(height) } }, circular(shape.radii));
    CornerSizes const& r = full.radii();
    int const left = static_cast<int>(std::ceil(std::max(r.top_left.width, r.bottom_left.width))) + 2 * margin;
    int const right = static_cast<int>(std::ceil(std::max(r.top_right.width, r.bottom_right.width))) + 2 * margin;
    int const top = static_cast<int>(std::ceil(std::max(r.top_left.height, r.top_right.height))) + 2 * margin;
    int const bottom = static_cast<int>(std::ceil(std::max(r.bottom_left.height, r.bottom_right.height))) + 2 * margin;

    // Built at the smallest width that has both corners and one middle column, when that is
    // smaller than the full mask.
    bool const slice_x = slicing == Slicing::Allowed && left + right + 1 < mask->full_width;
    bool const slice_y = slicing == Slicing::Allowed && top + bottom + 1 < mask->full_height;
    int const shape_w = slice_x ? left + right + 1 - 2 * margin : width;
    int const shape_h = slice_y ? top + bottom + 1 - 2 * margin : height;
    mask->width = shape_w + 2 * margin;
    mask->height = shape_h + 2 * margin;
    mask->slices = { slice_y ? top : 0, slice_x ? right : 0, slice_y ? bottom : 0, slice_x ? left : 0 };
    if (!slice_x) {
        mask->slices.left = mask->width;
        mask->slices.right = 0;
    }
    if (!slice_y) {
        mask->slices.top = mask->height;
        mask->slices.bottom = 0;
    }

    size_t const count = size_t(mask->width) * size_t(mask->height);
    // A shape that cannot be sliced (huge and as round as it is big) would need more memory than
    // any screen shows: it casts no shadow.
    if (count > max_shadow_mask_pixels) {
        mask->width = mask->height = mask->full_width = mask->full_height = 0;
        mask->slices = {};
        return mask;
    }
    std::vector<float> a(count, 0.0f);
    std::vector<float> b(count, 0.0f);
    if (shape_w > 0 && shape_h > 0) {
        RoundedRect const built(Bounds { { float(margin), float(margin) }, { float(shape_w), float(shape_h) } }, r);
        for (int y = margin; y < margin + shape_h; ++y)
            for (int x = margin; x < margin + shape_w; ++x)
                a[size_t(y) * size_t(mask->width) + size_t(x)] = built.coverage(x, y);
    }
    for (int w : widths) {
        int const radius = (w - 1) / 2;
        if (radius == 0)
            continue;
        for (int y = 0; y < mask->height; ++y)
            box_pass(&a[size_t(y) * size_t(mask->width)], &b[size_t(y) * size_t(mask->width)], mask->width, 1, radius);
        for (int x = 0; x < mask->width; ++x)
            box_pass(&b[size_t(x)], &a[size_t(x)], mask->height, mask->width, radius);
    }
    mask->coverage.resize(count);
    for (size_t i = 0; i < count; ++i)
        mask->coverage[i] = static_cast<uint8_t>(std::clamp(std::lround(a[i] * 255), 0L, 255L));
    return mask;
}

std::vector<MaskSlice> nine_slice(ShadowMask const& mask, int shape_origin_x, int shape_origin_y)
{
    int const ox = shape_origin_x - mask.margin;
    int const oy = shape_origin_y - mask.margin;
    // Columns and rows: [source start, source end) → [destination start, destination end).
    struct Band {
        int source0, source1, dest0, dest1;
    };
    auto bands = [](int size, int full, int first, int last) {
        std::vector<Band> out;
        if (size == full) {
            out.push_back({ 0, size, 0, size });
            return out;
        }
        out.push_back({ 0, first, 0, first });
        out.push_back({ first, first + 1, first, full - last });
        out.push_back({ size - last, size, full - last, full });
        return out;
    };
    std::vector<MaskSlice> slices;
    for (auto const& row : bands(mask.height, mask.full_height, mask.slices.top, mask.slices.bottom)) {
        for (auto const& column : bands(mask.width, mask.full_width, mask.slices.left, mask.slices.right)) {
            MaskSlice slice {
                { column.source0, row.source0, column.source1, row.source1 },
                { ox + column.dest0, oy + row.dest0, ox + column.dest1, oy + row.dest1 },
            };
            if (!slice.source.is_empty() && !slice.destination.is_empty())
                slices.push_back(slice);
        }
    }
    return slices;
}

size_t ShadowMaskCache::Hash::operator()(ShadowShape const& s) const
{
    size_t h = std::hash<int> {}(s.width);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<int> {}(s.height));
    mix(std::hash<float> {}(s.radii.top_left));
    mix(std::hash<float> {}(s.radii.top_right));
    mix(std::hash<float> {}(s.radii.bottom_right));
    mix(std::hash<float> {}(s.radii.bottom_left));
    mix(std::hash<float> {}(s.blur));
    return h;
}

std::shared_ptr<ShadowMask const> ShadowMaskCache::get(ShadowShape const& shape)
{
    auto [it, added] = m_entries.try_emplace(shape);
    if (added)
        it->second.mask = make_shadow_mask(shape);
    it->second.last_used = m_frame;
    return it->second.mask;
}

void ShadowMaskCache::end_frame(uint32_t max_idle_frames)
{
    ++m_frame;
    std::erase_if(m_entries, [&](auto const& entry) { return m_frame - entry.second.last_used > max_idle_frames; });
}

} // namespace vumo::gui
