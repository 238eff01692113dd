#include "gui/render/cpu/cpu_renderer.h"

#include "gui/scene/layer_steps.h"
#include "gui/svg/flatten.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vumo::gui {

namespace {

// Flattening tolerance for icons and dashes, in device pixels.
float const curve_tolerance = 0.1f;
// Images drawn larger than this (device pixels) are not cached.
size_t const max_cached_image_pixels = size_t(1) << 22;
// Icons larger than this (device pixels) are not cached.
float const max_cached_icon_size = 1024;
// Frames a cached icon mask or scaled image survives unused.
uint64_t const max_idle_frames = 120;

// The colour at t (0 to 1) along the gradient's stops, premultiplied; stops mix in premultiplied
// space, so a fade to transparent does not darken.
std::array<uint32_t, 256> gradient_table(LinearGradient const& gradient)
{
    std::array<uint32_t, 256> table {};
    auto const& stops = gradient.stops;
    if (stops.empty())
        return table;
    struct P {
        float r, g, b, a;
    };
    auto premul = [](Rgba c) {
        float const a = std::clamp(c.a, 0.0f, 1.0f);
        return P { std::clamp(c.r, 0.0f, 1.0f) * a, std::clamp(c.g, 0.0f, 1.0f) * a, std::clamp(c.b, 0.0f, 1.0f) * a,
            a };
    };
    for (size_t i = 0; i < table.size(); ++i) {
        float const t = float(i) / 255;
        P c;
        if (t <= stops.front().position) {
            c = premul(stops.front().color);
        } else if (t >= stops.back().position) {
            c = premul(stops.back().color);
        } else {
            size_t k = 1;
            while (k < stops.size() && stops[k].position < t)
                ++k;
            k = std::min(k, stops.size() - 1);
            GradientStop const& s0 = stops[k - 1];
            GradientStop const& s1 = stops[k];
            float const span = s1.position - s0.position;
            float const f = span > 0 ? (t - s0.position) / span : 1;
            P const a = premul(s0.color);
            P const b = premul(s1.color);
            c = { a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f };
        }
        auto byte = [](float v) { return coverage8(v); };
        uint32_t const a = byte(c.a);
        table[i] = (a << 24) | (std::min(byte(c.r), a) << 16) | (std::min(byte(c.g), a) << 8) | std::min(byte(c.b), a);
    }
    return table;
}

// The path of a rounded rectangle, clockwise from the end of the top-left corner.
std::vector<svg::PathCommand> rounded_rect_path(Bounds const& b, Corners<float> r)
{
    float const l = b.left(), t = b.top(), rr = b.right(), bb = b.bottom();
    auto arc = [](float radius, Point to) { return svg::ArcTo { { radius, radius }, 0, false, true, to }; };
    return {
        svg::MoveTo { { l + r.top_left, t } },
        svg::LineTo { { rr - r.top_right, t } },
        arc(r.top_right, { rr, t + r.top_right }),
        svg::LineTo { { rr, bb - r.bottom_right } },
        arc(r.bottom_right, { rr - r.bottom_right, bb }),
        svg::LineTo { { l + r.bottom_left, bb } },
        arc(r.bottom_left, { l, bb - r.bottom_left }),
        svg::LineTo { { l, t + r.top_left } },
        arc(r.top_left, { l + r.top_left, t }),
        svg::ClosePath {},
    };
}

// The pieces of a closed polyline that lie in [start, end) of its length, walking from its
// first point.
void cut_dash(std::vector<Point> const& ring, std::vector<float> const& lengths, float start, float end,
    std::vector<svg::Contour>& out)
{
    svg::Contour dash;
    size_t const n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        float const s0 = lengths[i];
        float const s1 = lengths[i + 1];
        if (s1 <= start || s0 >= end || s1 <= s0)
            continue;
        Point const a = ring[i];
        Point const b = ring[(i + 1) % n];
        auto at = [&](float s) {
            float const f = (s - s0) / (s1 - s0);
            return Point { a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f };
        };
        if (dash.points.empty())
            dash.points.push_back(at(std::max(start, s0)));
        dash.points.push_back(at(std::min(end, s1)));
    }
    if (dash.points.size() >= 2)
        out.push_back(std::move(dash));
}

// The smallest rectangle holding both.
PixelRect unite(PixelRect const& a, PixelRect const& b)
{
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

} // namespace

size_t CpuRenderer::IconKeyHash::operator()(IconKey const& key) const
{
    uint64_t h = std::bit_cast<uintptr_t>(key.document);
    h = h * 0x9E3779B97F4A7C15ULL ^ std::bit_cast<uint32_t>(key.width);
    h = h * 0x9E3779B97F4A7C15ULL ^ std::bit_cast<uint32_t>(key.height);
    h = h * 0x9E3779B97F4A7C15ULL ^ std::bit_cast<uint32_t>(key.rotation);
    h = h * 0x9E3779B97F4A7C15ULL ^ (uint32_t(key.offset_x) << 8 | key.offset_y);
    return std::hash<uint64_t> {}(h);
}

