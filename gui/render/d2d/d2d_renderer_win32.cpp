#include "gui/render/d2d/arc_to_cubic.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/scene/layer_steps.h"
#include "gui/svg/svg_document.h"
#include "platform/log.h"
#include "platform/system_dll.h"

// Logged errors are formatted through fmt/format.h's string formatter.
#include <fmt/format.h>

#include <d2d1helper.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>
#include <variant>

namespace vumo::gui {

namespace {

constexpr char const* g_log = "vumo_gui::d2d";

// Images and shadows unused for this many frames lose their device copies.
constexpr uint64_t g_bitmap_frames_kept = 120;

D2D1_COLOR_F to_d2d(Rgba c) { return D2D1::ColorF(c.r, c.g, c.b, c.a); }
D2D1_RECT_F to_d2d(Bounds const& b) { return D2D1::RectF(b.left(), b.top(), b.right(), b.bottom()); }

bool all_zero(Corners<float> const& r)
{
    return r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 && r.bottom_left <= 0;
}

// Radii too large for the box shrink together, keeping their proportions, until adjacent
// corners meet at most: the rule style sheets follow.
Corners<float> fit_radii(Bounds const& b, Corners<float> r)
{
    auto clamp0 = [](float v) { return std::max(v, 0.0f); };
    r = { clamp0(r.top_left), clamp0(r.top_right), clamp0(r.bottom_right), clamp0(r.bottom_left) };
    float f = 1;
    auto limit = [&](float side, float a, float b2) {
        if (a + b2 > side && a + b2 > 0)
            f = std::min(f, side / (a + b2));
    };
    limit(b.width(), r.top_left, r.top_right);
    limit(b.width(), r.bottom_left, r.bottom_right);
    limit(b.height(), r.top_left, r.bottom_left);
    limit(b.height(), r.top_right, r.bottom_right);
    return { r.top_left * f, r.top_right * f, r.bottom_right * f, r.bottom_left * f };
}

void add_cubic(ID2D1GeometrySink* sink, CubicSegment const& c)
{
    sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(c.control1.x, c.control1.y),
        D2D1::Point2F(c.control2.x, c.control2.y), D2D1::Point2F(c.to.x, c.to.y)));
}

// One closed figure of a rectangle with elliptical corners, clockwise from the top-left corner.
void add_rounded_figure(ID2D1GeometrySink* sink, Bounds const& b, Corners<Size> const& r)
{
    // A quarter turn clockwise about `centre`, from `start_degrees`; a sharp corner is a point.
    auto corner = [&](Point centre, Size radius, float start_degrees) {
        if (radius.width <= 0 || radius.height <= 0)
            return;
        add_cubic(sink, quarter_ellipse(centre, radius, start_degrees));
    };
    float const l = b.left(), t = b.top(), rt = b.right(), bm = b.bottom();
    sink->BeginFigure(D2D1::Point2F(l + r.top_left.width, t), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(rt - r.top_right.width, t));
    corner({ rt - r.top_right.width, t + r.top_right.height }, r.top_right, 270);
    sink->AddLine(D2D1::Point2F(rt, bm - r.bottom_right.height));
    corner({ rt - r.bottom_right.width, bm - r.bottom_right.height }, r.bottom_right, 0);
    sink->AddLine(D2D1::Point2F(l + r.bottom_left.width, bm));
    corner({ l + r.bottom_left.width, bm - r.bottom_left.height }, r.bottom_left, 90);
    sink->AddLine(D2D1::Point2F(l, t + r.top_left.height));
    corner({ l + r.top_left.width, t + r.top_left.height }, r.top_left, 180);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
}

D2D1_CAP_STYLE to_d2d(svg::LineCap cap)
{
    switch (cap) {
    case svg::LineCap::Round:
        return D2D1_CAP_STYLE_ROUND;
    case svg::LineCap::Square:
        return D2D1_CAP_STYLE_SQUARE;
    case svg::LineCap::Butt:
        break;
    }
    return D2D1_CAP_STYLE_FLAT;
}

