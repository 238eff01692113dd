#include "gui/scene/scene.h"

#include <algorithm>

namespace vumo::gui {

namespace {

// The rounding that a mask's corner of `radius` gives a corner inset from it by (dx, dy).
float corner_reach(float radius, float dx, float dy)
{
    if (!(radius > 0) || dx >= radius || dy >= radius)
        return 0;
    return std::max(0.0f, radius - std::max(dx, dy));
}

} // namespace

bool ContentMask::is_rounded() const
{
    Corners<float> const& r = corner_radii;
    return r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0;
}

ContentMask ContentMask::intersect(ContentMask const& other) const
{
    ContentMask out { bounds.intersect(other.bounds), {} };
    if (!is_rounded() && !other.is_rounded())
        return out;
    Bounds const& b = out.bounds;
    Corners<float>& r = out.corner_radii;
    for (ContentMask const* mask : { this, &other }) {
        Bounds const& o = mask->bounds;
        Corners<float> const& m = mask->corner_radii;
        float const left = b.left() - o.left();
        float const top = b.top() - o.top();
        float const right = o.right() - b.right();
        float const bottom = o.bottom() - b.bottom();
        r.top_left = std::max(r.top_left, corner_reach(m.top_left, left, top));
        r.top_right = std::max(r.top_right, corner_reach(m.top_right, right, top));
        r.bottom_right = std::max(r.bottom_right, corner_reach(m.bottom_right, right, bottom));
        r.bottom_left = std::max(r.bottom_left, corner_reach(m.bottom_left, left, bottom));
    }
    return out;
}

LayerId Scene::push_layer(float opacity, LayerId parent)
{
    m_layers.push_back({ opacity, parent < m_layers.size() ? parent : frame_layer });
    return static_cast<LayerId>(m_layers.size() - 1);
}

float Scene::layer_opacity(LayerId layer) const
{
    float opacity = 1;
    for (LayerId const id : layer_path(layer))
        opacity *= m_layers[id].opacity;
    return opacity;
}

std::vector<LayerId> Scene::layer_path(LayerId layer) const
{
    std::vector<LayerId> path;
    while (layer != frame_layer && layer < m_layers.size()) {
        path.push_back(layer);
        layer = m_layers[layer].parent;
    }
    std::ranges::reverse(path);
    return path;
}

std::string_view GlyphRun::text() const
{
    auto const& glyphs = line->runs[run].glyphs;
    if (glyphs.empty())
        return {};
    uint32_t begin = glyphs.front().byte;
    uint32_t end = 0;
    for (auto const& g : glyphs)
        begin = std::min(begin, g.byte);
    // The run ends where the next run's first cluster begins, or with the line.
    end = static_cast<uint32_t>(line->text.size());
    for (size_t r = 0; r < line->runs.size(); ++r) {
        if (r == run)
            continue;
        for (auto const& g : line->runs[r].glyphs)
            if (g.byte > begin)
                end = std::min(end, g.byte);
    }
    return line->text.view().substr(begin, end - begin);
}

void LinearGradient::fade(float opacity)
{
    for (auto& stop : stops)
        stop.color.a *= opacity;
}

void Quad::fade(float opacity)
{
    background.a *= opacity;
    border_color.a *= opacity;
    if (gradient)
        gradient->fade(opacity);
}

bool Quad::is_invisible() const
{
    bool const has_border = border_color.a > 0
        && (border_widths.top > 0 || border_widths.right > 0 || border_widths.bottom > 0 || border_widths.left > 0);
    if (has_border)
        return false;
    if (gradient)
        return std::ranges::none_of(gradient->stops, [](GradientStop const& s) { return s.color.a > 0; });
    return background.a <= 0;
}

} // namespace vumo::gui