size_t CpuRenderer::ImageKeyHash::operator()(ImageKey const& key) const
{
    uint64_t h = key.id;
    h = h * 0x9E3779B97F4A7C15ULL ^ uint32_t(key.width);
    h = h * 0x9E3779B97F4A7C15ULL ^ uint32_t(key.height);
    return std::hash<uint64_t> {}(h);
}

void CpuRenderer::set_glyph_rasterizer(GlyphRasterizer* rasterizer)
{
    if (rasterizer != m_rasterizer)
        m_atlas.clear();
    m_rasterizer = rasterizer;
}

Bounds CpuRenderer::device(Bounds const& b) const
{
    return { { b.origin.x * m_scale, b.origin.y * m_scale }, { b.size.width * m_scale, b.size.height * m_scale } };
}

void CpuRenderer::draw(Scene const& scene, Size viewport, float scale_factor)
{
    m_scale = scale_factor > 0 ? scale_factor : 1;
    int const width = to_pixel(std::round(viewport.width * m_scale));
    int const height = to_pixel(std::round(viewport.height * m_scale));
    if (width != m_frame.width() || height != m_frame.height())
        m_frame.resize(width, height);
    // A first primitive that paints every pixel opaque makes clearing redundant.
    bool covered = false;
    if (!scene.primitives().empty()) {
        Primitive const& first = scene.primitives().front();
        // Drawn into a group, it would cover nothing of the frame itself.
        auto const* q
            = first.layer == frame_layer && !first.clip.is_rounded() ? std::get_if<Quad>(&first.item) : nullptr;
        if (q) {
            PixelRect const all = m_frame.rect();
            covered = !q->gradient && q->background.a >= 1 && q->radii == Corners<float> {}
                && pixels_rounded(device(first.clip.bounds)).intersect(all) == all && q->bounds.left() * m_scale <= 0
                && q->bounds.top() * m_scale <= 0 && q->bounds.right() * m_scale >= float(all.right)
                && q->bounds.bottom() * m_scale >= float(all.bottom);
        }
    }
    if (!covered)
        m_frame.clear(m_clear.value);
    // Images removed from the store since the last frame must not draw from the cache.
    std::erase_if(m_scaled_images, [&](auto const& e) {
        return m_frame_number - e.second.last_used > max_idle_frames || !m_images
            || !m_images->get(ImageId { e.first.id });
    });

    m_target = &m_frame;
    m_groups.clear();
    for (auto const& primitive : scene.primitives()) {
        enter_layer(scene, primitive.layer);
        PixelRect clip = pixels_rounded(device(primitive.clip.bounds)).intersect(m_frame.rect());
        if (primitive.clip.is_rounded()) {
            RoundedRect const shape(
                device(primitive.clip.bounds), circular(scaled(primitive.clip.corner_radii, m_scale)));
            if (m_groups.empty() || !m_groups.back().clip || !(*m_groups.back().clip == primitive.clip)) {
                close_clip_group();
                open_group({ 1, primitive.layer, primitive.clip, shape, nullptr, {} });
            }
            clip = clip.intersect(shape.touched());
        } else {
            close_clip_group();
        }
        if (m_target != &m_frame) {
            // Inside a group nothing may draw past what the group will show and clear again.
            clip = clip.intersect(reach(primitive.item));
            m_groups.back().drawn = m_groups.back().drawn.is_empty() ? clip : unite(m_groups.back().drawn, clip);
        }
        if (clip.is_empty())
            continue;
        std::visit(
            [&](auto const& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, Quad>) {
                    draw_quad(item, clip);
                } else if constexpr (std::is_same_v<T, Shadow>) {
                    draw_shadow(item, clip);
                } else if constexpr (std::is_same_v<T, GlyphRun>) {
                    draw_glyphs(item, clip);
                } else if constexpr (std::is_same_v<T, Decoration>) {
                    fill_rounded(RoundedRect(device(item.bounds), {}), clip, Premul::from_rgba(item.color));
                } else if constexpr (std::is_same_v<T, Icon>) {
                    draw_icon(item, clip);
                } else if constexpr (std::is_same_v<T, Image>) {
                    draw_image(item, clip);
                }
            },
            primitive.item);
    }
    while (!m_groups.empty())
        close_group();

    ++m_frame_number;
    m_shadows.end_frame(max_idle_frames);
    m_atlas.trim();
    std::erase_if(m_icons, [&](auto const& e) { return m_frame_number - e.second.last_used > max_idle_frames; });
}

