// Shadows of rounded boxes. Direct2D's shadow effect draws nothing under Wine and layers (for
// cutting the box out) are stubs there, so shadows are our own: the blurred mask of the shared
// shadow code, with the box cut out of it on the CPU, coloured into a bitmap once and copied
// nine-sliced (or whole, when the cut box would not stretch) in later frames. The pixels match
// the CPU renderer's.

#include "gui/render/cpu/pixel_buffer.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "platform/log.h"

// Logged errors are formatted through fmt/format.h's string formatter.
#include <fmt/format.h>

#include <d2d1helper.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vumo::gui {

namespace {

constexpr char const* g_log = "vumo_gui::d2d";

// The full-size x (or y) a pixel of the possibly smaller mask stands for; the one repeated
// middle column stands for all of its run, represented by its first.
int full_coordinate(int source, int size, int full, int first, int last)
{
    if (size == full || source < first)
        return source;
    if (source >= size - last)
        return source + (full - size);
    return first;
}

// Whether the box's coverage is the same all along the stretched middle run [from, to) of one
// axis: the run lies within the box's straight part, or wholly outside the box.
bool uniform_along(int from, int to, float box_start, float box_end, float corner_start, float corner_end)
{
    if (from >= to)
        return true;
    if (float(to) <= std::floor(box_start) || float(from) >= std::ceil(box_end))
        return true;
    return float(from) >= std::ceil(box_start + corner_start) && float(to) <= std::floor(box_end - corner_end);
}

} // namespace

size_t D2dRenderer::ShadowKeyHash::operator()(ShadowKey const& key) const
{
    size_t h = std::hash<int> {}(key.shape.width);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto mixf = [&](float v) { mix(std::hash<float> {}(v)); };
    mix(std::hash<int> {}(key.shape.height));
    mixf(key.shape.blur);
    for (float r : { key.shape.radii.top_left, key.shape.radii.top_right, key.shape.radii.bottom_right,
             key.shape.radii.bottom_left, key.box_radii.top_left, key.box_radii.top_right, key.box_radii.bottom_right,
             key.box_radii.bottom_left })
        mixf(r);
    for (float v : { key.box.left(), key.box.top(), key.box.width(), key.box.height(), key.hole.x, key.hole.y })
        mixf(v);
    mix(key.color);
    mix(size_t(key.inset) << 1 | size_t(key.sliced));
    return h;
}

ComPtr<ID2D1Bitmap> D2dRenderer::make_bitmap(uint32_t width, uint32_t height, std::vector<uint8_t> const& bgra)
{
    ComPtr<ID2D1Bitmap> bitmap;
    HRESULT const hr = m_rt->CreateBitmap(D2D1::SizeU(width, height), bgra.data(), width * 4,
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
        bitmap.put());
    if (FAILED(hr)) {
        VUMO_LOG_WARN(g_log, "d2d: shadow: {}", Error::from_hresult(hr, "CreateBitmap"));
        return {};
    }
    return bitmap;
}

void D2dRenderer::draw_shadow(Shadow const& shadow)
{
    if (Premul::from_rgba(shadow.color).alpha() == 0 || shadow.bounds.is_empty())
        return;
    if (shadow.inset)
        draw_inset_shadow(shadow);
    else
        draw_outer_shadow(shadow);
}