D2D1_LINE_JOIN to_d2d(svg::LineJoin join)
{
    switch (join) {
    case svg::LineJoin::Round:
        return D2D1_LINE_JOIN_ROUND;
    case svg::LineJoin::Bevel:
        return D2D1_LINE_JOIN_BEVEL;
    case svg::LineJoin::Miter:
        break;
    }
    return D2D1_LINE_JOIN_MITER_OR_BEVEL;
}

// The path commands of one shape as Direct2D figures. A figure left open by a new move stays
// open (it is still filled as if closed); drawing after a close starts again where it closed.
void add_path(ID2D1GeometrySink* sink, std::vector<svg::PathCommand> const& commands)
{
    bool open = false;
    Point start;
    Point current;
    auto begin_if_needed = [&] {
        if (!open) {
            sink->BeginFigure(D2D1::Point2F(current.x, current.y), D2D1_FIGURE_BEGIN_FILLED);
            start = current;
            open = true;
        }
    };
    for (auto const& command : commands) {
        std::visit(
            [&](auto const& c) {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, svg::MoveTo>) {
                    if (open)
                        sink->EndFigure(D2D1_FIGURE_END_OPEN);
                    open = false;
                    current = c.to;
                } else if constexpr (std::is_same_v<C, svg::LineTo>) {
                    begin_if_needed();
                    sink->AddLine(D2D1::Point2F(c.to.x, c.to.y));
                    current = c.to;
                } else if constexpr (std::is_same_v<C, svg::QuadTo>) {
                    begin_if_needed();
                    sink->AddQuadraticBezier(D2D1::QuadraticBezierSegment(
                        D2D1::Point2F(c.control.x, c.control.y), D2D1::Point2F(c.to.x, c.to.y)));
                    current = c.to;
                } else if constexpr (std::is_same_v<C, svg::CubicTo>) {
                    begin_if_needed();
                    sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(c.control1.x, c.control1.y),
                        D2D1::Point2F(c.control2.x, c.control2.y), D2D1::Point2F(c.to.x, c.to.y)));
                    current = c.to;
                } else if constexpr (std::is_same_v<C, svg::ArcTo>) {
                    begin_if_needed();
                    for (auto const& cubic :
                        arc_to_cubics(current, c.to, c.radii, c.rotation_degrees, c.large_arc, c.sweep))
                        add_cubic(sink, cubic);
                    current = c.to;
                } else if constexpr (std::is_same_v<C, svg::ClosePath>) {
                    if (open)
                        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
                    open = false;
                    current = start;
                }
            },
            command);
    }
    if (open)
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
}

// Where a primitive can leave ink, generously: what lies wholly outside its clip is not sent to
// Direct2D at all, where every call has a cost of its own.
Bounds extent(PrimitiveItem const& item)
{
    auto grown = [](Bounds const& b, float by) {
        return Bounds::from_corners({ b.left() - by, b.top() - by }, { b.right() + by, b.bottom() + by });
    };
    return std::visit(
        [&](auto const& p) -> Bounds {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Shadow>) {
                if (p.inset)
                    return p.bounds;
                return grown(p.bounds.offset(p.offset), std::max(0.0f, p.blur) + std::abs(p.spread) + 1);
            } else if constexpr (std::is_same_v<T, GlyphRun>) {
                if (!p.line || p.run >= p.line->runs.size() || p.glyphs().glyphs.empty())
                    return {};
                float left = 0;
                float right = 0;
                bool first = true;
                for (auto const& g : p.glyphs().glyphs) {
                    float const a = g.x + std::min(0.0f, g.offset_x);
                    float const b = g.x + std::max(0.0f, g.offset_x) + std::max(0.0f, g.advance);
                    left = first ? a : std::min(left, a);
                    right = first ? b : std::max(right, b);
                    first = false;
                }
                float const size = p.font_size();
                float const above = std::max(p.line->ascent, size) + size / 2;
                float const below = std::max(p.line->descent, size / 2) + size / 2;
                return Bounds::from_corners({ p.origin.x + left - size, p.origin.y - above },
                    { p.origin.x + right + size, p.origin.y + below });
            } else if constexpr (std::is_same_v<T, Icon>) {
                // Turned about its centre it stays in the circle through its corners; strokes may
                // pass the view box's edge.
                float const reach = std::hypot(p.bounds.width(), p.bounds.height()) / 2;
                Point const c = p.bounds.center();
                return grown(Bounds::from_corners({ c.x - reach, c.y - reach }, { c.x + reach, c.y + reach }),
                    std::max(p.bounds.width(), p.bounds.height()) / 4);
            } else {
                return p.bounds;
            }
        },
        item);
}

} // namespace