PixelRect CpuRenderer::reach(PrimitiveItem const& item) const
{
    auto around = [&](Bounds const& b, float margin) { return pixels_touched(inflate(device(b), margin)); };
    return std::visit(
        [&](auto const& p) -> PixelRect {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Shadow>) {
                // The blurred mask reaches about one and a half blurs past the spread box.
                float const margin = std::fabs(p.spread) + 2 * std::max(0.0f, p.blur) + 2;
                return p.inset ? around(p.bounds, 1) : around(p.bounds.offset(p.offset), margin * m_scale);
            } else if constexpr (std::is_same_v<T, GlyphRun>) {
                if (!p.line)
                    return {};
                // Glyph ink lies within a couple of em of the pens.
                float const em = p.font_size();
                Bounds const line { { p.origin.x - 2 * em, p.origin.y - std::max(p.line->ascent, em) - em },
                    { p.line->width + 4 * em,
                        std::max(p.line->ascent, em) + std::max(p.line->descent, em / 2) + 2 * em } };
                return around(line, 2);
            } else if constexpr (std::is_same_v<T, Icon>) {
                // Turned about its centre, an icon stays within the circle through its corners.
                return around(p.bounds, std::max(p.bounds.width(), p.bounds.height()) / 2 * m_scale + 2);
            } else {
                return around(p.bounds, 2);
            }
        },
        item);
}

void CpuRenderer::enter_layer(Scene const& scene, LayerId layer)
{
    std::vector<std::optional<LayerId>> open;
    for (auto const& group : m_groups)
        open.push_back(group.clip ? std::nullopt : std::optional(group.layer));
    LayerSteps const steps = layer_steps(scene, open, layer);
    for (size_t i = 0; i < steps.close; ++i)
        close_group();
    for (LayerId const id : steps.open)
        open_group({ scene.layers()[id].opacity, id, std::nullopt, RoundedRect(), nullptr, {} });
}

void CpuRenderer::open_group(Group group)
{
    if (m_spare.empty())
        m_spare.push_back(std::make_unique<PixelBuffer>());
    group.buffer = std::move(m_spare.back());
    m_spare.pop_back();
    // Spare buffers are kept transparent: only what a group drew is cleared after it.
    if (group.buffer->width() != m_frame.width() || group.buffer->height() != m_frame.height())
        group.buffer->resize(m_frame.width(), m_frame.height());
    m_target = group.buffer.get();
    m_groups.push_back(std::move(group));
}

void CpuRenderer::close_clip_group()
{
    if (!m_groups.empty() && m_groups.back().clip)
        close_group();
}

void CpuRenderer::close_group()
{
    Group group = std::move(m_groups.back());
    m_groups.pop_back();
    m_target = m_groups.empty() ? &m_frame : m_groups.back().buffer.get();
    PixelRect const area = group.drawn.intersect(m_frame.rect());
    if (!area.is_empty()) {
        uint32_t const opacity = coverage8(group.opacity);
        for (int y = area.top; y < area.bottom; ++y) {
            uint32_t* in = group.buffer->row(y);
            uint32_t* out = m_target->row(y);
            auto [s0, s1] = group.clip ? group.shape.solid_span(y) : std::pair { area.left, area.right };
            for (int x = area.left; x < area.right; ++x) {
                uint32_t const source = in[x];
                if (source == 0)
                    continue;
                uint32_t amount = opacity;
                if (group.clip && (x < s0 || x >= s1))
                    amount = mul255(amount, coverage8(group.shape.coverage(x, y)));
                out[x] = blend_over(out[x], Premul { source }.scaled(amount).value);
            }
            std::fill(in + area.left, in + area.right, 0u);
        }
        if (!m_groups.empty())
            m_groups.back().drawn = m_groups.back().drawn.is_empty() ? area : unite(m_groups.back().drawn, area);
    }
    m_spare.push_back(std::move(group.buffer));
}

void CpuRenderer::draw_quad(Quad const& quad, PixelRect const& clip)
{
    Bounds const bounds = device(quad.bounds);
    RoundedRect const outer(bounds, circular(scaled(quad.radii, m_scale)));
    if (outer.is_empty())
        return;
    if (quad.gradient && quad.gradient->stops.size() >= 1)
        fill_gradient(outer, clip, *quad.gradient);
    else if (quad.background.a > 0)
        fill_rounded(outer, clip, Premul::from_rgba(quad.background));

    Premul const border = Premul::from_rgba(quad.border_color);
    if (border.alpha() == 0)
        return;
    Edges<float> const& w = quad.border_widths;
    if (!(w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0))
        return;
    if (quad.border_style == BorderStyle::Dashed)
        stroke_dashed_border(quad, clip, border);
    else
        stroke_solid_border(quad, outer, clip, border);
}