void D2dRenderer::draw_outer_shadow(Shadow const& shadow)
{
    auto const device_numbers = device_shadow(shadow, m_scale);
    if (!device_numbers)
        return;
    auto const& [box_bounds, radii, box, spread, blur, offset] = *device_numbers;
    PixelRect const shape = pixels_rounded(inflate(box_bounds.offset(offset), spread));
    if (shape.is_empty())
        return;
    ShadowShape const shadow_shape { shape.width(), shape.height(), spread_radii(radii, spread), blur };
    auto mask = m_shadow_masks.get(shadow_shape);
    int const mx = shape.left - mask->margin;
    int const my = shape.top - mask->margin;
    // The box in the coordinates of the full-size mask.
    Bounds const box_rel = box.bounds().offset({ -float(mx), -float(my) });
    auto const& r = box.radii();
    bool sliced = mask->width != mask->full_width || mask->height != mask->full_height;
    if (sliced) {
        // The box is cut out of the mask before it stretches, so the cut must not change along
        // the stretched middle column and row; else the mask is made whole.
        bool const uniform
            = uniform_along(mask->slices.left, mask->full_width - mask->slices.right, box_rel.left(), box_rel.right(),
                  std::max(r.top_left.width, r.bottom_left.width), std::max(r.top_right.width, r.bottom_right.width))
            && uniform_along(mask->slices.top, mask->full_height - mask->slices.bottom, box_rel.top(), box_rel.bottom(),
                std::max(r.top_left.height, r.top_right.height), std::max(r.bottom_left.height, r.bottom_right.height));
        sliced = uniform;
    }
    Premul const color = Premul::from_rgba(shadow.color);
    ShadowKey const key { false, shadow_shape, sliced, box_rel, radii, {}, color.value };

    auto it = m_shadows.find(key);
    if (it == m_shadows.end()) {
        // The whole mask, made once for the bitmap (same margin: it depends on the blur alone).
        if (!sliced && (mask->width != mask->full_width || mask->height != mask->full_height))
            mask = make_shadow_mask(shadow_shape, Slicing::Never);
        RoundedRect const cut(box_rel, r);
        std::vector<uint8_t> pixels(size_t(mask->width) * size_t(mask->height) * 4);
        for (int sy = 0; sy < mask->height; ++sy) {
            int const fy = full_coordinate(sy, mask->height, mask->full_height, mask->slices.top, mask->slices.bottom);
            for (int sx = 0; sx < mask->width; ++sx) {
                uint32_t m = mask->coverage[size_t(sy) * size_t(mask->width) + size_t(sx)];
                if (m == 0)
                    continue;
                int const fx
                    = full_coordinate(sx, mask->width, mask->full_width, mask->slices.left, mask->slices.right);
                // An outer shadow shows only outside its box.
                m = mul255(m, 255 - coverage8(cut.coverage(fx, fy)));
                uint32_t const value = color.scaled(m).value;
                uint8_t* p = pixels.data() + (size_t(sy) * size_t(mask->width) + size_t(sx)) * 4;
                p[0] = uint8_t(value);
                p[1] = uint8_t(value >> 8);
                p[2] = uint8_t(value >> 16);
                p[3] = uint8_t(value >> 24);
            }
        }
        CachedShadow cached;
        cached.bitmap = make_bitmap(uint32_t(mask->width), uint32_t(mask->height), pixels);
        if (!cached.bitmap)
            return;
        cached.mask = mask;
        it = m_shadows.emplace(key, std::move(cached)).first;
    }
    it->second.last_frame = m_frame;
    m_rt->SetTransform(D2D1::Matrix3x2F::Identity());
    for (auto const& slice : nine_slice(*it->second.mask, shape.left, shape.top)) {
        auto const& s = slice.source;
        auto const& d = slice.destination;
        D2D1_RECT_F const source = D2D1::RectF(float(s.left), float(s.top), float(s.right), float(s.bottom));
        // Nearest neighbour: a stretched slice repeats its one column or row exactly.
        m_rt->DrawBitmap(it->second.bitmap.get(),
            D2D1::RectF(float(d.left), float(d.top), float(d.right), float(d.bottom)), 1,
            D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &source);
    }
    m_rt->SetTransform(D2D1::Matrix3x2F::Scale(m_scale, m_scale));
}

void D2dRenderer::draw_inset_shadow(Shadow const& shadow)
{
    auto const device_numbers = device_shadow(shadow, m_scale);
    if (!device_numbers)
        return;
    auto const& [box_bounds, radii, box, spread, blur, offset] = *device_numbers;
    // The hole the shadow surrounds: the box moved and shrunk.
    PixelRect const shape = pixels_rounded(inflate(box_bounds.offset(offset), -spread));
    Corners<float> const shape_radii = spread_radii(radii, -spread);
    PixelRect const area = box.touched();
    if (area.is_empty())
        return;
    std::shared_ptr<ShadowMask const> mask;
    if (!shape.is_empty())
        mask = m_shadow_masks.get({ shape.width(), shape.height(), shape_radii, blur });
    int const mx = mask ? shape.left - mask->margin : 0;
    int const my = mask ? shape.top - mask->margin : 0;
    Premul const color = Premul::from_rgba(shadow.color);
    Bounds const box_rel = box.bounds().offset({ -float(area.left), -float(area.top) });
    ShadowKey const key { true,
        mask ? ShadowShape { shape.width(), shape.height(), shape_radii, blur } : ShadowShape {}, false, box_rel, radii,
        { float(mx - area.left), float(my - area.top) }, color.value };

    auto it = m_shadows.find(key);
    if (it == m_shadows.end()) {
        RoundedRect const inside(box_rel, box.radii());
        int const width = area.width();
        int const height = area.height();
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t const hole = mask ? mask->at(x + area.left - mx, y + area.top - my) : 0;
                uint32_t const m = mul255(coverage8(inside.coverage(x, y)), 255 - hole);
                if (m == 0)
                    continue;
                uint32_t const value = color.scaled(m).value;
                uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                p[0] = uint8_t(value);
                p[1] = uint8_t(value >> 8);
                p[2] = uint8_t(value >> 16);
                p[3] = uint8_t(value >> 24);
            }
        }
        CachedShadow cached;
        cached.bitmap = make_bitmap(uint32_t(width), uint32_t(height), pixels);
        if (!cached.bitmap)
            return;
        it = m_shadows.emplace(key, std::move(cached)).first;
    }
    it->second.last_frame = m_frame;
    m_rt->SetTransform(D2D1::Matrix3x2F::Identity());
    m_rt->DrawBitmap(it->second.bitmap.get(),
        D2D1::RectF(float(area.left), float(area.top), float(area.right), float(area.bottom)), 1,
        D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    m_rt->SetTransform(D2D1::Matrix3x2F::Scale(m_scale, m_scale));
}

} // namespace vumo::gui