bool running_under_wine()
{
    static bool const wine = system_dll_function("ntdll.dll", "wine_get_version") != nullptr;
    return wine;
}

D2dRenderer::D2dRenderer(std::unique_ptr<D2dTarget> target, D2dRendererOptions options)
    : m_target(std::move(target))
    , m_options(std::move(options))
    , m_generation(m_target->device_generation())
{
    switch (m_options.text_cache) {
    case TextBitmapCache::Auto:
        m_text_cache_enabled = running_under_wine();
        break;
    case TextBitmapCache::On:
        m_text_cache_enabled = true;
        break;
    case TextBitmapCache::Off:
        m_text_cache_enabled = false;
        break;
    }
}

D2dRenderer::~D2dRenderer()
{
    // Device resources go before the target that made them.
    drop_device_resources();
    m_icons.clear();
}

void D2dRenderer::drop_device_resources()
{
    m_spare_targets.clear();
    m_brush.reset();
    m_images.clear();
    m_shadows.clear();
    m_text_lines.clear();
}

void D2dRenderer::drop_image(ImageId id) { m_images.erase(id.value); }

void D2dRenderer::draw(Scene const& scene, Size viewport, float scale_factor)
{
    m_last_result = draw_frame(scene, viewport, scale_factor);
    if (!m_last_result)
        VUMO_LOG_WARN(g_log, "d2d: frame not drawn: {}", m_last_result.error());
}

Result<void> D2dRenderer::draw_frame(Scene const& scene, Size viewport, float scale_factor)
{
    ++m_frame;
    DeviceSize const size { static_cast<uint32_t>(std::max(0L, std::lround(viewport.width * scale_factor))),
        static_cast<uint32_t>(std::max(0L, std::lround(viewport.height * scale_factor))) };
    ID2D1RenderTarget* rt = VUMO_TRY(m_target->begin_frame(size));
    if (m_target->device_generation() != m_generation) {
        drop_device_resources();
        m_generation = m_target->device_generation();
    }
    m_rt = rt;
    m_frame_rt = rt;
    m_size = size;
    m_scale = scale_factor;
    m_clip.reset();
    prepare_target(*rt);
    rt->Clear(D2D1::ColorF(0, 0, 0, 0));

    Bounds const target_bounds { {}, viewport };
    for (auto const& primitive : scene.primitives()) {
        Bounds const visible = primitive.clip.bounds.intersect(target_bounds);
        if (visible.is_empty() || extent(primitive.item).intersect(visible).is_empty())
            continue;
        enter_layer(scene, primitive.layer);
        if (primitive.clip.is_rounded()) {
            if (m_groups.empty() || !m_groups.back().clip || !(*m_groups.back().clip == primitive.clip)) {
                close_clip_group();
                open_group({ 1, primitive.layer, primitive.clip, {} });
            }
        } else {
            close_clip_group();
        }
        set_clip(primitive.clip);
        std::visit(
            [&](auto const& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, Quad>)
                    draw_quad(item);
                else if constexpr (std::is_same_v<T, Shadow>)
                    draw_shadow(item);
                else if constexpr (std::is_same_v<T, GlyphRun>)
                    draw_glyph_run(item);
                else if constexpr (std::is_same_v<T, Decoration>)
                    draw_decoration(item);
                else if constexpr (std::is_same_v<T, Icon>)
                    draw_icon(item);
                else if constexpr (std::is_same_v<T, Image>)
                    draw_image(item);
            },
            primitive.item);
    }
    while (!m_groups.empty())
        close_group();
    pop_clip();
    m_rt = nullptr;
    m_frame_rt = nullptr;

    auto ended = m_target->end_frame();
    end_frame_caches();
    if (!ended) {
        // The target makes a new device next frame; what was made on this one is useless.
        drop_device_resources();
        return ended;
    }
    return {};
}