void CpuRenderer::fill_rounded(RoundedRect const& shape, PixelRect const& clip, Premul color)
{
    if (color.alpha() == 0 || shape.is_empty())
        return;
    PixelRect const area = shape.touched().intersect(clip);
    for (int y = area.top; y < area.bottom; ++y) {
        auto [s0, s1] = shape.solid_span(y);
        s0 = std::clamp(s0, area.left, area.right);
        s1 = std::clamp(s1, s0, area.right);
        for (int x = area.left; x < s0; ++x)
            m_target->blend_pixel(x, y, color, coverage8(shape.coverage(x, y)));
        m_target->blend_span(y, s0, s1, color);
        for (int x = std::max(s1, area.left); x < area.right; ++x)
            m_target->blend_pixel(x, y, color, coverage8(shape.coverage(x, y)));
    }
}

void CpuRenderer::fill_gradient(RoundedRect const& shape, PixelRect const& clip, LinearGradient const& gradient)
{
    PixelRect const area = shape.touched().intersect(clip);
    if (area.is_empty())
        return;
    std::array<uint32_t, 256> const table = gradient_table(gradient);
    // The gradient line runs through the centre in the gradient's direction, as long as the
    // box's extent along it: t = 0 at one end, 1 at the other.
    Bounds const b = shape.bounds();
    float const angle = gradient.angle_degrees * std::numbers::pi_v<float> / 180;
    float const dx = std::sin(angle);
    float const dy = -std::cos(angle);
    float const length = std::fabs(b.width() * dx) + std::fabs(b.height() * dy);
    Point const c = b.center();
    float const inv = length > 0 ? 1 / length : 0;
    for (int y = area.top; y < area.bottom; ++y) {
        auto [s0, s1] = shape.solid_span(y);
        uint32_t* row = m_target->row(y);
        for (int x = area.left; x < area.right; ++x) {
            float const t = ((float(x) + 0.5f - c.x) * dx + (float(y) + 0.5f - c.y) * dy) * inv + 0.5f;
            int const index = static_cast<int>(coverage8(t));
            uint32_t const coverage = x >= s0 && x < s1 ? 255 : coverage8(shape.coverage(x, y));
            if (coverage == 0)
                continue;
            row[x] = blend_over(row[x], Premul { table[size_t(index)] }.scaled(coverage).value);
        }
    }
}

void CpuRenderer::stroke_solid_border(Quad const& quad, RoundedRect const& outer, PixelRect const& clip, Premul color)
{
    Edges<float> const w { quad.border_widths.top * m_scale, quad.border_widths.right * m_scale,
        quad.border_widths.bottom * m_scale, quad.border_widths.left * m_scale };
    Bounds const b = outer.bounds();
    Bounds const inner_bounds
        = Bounds::from_corners({ b.left() + w.left, b.top() + w.top }, { b.right() - w.right, b.bottom() - w.bottom });
    // The inner edge's corners: each radius less the widths of the edges that meet there.
    CornerSizes const& r = outer.radii();
    auto inner_corner = [](Size radius, float wx, float wy) {
        return Size { std::max(0.0f, radius.width - wx), std::max(0.0f, radius.height - wy) };
    };
    CornerSizes const inner_radii { inner_corner(r.top_left, w.left, w.top), inner_corner(r.top_right, w.right, w.top),
        inner_corner(r.bottom_right, w.right, w.bottom), inner_corner(r.bottom_left, w.left, w.bottom) };
    bool const has_inner = inner_bounds.width() > 0 && inner_bounds.height() > 0;
    RoundedRect const inner = has_inner ? RoundedRect(inner_bounds, inner_radii) : RoundedRect();

    PixelRect const area = outer.touched().intersect(clip);
    for (int y = area.top; y < area.bottom; ++y) {
        auto [i0, i1] = has_inner ? inner.solid_span(y) : std::pair { 0, 0 };
        for (int x = area.left; x < area.right; ++x) {
            if (x >= i0 && x < i1) {
                x = i1 - 1; // the inner box covers these wholly: no border there
                continue;
            }
            float const covered = outer.coverage(x, y) - (has_inner ? inner.coverage(x, y) : 0.0f);
            m_target->blend_pixel(x, y, color, coverage8(covered));
        }
    }
}

