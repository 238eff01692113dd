#include "gui/text/text_system.h"

#include <algorithm>
#include <string>

namespace vumo::gui {

FontFeature FontFeature::on(std::string_view tag)
{
    FontFeature feature;
    for (size_t i = 0; i < feature.tag.size(); ++i)
        feature.tag[i] = i < tag.size() ? tag[i] : ' ';
    return feature;
}

ShapedLine TextSystem::truncate(ShapedLine const& line, float max_width, std::string_view ellipsis)
{
    if (line.width <= max_width)
        return line;

    // Cluster starts in logical order, each with the advance of the text before it. Summing
    // advances rather than reading x holds for right-to-left runs too, whose x falls as the
    // text goes on.
    std::vector<std::pair<uint32_t, float>> glyphs;
    for (auto const& run : line.runs)
        for (auto const& glyph : run.glyphs)
            glyphs.emplace_back(glyph.byte, glyph.advance);
    std::stable_sort(glyphs.begin(), glyphs.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<std::pair<uint32_t, float>> starts;
    float before = 0;
    for (auto const& [byte, advance] : glyphs) {
        if (starts.empty() || starts.back().first != byte)
            starts.emplace_back(byte, before);
        before += advance;
    }

    auto run_at = [&](size_t byte) {
        size_t offset = 0;
        for (size_t i = 0; i < line.styles.size(); ++i) {
            offset += line.styles[i].len_bytes;
            if (byte < offset)
                return i;
        }
        return line.styles.empty() ? size_t(0) : line.styles.size() - 1;
    };
    auto shape_with_ellipsis = [&](size_t kept) {
        std::string text(line.text.view().substr(0, kept));
        text.append(ellipsis);
        std::vector<TextRun> runs;
        size_t offset = 0;
        for (auto const& style : line.styles) {
            if (offset >= kept)
                break;
            TextRun run = style;
            run.len_bytes = static_cast<uint32_t>(std::min<size_t>(style.len_bytes, kept - offset));
            offset += style.len_bytes;
            runs.push_back(std::move(run));
        }
        TextRun tail = line.styles.empty() ? TextRun {} : line.styles[run_at(kept > 0 ? kept - 1 : 0)];
        tail.len_bytes = static_cast<uint32_t>(ellipsis.size());
        // In the style of the run it ends: one run, not two.
        auto same_style = [](TextRun a, TextRun b) {
            a.len_bytes = b.len_bytes = 0;
            return a == b;
        };
        if (!runs.empty() && same_style(runs.back(), tail))
            runs.back().len_bytes += tail.len_bytes;
        else
            runs.push_back(std::move(tail));
        return shape_line(text, line.font_size, runs);
    };

    float const ellipsis_width = shape_with_ellipsis(0).width;
    // Each cut keeps the clusters before a cluster start; the widest that fits wins.
    for (size_t i = starts.size(); i-- > 0;) {
        size_t kept = starts[i].first;
        std::string_view const prefix = line.text.view().substr(0, kept);
        while (kept > 0 && prefix[kept - 1] == ' ')
            --kept;
        if (kept == 0)
            break;
        if (starts[i].second + ellipsis_width > max_width)
            continue;
        ShapedLine shaped = shape_with_ellipsis(kept);
        if (shaped.width <= max_width)
            return shaped;
    }
    return shape_with_ellipsis(0);
}

} // namespace vumo::gui