void D2dRenderer::prepare_target(ID2D1RenderTarget& target) const
{
    target.SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // Grey edges, as the CPU renderer draws them; ClearType needs an opaque ground that a
    // transparent target does not give.
    target.SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    target.SetTransform(D2D1::Matrix3x2F::Scale(m_scale, m_scale));
}

void D2dRenderer::enter_layer(Scene const& scene, LayerId layer)
{
    std::vector<std::optional<LayerId>> open;
    for (auto const& group : m_groups)
        open.push_back(group.clip ? std::nullopt : std::optional(group.layer));
    LayerSteps const steps = layer_steps(scene, open, layer);
    for (size_t i = 0; i < steps.close; ++i)
        close_group();
    for (LayerId const id : steps.open)
        open_group({ scene.layers()[id].opacity, id, std::nullopt, {} });
}

void D2dRenderer::open_group(Group group)
{
    // A clip belongs to the target it was pushed on, and targets nest: it goes first.
    pop_clip();
    while (!m_spare_targets.empty() && !group.target) {
        group.target = std::move(m_spare_targets.back());
        m_spare_targets.pop_back();
        D2D1_SIZE_U const size = group.target->GetPixelSize();
        if (size.width != m_size.width || size.height != m_size.height)
            group.target.reset();
    }
    if (!group.target) {
        D2D1_SIZE_F const dips { float(std::max(1u, m_size.width)), float(std::max(1u, m_size.height)) };
        D2D1_SIZE_U const pixels { std::max(1u, m_size.width), std::max(1u, m_size.height) };
        HRESULT const hr = m_frame_rt->CreateCompatibleRenderTarget(
            &dips, &pixels, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, group.target.put());
        if (FAILED(hr))
            VUMO_LOG_WARN(
                g_log, "d2d: a group is drawn in place: {}", Error::from_hresult(hr, "CreateCompatibleRenderTarget"));
    }
    if (group.target) {
        group.target->BeginDraw();
        prepare_target(*group.target);
        group.target->Clear(D2D1::ColorF(0, 0, 0, 0));
        m_rt = group.target.get();
    }
    m_groups.push_back(std::move(group));
}

void D2dRenderer::close_clip_group()
{
    if (!m_groups.empty() && m_groups.back().clip)
        close_group();
}