void CpuRenderer::stroke_dashed_border(Quad const& quad, PixelRect const& clip, Premul color)
{
    Edges<float> const& widths = quad.border_widths;
    float width = widths.top > 0 ? widths.top : std::max({ widths.right, widths.bottom, widths.left });
    width *= m_scale;
    // Dashes run along the middle of the border.
    Bounds const b = device(quad.bounds);
    Bounds const center = inflate(b, -width / 2);
    if (!(center.width() > 0) || !(center.height() > 0))
        return;
    RoundedRect const fitted(center, circular(spread_radii(scaled(quad.radii, m_scale), -width / 2)));
    CornerSizes const& fr = fitted.radii();
    Corners<float> const radii { fr.top_left.width, fr.top_right.width, fr.bottom_right.width, fr.bottom_left.width };
    auto path = rounded_rect_path(center, radii);
    auto contours = svg::flatten(path, {}, curve_tolerance);
    if (contours.empty() || contours[0].points.size() < 2)
        return;
    std::vector<Point> const& ring = contours[0].points;
    std::vector<float> lengths { 0 };
    for (size_t i = 0; i < ring.size(); ++i) {
        Point const d = ring[(i + 1) % ring.size()] - ring[i];
        lengths.push_back(lengths.back() + std::sqrt(d.x * d.x + d.y * d.y));
    }
    float const perimeter = lengths.back();
    // A whole number of dash-and-gap periods around the box, so the pattern closes evenly.
    float const nominal = 2 * dash_length(width);
    int const periods = std::max(1, static_cast<int>(std::lround(perimeter / nominal)));
    float const period = perimeter / float(periods);
    std::vector<svg::Contour> dashes;
    for (int k = 0; k < periods; ++k)
        cut_dash(ring, lengths, float(k) * period, float(k) * period + period / 2, dashes);
    auto polygons
        = svg::stroke_outline(dashes, { width, svg::LineCap::Butt, svg::LineJoin::Miter, 4 }, curve_tolerance);
    CoverageMask const mask = rasterize_polygons(polygons, svg::FillRule::NonZero, clip);
    blend_mask(mask, 0, 0, clip, color);
}

void CpuRenderer::blend_mask(CoverageMask const& mask, int dx, int dy, PixelRect const& clip, Premul color)
{
    PixelRect const placed { mask.rect.left + dx, mask.rect.top + dy, mask.rect.right + dx, mask.rect.bottom + dy };
    PixelRect const area = placed.intersect(clip);
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t const* in = mask.coverage.data() + size_t(y - placed.top) * size_t(mask.rect.width());
        for (int x = area.left; x < area.right; ++x)
            m_target->blend_pixel(x, y, color, in[x - placed.left]);
    }
}

void CpuRenderer::draw_shadow(Shadow const& shadow, PixelRect const& clip)
{
    Premul const color = Premul::from_rgba(shadow.color);
    if (color.alpha() == 0)
        return;
    auto const device_numbers = device_shadow(shadow, m_scale);
    if (!device_numbers)
        return;
    auto const& [box_bounds, radii, box, spread, blur, offset] = *device_numbers;

    // Outer: the box moved and grown. Inset: the hole the shadow surrounds, moved and shrunk.
    float const grow = shadow.inset ? -spread : spread;
    Bounds const shape_bounds = inflate(box_bounds.offset(offset), grow);
    PixelRect const shape = pixels_rounded(shape_bounds);
    Corners<float> const shape_radii = spread_radii(radii, grow);

    if (!shadow.inset) {
        if (shape.is_empty())
            return;
        auto mask = m_shadows.get({ shape.width(), shape.height(), shape_radii, blur });
        int const mx = shape.left - mask->margin;
        int const my = shape.top - mask->margin;
        PixelRect const area = PixelRect { mx, my, mx + mask->full_width, my + mask->full_height }.intersect(clip);
        PixelRect const box_pixels = box.touched();
        for (int y = area.top; y < area.bottom; ++y) {
            // An outer shadow shows only outside the box.
            auto [b0, b1] = box.solid_span(y);
            for (int x = area.left; x < area.right; ++x) {
                if (x >= b0 && x < b1) {
                    x = b1 - 1;
                    continue;
                }
                uint32_t m = mask->at(x - mx, y - my);
                if (m == 0)
                    continue;
                if (x >= box_pixels.left && x < box_pixels.right && y >= box_pixels.top && y < box_pixels.bottom)
                    m = mul255(m, 255 - coverage8(box.coverage(x, y)));
                m_target->blend_pixel(x, y, color, m);
            }
        }
        return;
    }

    // Inset: inside the box, wherever the (blurred) hole does not cover.
    std::shared_ptr<ShadowMask const> mask;
    int mx = 0, my = 0;
    if (!shape.is_empty()) {
        mask = m_shadows.get({ shape.width(), shape.height(), shape_radii, blur });
        if (mask->full_width == 0)
            return; // too large to make
        mx = shape.left - mask->margin;
        my = shape.top - mask->margin;
    }
    RoundedRect const hole = shape.is_empty()
        ? RoundedRect()
        : RoundedRect(
            Bounds::from_corners({ float(shape.left), float(shape.top) }, { float(shape.right), float(shape.bottom) }),
            circular(shape_radii));
    int const margin = mask ? mask->margin : 0;
    PixelRect const area = box.touched().intersect(clip);
    for (int y = area.top; y < area.bottom; ++y) {
        // Where the hole's mask is surely full, nothing shows.
        int h0 = 0, h1 = 0;
        if (mask) {
            auto [a0, a1] = hole.solid_span(y - margin);
            auto [c0, c1] = hole.solid_span(y + margin);
            h0 = std::max(a0, c0) + margin;
            h1 = std::min(a1, c1) - margin;
        }
        for (int x = area.left; x < area.right; ++x) {
            if (x >= h0 && x < h1) {
                x = h1 - 1;
                continue;
            }
            uint32_t const hole_cover = mask ? mask->at(x - mx, y - my) : 0;
            uint32_t const m = mul255(coverage8(box.coverage(x, y)), 255 - hole_cover);
            m_target->blend_pixel(x, y, color, m);
        }
    }
}

