#include "gui/scene/scene.h"

#include <algorithm>

namespace vumo::gui {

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