void D2dRenderer::close_group()
{
    pop_clip();
    Group group = std::move(m_groups.back());
    m_groups.pop_back();
    ID2D1RenderTarget* parent = m_frame_rt;
    for (auto const& open : m_groups)
        if (open.target)
            parent = open.target.get();
    m_rt = parent;
    if (!group.target)
        return;
    HRESULT hr = group.target->EndDraw();
    ComPtr<ID2D1Bitmap> bitmap;
    if (SUCCEEDED(hr))
        hr = group.target->GetBitmap(bitmap.put());
    if (FAILED(hr)) {
        VUMO_LOG_WARN(g_log, "d2d: a group is not drawn: {}", Error::from_hresult(hr, "group target"));
        return;
    }
    // The bitmap holds device pixels: it goes on under no scale.
    parent->SetTransform(D2D1::Matrix3x2F::Identity());
    D2D1_RECT_F const whole = D2D1::RectF(0, 0, float(m_size.width), float(m_size.height));
    if (!group.clip) {
        parent->DrawBitmap(bitmap.get(), whole, std::clamp(group.opacity, 0.0f, 1.0f),
            D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    } else {
        ComPtr<ID2D1BitmapBrush> through;
        Bounds const b = group.clip->bounds;
        Bounds const device { { b.left() * m_scale, b.top() * m_scale },
            { b.width() * m_scale, b.height() * m_scale } };
        auto const shape = rounded_rect_geometry(device, fit_radii(device, scaled(group.clip->corner_radii, m_scale)));
        hr = parent->CreateBitmapBrush(bitmap.get(),
            D2D1::BitmapBrushProperties(
                D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR),
            through.put());
        if (SUCCEEDED(hr) && shape)
            parent->FillGeometry(shape.get(), through.get());
        else
            VUMO_LOG_WARN(g_log, "d2d: a clipped group is not drawn: {}", Error::from_hresult(hr, "CreateBitmapBrush"));
    }
    parent->SetTransform(D2D1::Matrix3x2F::Scale(m_scale, m_scale));
    m_spare_targets.push_back(std::move(group.target));
}

void D2dRenderer::end_frame_caches()
{
    std::erase_if(
        m_images, [&](auto const& entry) { return m_frame - entry.second.last_frame > g_bitmap_frames_kept; });
    std::erase_if(
        m_shadows, [&](auto const& entry) { return m_frame - entry.second.last_frame > g_bitmap_frames_kept; });
    // Lines live as long as the line cache keeps them: two frames.
    std::erase_if(m_text_lines,
        [&](auto const& entry) { return m_frame - entry.second.last_frame > 1 || entry.second.line.expired(); });
    std::erase_if(m_icons,
        [&](auto const& entry) { return m_frame - entry.second.last_frame > 1 && entry.second.document.expired(); });
}

void D2dRenderer::set_clip(ContentMask const& clip)
{
    if (m_clip && *m_clip == clip)
        return;
    pop_clip();
    // Snapped to whole device pixels, like the CPU renderer's clips.
    m_rt->PushAxisAlignedClip(to_d2d(clip.bounds), D2D1_ANTIALIAS_MODE_ALIASED);
    m_clip = clip;
}

void D2dRenderer::pop_clip()
{
    if (m_clip) {
        m_rt->PopAxisAlignedClip();
        m_clip.reset();
    }
}

ID2D1SolidColorBrush* D2dRenderer::brush(Rgba color)
{
    if (!m_brush) {
        HRESULT const hr = m_rt->CreateSolidColorBrush(to_d2d(color), m_brush.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(g_log, "d2d: {}", Error::from_hresult(hr, "CreateSolidColorBrush"));
            return nullptr;
        }
        return m_brush.get();
    }
    m_brush->SetColor(to_d2d(color));
    m_brush->SetOpacity(1);
    return m_brush.get();
}

ComPtr<ID2D1PathGeometry> D2dRenderer::rounded_rect_geometry(
    Bounds const& bounds, Corners<float> const& radii, std::optional<std::pair<Bounds, Corners<Size>>> hole)
{
    ComPtr<ID2D1PathGeometry> geometry;
    HRESULT hr = m_target->factory()->CreatePathGeometry(geometry.put());
    if (FAILED(hr))
        return {};
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(sink.put())))
        return {};
    sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
    add_rounded_figure(sink.get(), bounds, circular(radii));
    if (hole && !hole->first.is_empty())
        add_rounded_figure(sink.get(), hole->first, hole->second);
    if (FAILED(sink->Close()))
        return {};
    return geometry;
}

void D2dRenderer::draw_quad(Quad const& quad)
{
    if (quad.bounds.is_empty() || quad.is_invisible())
        return;
    draw_quad_fill(quad);
    draw_quad_border(quad);
}