void CpuRenderer::draw_glyphs(GlyphRun const& run, PixelRect const& clip)
{
    if (!m_rasterizer || !run.line)
        return;
    Premul const color = Premul::from_rgba(run.color);
    if (color.alpha() == 0)
        return;
    float const size = run.font_size() * m_scale;
    int const baseline = to_pixel(std::round(run.origin.y * m_scale));
    // A line wholly above or below the clip draws nothing: skip it without rasterising.
    float const ascent = std::max(run.line->ascent, run.font_size()) * m_scale;
    float const descent = std::max(run.line->descent, run.font_size() / 2) * m_scale;
    if (float(baseline) + descent < float(clip.top) || float(baseline) - ascent > float(clip.bottom))
        return;
    float const reach = 2 * size + 8;
    for (ShapedGlyph const& g : run.glyphs().glyphs) {
        // Marks placed on a base glyph are drawn at their offset from its pen.
        float const x = (run.origin.x + g.x + g.offset_x) * m_scale;
        int const glyph_baseline
            = g.offset_y == 0 ? baseline : to_pixel(std::round((run.origin.y + g.offset_y) * m_scale));
        float whole = std::floor(x);
        int steps = static_cast<int>(std::lround((x - whole) * float(glyph_subpixel_steps)));
        if (steps == int(glyph_subpixel_steps)) {
            steps = 0;
            whole += 1;
        }
        int const pen_x = to_pixel(whole);
        // Glyphs are in logical order: a right-to-left run walks leftwards, so one glyph past the
        // clip says nothing of the next.
        // A glyph's ink lies within a couple of em of its pen.
        if (float(pen_x) > float(clip.right) + reach || float(pen_x) < float(clip.left) - reach)
            continue;
        GlyphKey const key { run.glyphs().font, g.glyph, size, static_cast<uint8_t>(steps) };
        GlyphBitmap const* bitmap = m_atlas.get(*m_rasterizer, key);
        if (!bitmap || bitmap->is_empty())
            continue;
        PixelRect const placed { pen_x + bitmap->left, glyph_baseline + bitmap->top,
            pen_x + bitmap->left + int(bitmap->width), glyph_baseline + bitmap->top + int(bitmap->height) };
        PixelRect const area = placed.intersect(clip);
        for (int y = area.top; y < area.bottom; ++y) {
            uint8_t const* in = bitmap->coverage.data() + size_t(y - placed.top) * bitmap->width;
            uint32_t* out = m_target->row(y);
            for (int px = area.left; px < area.right; ++px) {
                uint32_t const c = in[px - placed.left];
                if (c != 0)
                    out[px] = blend_over(out[px], color.scaled(c).value);
            }
        }
    }
}

