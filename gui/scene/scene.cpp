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

} // namespace vumo::gui