void D2dRenderer::draw_quad_fill(Quad const& quad)
{
    Corners<float> const radii = fit_radii(quad.bounds, quad.radii);
    ComPtr<ID2D1Brush> fill;
    if (quad.gradient && quad.gradient->stops.size() >= 1) {
        auto const& g = *quad.gradient;
        std::vector<D2D1_GRADIENT_STOP> stops;
        stops.reserve(g.stops.size());
        for (auto const& s : g.stops)
            stops.push_back({ std::clamp(s.position, 0.0f, 1.0f), to_d2d(s.color) });
        ComPtr<ID2D1GradientStopCollection> collection;
        HRESULT hr = m_rt->CreateGradientStopCollection(
            stops.data(), static_cast<UINT32>(stops.size()), D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, collection.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(g_log, "d2d: {}", Error::from_hresult(hr, "CreateGradientStopCollection"));
            return;
        }
        // The gradient line runs through the centre, long enough that its ends touch the corners.
        float const a = g.angle_degrees * std::numbers::pi_v<float> / 180;
        float const dx = std::sin(a);
        float const dy = -std::cos(a);
        float const half = (std::abs(quad.bounds.width() * dx) + std::abs(quad.bounds.height() * dy)) / 2;
        Point const c = quad.bounds.center();
        ComPtr<ID2D1LinearGradientBrush> linear;
        hr = m_rt->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(
                D2D1::Point2F(c.x - dx * half, c.y - dy * half), D2D1::Point2F(c.x + dx * half, c.y + dy * half)),
            collection.get(), linear.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(g_log, "d2d: {}", Error::from_hresult(hr, "CreateLinearGradientBrush"));
            return;
        }
        fill = ComPtr<ID2D1Brush>::adopt(linear.detach());
    } else if (quad.background.a > 0) {
        auto* solid = brush(quad.background);
        if (!solid)
            return;
        solid->AddRef();
        fill = ComPtr<ID2D1Brush>::adopt(solid);
    } else {
        return;
    }

    if (all_zero(radii)) {
        m_rt->FillRectangle(to_d2d(quad.bounds), fill.get());
    } else if (radii.top_left == radii.top_right && radii.top_left == radii.bottom_right
        && radii.top_left == radii.bottom_left) {
        m_rt->FillRoundedRectangle(D2D1::RoundedRect(to_d2d(quad.bounds), radii.top_left, radii.top_left), fill.get());
    } else if (auto geometry = rounded_rect_geometry(quad.bounds, radii)) {
        m_rt->FillGeometry(geometry.get(), fill.get());
    }
}