void CpuRenderer::draw_icon(Icon const& icon, PixelRect const& clip)
{
    if (!icon.document)
        return;
    Premul const color = Premul::from_rgba(icon.color);
    if (color.alpha() == 0)
        return;
    Bounds const b = device(icon.bounds);
    if (b.is_empty())
        return;
    // Masks are made at a quarter-pixel offset within the icon's first pixel and reused at
    // every whole-pixel position.
    float const fx = std::floor(b.left());
    float const fy = std::floor(b.top());
    auto quarter = [](float f) { return static_cast<uint8_t>(std::min(3L, std::lround(f * 4))); };
    IconKey const key { icon.document.get(), b.width(), b.height(), icon.rotation, quarter(b.left() - fx),
        quarter(b.top() - fy) };
    // Icons drawn huge are rasterised for the visible part only, and not kept.
    bool const huge = b.width() > max_cached_icon_size || b.height() > max_cached_icon_size;
    IconEntry uncached;
    auto [it, added] = huge ? std::pair { m_icons.end(), true } : m_icons.try_emplace(key);
    IconEntry& entry = huge ? uncached : it->second;
    entry.last_used = m_frame_number;
    if (added) {
        entry.document = icon.document;
        Bounds const local { { float(key.offset_x) / 4, float(key.offset_y) / 4 }, b.size };
        svg::Affine const transform = svg::view_box_transform(*icon.document, local, icon.rotation);
        float const stroke_scale = transform.mean_scale();
        struct Piece {
            std::vector<std::vector<Point>> polygons;
            svg::FillRule rule;
            float opacity;
        };
        std::vector<Piece> pieces;
        for (svg::Shape const& shape : icon.document->shapes) {
            auto contours = svg::flatten(shape.commands, transform, curve_tolerance);
            if (shape.fill && shape.fill_opacity > 0) {
                Piece piece { {}, shape.fill_rule, shape.fill_opacity };
                for (auto& c : contours)
                    if (c.points.size() >= 3)
                        piece.polygons.push_back(c.points);
                pieces.push_back(std::move(piece));
            }
            if (shape.stroke && shape.stroke_opacity > 0) {
                svg::StrokeStyle const style { shape.stroke_width * stroke_scale, shape.line_cap, shape.line_join,
                    shape.miter_limit };
                pieces.push_back({ svg::stroke_outline(contours, style, curve_tolerance), svg::FillRule::NonZero,
                    shape.stroke_opacity });
            }
        }
        PixelRect const unlimited = huge ? PixelRect { clip.left - to_pixel(fx), clip.top - to_pixel(fy),
            clip.right - to_pixel(fx), clip.bottom - to_pixel(fy) }
                                         : PixelRect { -100'000, -100'000, 100'000, 100'000 };
        PixelRect bounds;
        std::vector<CoverageMask> masks;
        for (auto const& piece : pieces) {
            masks.push_back(rasterize_polygons(piece.polygons, piece.rule, unlimited));
            PixelRect const r = masks.back().rect;
            if (r.is_empty())
                continue;
            bounds = bounds.is_empty() ? r
                                       : PixelRect { std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                             std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom) };
        }
        entry.mask.rect = bounds;
        entry.mask.coverage.assign(size_t(std::max(0, bounds.width())) * size_t(std::max(0, bounds.height())), 0);
        for (size_t i = 0; i < masks.size(); ++i)
            entry.mask.composite(masks[i], pieces[i].opacity);
    }
    blend_mask(entry.mask, to_pixel(fx), to_pixel(fy), clip, color);
}

void CpuRenderer::draw_image(Image const& image, PixelRect const& clip)
{
    if (!m_images || !(image.opacity > 0))
        return;
    Bounds const b = device(image.bounds);
    PixelRect const dest = pixels_rounded(b);
    if (dest.is_empty())
        return;
    PixelRect const area = dest.intersect(clip);
    if (area.is_empty())
        return;
    // Images drawn huge are resampled for the visible part only, and not kept.
    bool const huge = size_t(dest.width()) * size_t(dest.height()) > max_cached_image_pixels;
    std::vector<uint32_t> cropped;
    std::vector<uint32_t> const* pixels = nullptr;
    PixelRect const region = huge ? area : dest; // what `pixels` hold
    if (huge) {
        auto source = m_images->get(image.id);
        if (!source || !source->is_valid())
            return;
        PixelRect const local { area.left - dest.left, area.top - dest.top, area.right - dest.left,
            area.bottom - dest.top };
        cropped = resample_image(*source, dest.width(), dest.height(), local);
        pixels = &cropped;
    } else {
        ImageKey const key { image.id.value, dest.width(), dest.height() };
        auto it = m_scaled_images.find(key);
        if (it == m_scaled_images.end()) {
            auto source = m_images->get(image.id);
            if (!source || !source->is_valid())
                return;
            it = m_scaled_images.emplace(key, ImageEntry { resample_image(*source, dest.width(), dest.height()), 0 })
                     .first;
        }
        it->second.last_used = m_frame_number;
        pixels = &it->second.pixels;
    }

    uint32_t const opacity = coverage8(image.opacity);
    RoundedRect const shape(
        Bounds::from_corners({ float(dest.left), float(dest.top) }, { float(dest.right), float(dest.bottom) }),
        circular(scaled(image.radii, m_scale)));
    for (int y = area.top; y < area.bottom; ++y) {
        auto [s0, s1] = shape.solid_span(y);
        uint32_t const* in = pixels->data() + size_t(y - region.top) * size_t(region.width());
        uint32_t* out = m_target->row(y);
        for (int x = area.left; x < area.right; ++x) {
            uint32_t const coverage = x >= s0 && x < s1 ? 255 : coverage8(shape.coverage(x, y));
            uint32_t const amount = mul255(coverage, opacity);
            if (amount == 0)
                continue;
            out[x] = blend_over(out[x], Premul { in[x - region.left] }.scaled(amount).value);
        }
    }
}

