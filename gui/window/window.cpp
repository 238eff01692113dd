#include "gui/window/window.h"

#include "gui/a11y/window_a11y.h"
#include "gui/app/fatal.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui {
namespace {

using Stopwatch = std::chrono::steady_clock;

// About one frame of a 60 Hz display. The loop wakes for timers, so this paces animations without
// a tie to the display's own refresh.
constexpr Duration frame_interval = std::chrono::microseconds(16'667);

} // namespace

Window::Window(App& app, TextSystem& text_system, WindowOptions options, RootBuilder root, Renderer* renderer)
    : m_app(app)
    , m_id(app.render_tracker().add_window())
    , m_options(options)
    , m_root(std::make_unique<RootBuilder>(std::move(root)))
    , m_renderer(renderer)
    , m_line_cache(text_system)
    , m_a11y(std::make_shared<WindowA11y>(*this))
{
    m_mask_stack.push_back({ { {}, m_options.viewport } });
}

Window::~Window()
{
    m_a11y->detach();
    // Listeners and element state may hold entity handles: release them while the App lives.
    m_rendered.clear();
    m_next.clear();
    m_tooltip = {};
    m_app.render_tracker().remove_window(m_id);
}

void Window::resize(Size viewport, float scale_factor)
{
    if (viewport == m_options.viewport && scale_factor == m_options.scale_factor)
        return;
    m_options.viewport = viewport;
    m_options.scale_factor = scale_factor;
    m_mask_stack.front() = { { {}, viewport } };
    refresh();
}

void Window::refresh() { m_app.render_tracker().mark_dirty(m_id); }

void Window::request_animation_frame()
{
    if (m_animation_frame && !m_animation_frame.is_ready())
        return;
    m_animation_frame = m_app.spawn([id = m_id](AsyncApp cx) -> Task<void> {
        auto wait = timer(frame_interval);
        co_await wait;
        App& app = cx;
        if (app.render_tracker().has_window(id))
            app.render_tracker().mark_dirty(id);
    });
}

void Window::set_reduced_motion(bool reduced)
{
    if (reduced == m_reduced_motion)
        return;
    m_reduced_motion = reduced;
    refresh();
}

bool Window::is_dirty() const { return m_app.render_tracker().is_dirty(m_id); }

void Window::Frame::clear()
{
    hitboxes.clear();
    mouse_listeners.clear();
    cursors.clear();
    window_cursor.reset();
    window_controls.clear();
    elements.clear();
    states.clear();
    hover_watch.clear();
    drop_targets.clear();
    tooltips.clear();
    input.reset();
    scene.clear();
}

void Window::draw()
{
    if (m_drawing)
        fatal("a window was drawn while it was drawing");
    m_drawing = true;
    struct Done {
        bool& drawing;
        ~Done() { drawing = false; }
    } done { m_drawing };

    // The elements of the last frame go first: nothing refers to them any more.
    m_arena.reset();
    m_layout.clear();
    m_next.clear();
    m_deferred.clear();
    m_deferred_order.clear();
    m_tooltip_element = {};
    m_keyboard.begin_frame();
    m_a11y->begin_frame({ {}, m_options.viewport }, SharedString(m_options.title));

    ElementArena::Scope arena_scope(m_arena);
    m_app.update([&](App& app) {
        auto render_scope = app.render_tracker().render(m_id);
        auto const start = Stopwatch::now();
        AnyElement root = (*m_root)(*this, app);
        LayoutId const root_layout = root.request_layout(*this, app);
        auto const built = Stopwatch::now();
        m_layout.compute(root_layout, m_options.viewport, {}, m_options.scale_factor);
        auto const laid_out = Stopwatch::now();
        root.prepaint(*this, app);
        prepaint_overlays(app);
        auto const prepainted = Stopwatch::now();
        root.paint(*this, app);
        paint_overlays(app);
        paint_drag_view(app);
        auto const painted = Stopwatch::now();
        using std::chrono::duration_cast;
        using Duration = FrameTimings::Duration;
        m_timings = { duration_cast<Duration>(built - start), duration_cast<Duration>(laid_out - built),
            duration_cast<Duration>(prepainted - laid_out), duration_cast<Duration>(painted - prepainted) };
    });

    std::swap(m_rendered, m_next);
    m_next.clear();
    auto lost_focus = m_keyboard.focus_lost_in_next_frame();
    m_keyboard.end_frame();
    m_line_cache.end_frame();
    ++m_frame_count;
    // Clients hear of the frame once it is the one on screen.
    m_a11y->end_frame();
    update_hover();
    // The element under the tooltip moved away or went.
    if (m_tooltip.owner && tooltip_under_pointer() != m_tooltip.owner)
        hide_tooltip();
    if (m_renderer)
        m_renderer->draw(m_rendered.scene, m_options.viewport, m_options.scale_factor);
    if (lost_focus)
        report_focus_lost(std::move(*lost_focus));
}

int Window::draw_until_clean(int max_frames)
{
    int drawn = 0;
    while (drawn < max_frames && is_dirty()) {
        draw();
        ++drawn;
    }
    return drawn;
}

std::shared_ptr<void>* Window::find_state(StateKey const& key)
{
    if (auto it = m_next.states.find(key); it != m_next.states.end())
        return &it->second;
    // Drawn in the last frame: carried over into this one.
    if (auto it = m_rendered.states.find(key); it != m_rendered.states.end()) {
        auto [moved, inserted] = m_next.states.emplace(key, std::move(it->second));
        m_rendered.states.erase(it);
        return &moved->second;
    }
    return nullptr;
}

LayoutId Window::request_layout(Style const& style, std::span<LayoutId const> children)
{
    return m_layout.add_node(style.layout_style(m_options.rem_size), children);
}

LayoutId Window::request_measured_layout(Style const& style, MeasureFunction measure)
{
    return m_layout.add_measured_node(style.layout_style(m_options.rem_size), std::move(measure));
}

std::optional<GlobalElementId> Window::group_element(std::string_view name) const
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        if (it->name == name)
            return it->element;
    return std::nullopt;
}