void D2dRenderer::draw_quad_border(Quad const& quad)
{
    auto const& w = quad.border_widths;
    if (quad.border_color.a <= 0 || (w.top <= 0 && w.right <= 0 && w.bottom <= 0 && w.left <= 0))
        return;
    auto* solid = brush(quad.border_color);
    if (!solid)
        return;
    Corners<float> const radii = fit_radii(quad.bounds, quad.radii);

    if (quad.border_style == BorderStyle::Dashed) {
        // Dashes follow the centre line of the border, one width all round. Stroke styles are
        // ignored by some Direct2D implementations (Wine's), which then draw the line solid.
        float const width = w.top;
        if (width <= 0)
            return;
        float const dashes[] = { dash_length(width) / width, dash_length(width) / width };
        ComPtr<ID2D1StrokeStyle> style;
        HRESULT const hr = m_target->factory()->CreateStrokeStyle(
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_CUSTOM, 0),
            dashes, 2, style.put());
        if (FAILED(hr))
            return;
        float const h = width / 2;
        Bounds const line { { quad.bounds.left() + h, quad.bounds.top() + h },
            { std::max(0.0f, quad.bounds.width() - width), std::max(0.0f, quad.bounds.height() - width) } };
        float const r = std::max(0.0f, radii.top_left - h);
        if (r > 0
            && all_zero({ radii.top_left - radii.top_right, radii.top_left - radii.bottom_right,
                radii.top_left - radii.bottom_left, 0 }))
            m_rt->DrawRoundedRectangle(D2D1::RoundedRect(to_d2d(line), r, r), solid, width, style.get());
        else if (all_zero(radii))
            m_rt->DrawRectangle(to_d2d(line), solid, width, style.get());
        else {
            Corners<float> const inner { std::max(0.0f, radii.top_left - h), std::max(0.0f, radii.top_right - h),
                std::max(0.0f, radii.bottom_right - h), std::max(0.0f, radii.bottom_left - h) };
            if (auto geometry = rounded_rect_geometry(line, inner))
                m_rt->DrawGeometry(geometry.get(), solid, width, style.get());
        }
        return;
    }

    if (all_zero(radii)) {
        // Four bars: exact for any mix of widths, and cheap.
        auto const& b = quad.bounds;
        auto bar = [&](float l, float t, float r, float btm) {
            if (r > l && btm > t)
                m_rt->FillRectangle(D2D1::RectF(l, t, r, btm), solid);
        };
        float const top = std::min(b.bottom(), b.top() + w.top);
        float const bottom = std::max(top, b.bottom() - w.bottom);
        bar(b.left(), b.top(), b.right(), top);
        bar(b.left(), bottom, b.right(), b.bottom());
        bar(b.left(), top, std::min(b.right(), b.left() + w.left), bottom);
        bar(std::max(b.left(), b.right() - w.right), top, b.right(), bottom);
        return;
    }

    // The ring between the outer rounded box and the inner one, whose corners shrink by the
    // widths of the edges they join.
    Bounds const inner = Bounds::from_corners({ quad.bounds.left() + w.left, quad.bounds.top() + w.top },
        { std::max(quad.bounds.left() + w.left, quad.bounds.right() - w.right),
            std::max(quad.bounds.top() + w.top, quad.bounds.bottom() - w.bottom) });
    auto shrink = [](float r, float a, float b) { return Size { std::max(0.0f, r - a), std::max(0.0f, r - b) }; };
    Corners<Size> const inner_radii { shrink(radii.top_left, w.left, w.top), shrink(radii.top_right, w.right, w.top),
        shrink(radii.bottom_right, w.right, w.bottom), shrink(radii.bottom_left, w.left, w.bottom) };
    if (auto geometry = rounded_rect_geometry(quad.bounds, radii, std::pair { inner, inner_radii }))
        m_rt->FillGeometry(geometry.get(), solid);
}

void D2dRenderer::draw_decoration(Decoration const& decoration)
{
    if (decoration.bounds.is_empty() || decoration.color.a <= 0)
        return;
    if (auto* solid = brush(decoration.color))
        m_rt->FillRectangle(to_d2d(decoration.bounds), solid);
}