namespace {

// For each target pixel along one axis, the source pixels it takes and their weights.
struct Taps {
    std::vector<int> first; // per target pixel: index into index/weight
    std::vector<int> index;
    std::vector<float> weight;
};

// Taps for target pixels [first, last) of `target`, indexed from `first`.
Taps make_taps(int source, int target, int first, int last)
{
    Taps taps;
    float const ratio = float(source) / float(target);
    for (int t = first; t < last; ++t) {
        taps.first.push_back(int(taps.index.size()));
        if (ratio >= 1) {
            // Shrinking: the average over the footprint [t·ratio, (t+1)·ratio).
            float const f0 = float(t) * ratio;
            float const f1 = float(t + 1) * ratio;
            int const i0 = static_cast<int>(std::floor(f0));
            int const i1 = std::min(source, static_cast<int>(std::ceil(f1)));
            for (int i = i0; i < i1; ++i) {
                float const w = std::min(f1, float(i + 1)) - std::max(f0, float(i));
                if (w > 0) {
                    taps.index.push_back(i);
                    taps.weight.push_back(w / ratio);
                }
            }
        } else {
            // Growing: between the two nearest source centres.
            float const c = (float(t) + 0.5f) * ratio - 0.5f;
            int const i0 = static_cast<int>(std::floor(c));
            float const f = c - float(i0);
            taps.index.push_back(std::clamp(i0, 0, source - 1));
            taps.weight.push_back(1 - f);
            taps.index.push_back(std::clamp(i0 + 1, 0, source - 1));
            taps.weight.push_back(f);
        }
    }
    taps.first.push_back(int(taps.index.size()));
    return taps;
}

} // namespace

std::vector<uint32_t> resample_image(RasterImage const& image, int width, int height)
{
    return resample_image(image, width, height, { 0, 0, width, height });
}

std::vector<uint32_t> resample_image(RasterImage const& image, int full_width, int full_height, PixelRect const& part)
{
    PixelRect const crop = part.intersect({ 0, 0, full_width, full_height });
    int const width = crop.width();
    int const height = crop.height();
    std::vector<uint32_t> out(size_t(std::max(0, width)) * size_t(std::max(0, height)), 0);
    if (!image.is_valid() || crop.is_empty())
        return out;
    int const sw = int(image.width);
    int const sh = int(image.height);
    auto source_pixel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, image.pixels.data() + size_t(y) * image.stride() + size_t(x) * 4, 4);
        return v;
    };
    if (sw == full_width && sh == full_height) {
        // Channels above alpha (not premultiplied after all) would carry into their neighbours
        // when blended: cap them.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t const p = source_pixel(x + crop.left, y + crop.top);
                uint32_t const a = p >> 24;
                uint32_t const r = std::min((p >> 16) & 0xFF, a);
                uint32_t const g = std::min((p >> 8) & 0xFF, a);
                uint32_t const b = std::min(p & 0xFF, a);
                out[size_t(y) * size_t(width) + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        return out;
    }
    Taps const tx = make_taps(sw, full_width, crop.left, crop.right);
    Taps const ty = make_taps(sh, full_height, crop.top, crop.bottom);
    // Across first, into floats, then down; only the source rows the part reads.
    int const row_first = ty.index.empty() ? 0 : *std::min_element(ty.index.begin(), ty.index.end());
    int const row_last = ty.index.empty() ? -1 : *std::max_element(ty.index.begin(), ty.index.end());
    int const rows = row_last - row_first + 1;
    std::vector<std::array<float, 4>> across(size_t(width) * size_t(std::max(0, rows)));
    for (int y = row_first; y <= row_last; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<float, 4> sum {};
            for (int k = tx.first[size_t(x)]; k < tx.first[size_t(x) + 1]; ++k) {
                uint32_t const p = source_pixel(tx.index[size_t(k)], y);
                float const w = tx.weight[size_t(k)];
                for (int c = 0; c < 4; ++c)
                    sum[size_t(c)] += w * float((p >> (8 * c)) & 0xFF);
            }
            across[size_t(y - row_first) * size_t(width) + size_t(x)] = sum;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<float, 4> sum {};
            for (int k = ty.first[size_t(y)]; k < ty.first[size_t(y) + 1]; ++k) {
                auto const& p = across[size_t(ty.index[size_t(k)] - row_first) * size_t(width) + size_t(x)];
                float const w = ty.weight[size_t(k)];
                for (int c = 0; c < 4; ++c)
                    sum[size_t(c)] += w * p[size_t(c)];
            }
            uint32_t const a = uint32_t(std::clamp(std::lround(sum[3]), 0L, 255L));
            uint32_t v = a << 24;
            for (int c = 0; c < 3; ++c)
                v |= std::min(a, uint32_t(std::clamp(std::lround(sum[size_t(c)]), 0L, 255L))) << (8 * c);
            out[size_t(y) * size_t(width) + size_t(x)] = v;
        }
    }
    return out;
}

} // namespace vumo::gui