HitboxId Window::insert_hitbox(Bounds bounds, HitboxBehavior behavior, std::optional<GlobalElementId> element)
{
    HitboxId const id { ++m_last_hitbox };
    m_next.hitboxes.push_back({ id, bounds.intersect(content_mask().bounds), behavior, element });
    return id;
}

void Window::record_element(GlobalElementId id, ElementId const& element_id, Bounds bounds,
    std::optional<HitboxId> hitbox, std::optional<FocusId> focus)
{
    GlobalElementId const parent
        = m_id_stack.size() >= 2 && m_id_stack.back() == id ? m_id_stack[m_id_stack.size() - 2] : m_id_stack.back();
    m_next.elements[id] = { element_id, parent, bounds, hitbox, focus };
}

std::optional<ElementRecord> Window::element(GlobalElementId id) const
{
    if (auto it = m_rendered.elements.find(id); it != m_rendered.elements.end())
        return it->second;
    return std::nullopt;
}

void Window::paint_quad(Quad quad)
{
    if (!(m_opacity > 0) || quad.is_invisible())
        return;
    m_next.scene.push(std::move(quad), content_mask(), m_layer);
}

void Window::paint_shadows(Bounds bounds, Corners<float> radii, std::span<BoxShadow const> shadows)
{
    if (!(m_opacity > 0))
        return;
    for (auto const& shadow : shadows) {
        if (shadow.color.is_transparent())
            continue;
        m_next.scene.push(
            Shadow { bounds, radii, shadow.color.to_rgba(), shadow.offset, shadow.blur, shadow.spread, shadow.inset },
            content_mask(), m_layer);
    }
}

void Window::paint_line(std::shared_ptr<ShapedLine const> const& line, Point origin, float decoration_thickness)
{
    if (!(m_opacity > 0))
        return;
    for (uint32_t i = 0; i < line->runs.size(); ++i) {
        ShapedRun const& run = line->runs[i];
        if (run.glyphs.empty())
            continue;
        TextRun const style = run.run_index < line->styles.size() ? line->styles[run.run_index] : TextRun {};
        if (!style.color.is_transparent())
            m_next.scene.push(GlyphRun { origin, style.color.to_rgba(), line, i }, content_mask(), m_layer);
        if (style.underline) {
            float const left = origin.x + run.glyphs.front().x;
            float const right = origin.x + run.glyphs.back().x + run.glyphs.back().advance;
            float const y = origin.y + line->descent / 2;
            paint_decoration(Bounds { { left, y }, { right - left, decoration_thickness } }, style.color);
        }
    }
}

void Window::paint_decoration(Bounds bounds, Hsla color)
{
    if (!(m_opacity > 0) || color.is_transparent())
        return;
    m_next.scene.push(Decoration { bounds, color.to_rgba() }, content_mask(), m_layer);
}

void Window::paint_icon(Icon icon)
{
    if (!(m_opacity > 0) || icon.color.a <= 0 || !icon.document || icon.bounds.is_empty())
        return;
    m_next.scene.push(std::move(icon), content_mask(), m_layer);
}

void Window::paint_image(Image image)
{
    if (!(m_opacity > 0) || image.opacity <= 0 || image.bounds.is_empty())
        return;
    m_next.scene.push(std::move(image), content_mask(), m_layer);
}

} // namespace vumo::gui