D2dRenderer::CachedIcon* D2dRenderer::icon_geometry(Icon const& icon)
{
    auto const* document = icon.document.get();
    auto it = m_icons.find(document);
    if (it != m_icons.end() && it->second.document.lock().get() != document) {
        // A document freed and another made at its address.
        m_icons.erase(it);
        it = m_icons.end();
    }
    if (it == m_icons.end()) {
        CachedIcon cached;
        cached.document = icon.document;
        for (auto const& shape : document->shapes) {
            if (!shape.fill && !shape.stroke)
                continue;
            ComPtr<ID2D1PathGeometry> path;
            ComPtr<ID2D1GeometrySink> sink;
            if (FAILED(m_target->factory()->CreatePathGeometry(path.put())) || FAILED(path->Open(sink.put())))
                continue;
            sink->SetFillMode(
                shape.fill_rule == svg::FillRule::EvenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
            add_path(sink.get(), shape.commands);
            if (FAILED(sink->Close()))
                continue;
            IconGeometry g;
            g.geometry = ComPtr<ID2D1Geometry>::adopt(path.detach());
            g.fill = shape.fill;
            g.fill_opacity = shape.fill_opacity;
            g.stroke = shape.stroke && shape.stroke_width > 0;
            g.stroke_width = shape.stroke_width;
            g.stroke_opacity = shape.stroke_opacity;
            if (g.stroke) {
                HRESULT const hr = m_target->factory()->CreateStrokeStyle(
                    D2D1::StrokeStyleProperties(to_d2d(shape.line_cap), to_d2d(shape.line_cap), to_d2d(shape.line_cap),
                        to_d2d(shape.line_join), shape.miter_limit),
                    nullptr, 0, g.stroke_style.put());
                if (FAILED(hr))
                    g.stroke_style.reset();
            }
            cached.shapes.push_back(std::move(g));
        }
        it = m_icons.emplace(document, std::move(cached)).first;
    }
    it->second.last_frame = m_frame;
    return &it->second;
}

void D2dRenderer::draw_icon(Icon const& icon)
{
    if (!icon.document || icon.bounds.is_empty() || icon.color.a <= 0)
        return;
    auto const& box = icon.document->view_box;
    if (box.is_empty())
        return;
    auto* cached = icon_geometry(icon);
    auto* solid = brush(icon.color);
    if (!solid)
        return;
    Point const c = icon.bounds.center();
    // Clockwise about the centre, as Matrix3x2F::Rotation turns, which would import d2d1.dll for it.
    float const cos = std::cos(icon.rotation);
    float const sin = std::sin(icon.rotation);
    D2D1::Matrix3x2F const rotation(cos, sin, -sin, cos, c.x - c.x * cos + c.y * sin, c.y - c.x * sin - c.y * cos);
    auto const transform = D2D1::Matrix3x2F::Translation(-box.left(), -box.top())
        * D2D1::Matrix3x2F::Scale(icon.bounds.width() / box.width(), icon.bounds.height() / box.height())
        * D2D1::Matrix3x2F::Translation(icon.bounds.left(), icon.bounds.top()) * rotation
        * D2D1::Matrix3x2F::Scale(m_scale, m_scale);
    m_rt->SetTransform(transform);
    for (auto const& shape : cached->shapes) {
        if (shape.fill) {
            solid->SetOpacity(shape.fill_opacity);
            m_rt->FillGeometry(shape.geometry.get(), solid);
        }
        if (shape.stroke) {
            solid->SetOpacity(shape.stroke_opacity);
            m_rt->DrawGeometry(shape.geometry.get(), solid, shape.stroke_width, shape.stroke_style.get());
        }
    }
    solid->SetOpacity(1);
    m_rt->SetTransform(D2D1::Matrix3x2F::Scale(m_scale, m_scale));
}

void D2dRenderer::draw_image(Image const& image)
{
    if (image.bounds.is_empty() || image.opacity <= 0 || !m_options.images)
        return;
    auto it = m_images.find(image.id.value);
    if (it == m_images.end()) {
        auto pixels = m_options.images->get(image.id);
        if (!pixels || !pixels->is_valid())
            return;
        CachedBitmap cached;
        HRESULT const hr = m_rt->CreateBitmap(D2D1::SizeU(pixels->width, pixels->height), pixels->pixels.data(),
            static_cast<UINT32>(pixels->stride()),
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
            cached.bitmap.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(g_log, "d2d: image {}: {}", image.id.value, Error::from_hresult(hr, "CreateBitmap"));
            return;
        }
        it = m_images.emplace(image.id.value, std::move(cached)).first;
    }
    it->second.last_frame = m_frame;
    auto* bitmap = it->second.bitmap.get();
    float const opacity = std::min(image.opacity, 1.0f);
    Corners<float> const radii = fit_radii(image.bounds, image.radii);
    if (all_zero(radii)) {
        m_rt->DrawBitmap(bitmap, to_d2d(image.bounds), opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        return;
    }
    // Rounded corners without layers: the bitmap as a brush, filling the rounded shape.
    auto const size = bitmap->GetSize();
    ComPtr<ID2D1BitmapBrush> brush;
    HRESULT const hr = m_rt->CreateBitmapBrush(bitmap,
        D2D1::BitmapBrushProperties(
            D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR),
        D2D1::BrushProperties(opacity,
            D2D1::Matrix3x2F::Scale(image.bounds.width() / size.width, image.bounds.height() / size.height)
                * D2D1::Matrix3x2F::Translation(image.bounds.left(), image.bounds.top())),
        brush.put());
    if (FAILED(hr))
        return;
    if (auto geometry = rounded_rect_geometry(image.bounds, radii))
        m_rt->FillGeometry(geometry.get(), brush.get());
}

} // namespace vumo::gui
