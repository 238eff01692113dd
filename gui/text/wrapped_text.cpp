// Breaking a paragraph into lines, for text systems that have no line breaker of their own, and
// the queries on the lines.

#include "gui/text/text_system.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui {

std::vector<TextRun> slice_runs(std::span<TextRun const> runs, size_t from, size_t to)
{
    std::vector<TextRun> out;
    if (to <= from)
        return out;
    size_t offset = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        bool const last = i + 1 == runs.size();
        size_t const begin = offset;
        size_t const end = last ? std::max(to, offset + runs[i].len_bytes) : offset + runs[i].len_bytes;
        offset = end;
        size_t const a = std::max(begin, from);
        size_t const b = std::min(end, to);
        if (a >= b)
            continue;
        TextRun run = runs[i];
        run.len_bytes = static_cast<uint32_t>(b - a);
        out.push_back(std::move(run));
    }
    if (out.empty()) {
        TextRun run = runs.empty() ? TextRun {} : runs.back();
        run.len_bytes = static_cast<uint32_t>(to - from);
        out.push_back(std::move(run));
    }
    return out;
}

namespace {

struct Cluster {
    uint32_t start;
    float advance;
};

// The clusters of a line in logical order with their whole advance, however the glyphs lie.
std::vector<Cluster> logical_clusters(ShapedLine const& line)
{
    std::vector<Cluster> clusters;
    for (auto const& run : line.runs)
        for (auto const& glyph : run.glyphs)
            clusters.push_back({ glyph.byte, glyph.advance });
    std::stable_sort(clusters.begin(), clusters.end(), [](Cluster a, Cluster b) { return a.start < b.start; });
    std::vector<Cluster> merged;
    for (auto const& c : clusters) {
        if (!merged.empty() && merged.back().start == c.start)
            merged.back().advance += c.advance;
        else
            merged.push_back(c);
    }
    return merged;
}

bool is_space(std::string_view text, uint32_t byte)
{
    return byte < text.size() && (text[byte] == ' ' || text[byte] == '\t');
}

} // namespace

WrappedText TextSystem::layout(std::string_view text, float font_size, std::span<TextRun const> runs,
    std::optional<float> wrap_width, float line_height)
{
    WrappedText out;
    out.text = SharedString(text);
    out.line_height = line_height;
    auto add_line = [&](size_t from, size_t to) {
        WrappedLine line;
        auto const styles = slice_runs(runs, from, to);
        line.line = shape_line(text.substr(from, to - from), font_size, styles);
        line.start = static_cast<uint32_t>(from);
        line.top = line_height * static_cast<float>(out.lines.size());
        out.lines.push_back(std::move(line));
    };

    size_t paragraph = 0;
    while (true) {
        size_t const newline = text.find('\n', paragraph);
        size_t end = newline == std::string_view::npos ? text.size() : newline;
        size_t const next_paragraph = newline == std::string_view::npos ? text.size() : newline + 1;
        if (end > paragraph && text[end - 1] == '\r' && newline != std::string_view::npos)
            --end;

        ShapedLine whole;
        if (wrap_width && end > paragraph) {
            auto const styles = slice_runs(runs, paragraph, end);
            whole = shape_line(text.substr(paragraph, end - paragraph), font_size, styles);
        }
        if (!wrap_width || end == paragraph || whole.width <= *wrap_width) {
            add_line(paragraph, end);
        } else {
            std::string_view const slice = text.substr(paragraph, end - paragraph);
            auto const clusters = logical_clusters(whole);
            size_t i = 0;
            while (i < clusters.size()) {
                size_t const first = i;
                float width = 0;
                std::optional<size_t> break_at;
                size_t j = i;
                while (j < clusters.size()) {
                    // Spaces hang past the edge: they never push a word onto the next line.
                    if (is_space(slice, clusters[j].start)) {
                        width += clusters[j].advance;
                        break_at = ++j;
                        continue;
                    }
                    if (j > first && width + clusters[j].advance > *wrap_width)
                        break;
                    width += clusters[j].advance;
                    ++j;
                }
                size_t const next = j < clusters.size() && break_at ? *break_at : j;
                size_t const to = next < clusters.size() ? clusters[next].start : slice.size();
                add_line(paragraph + clusters[first].start, paragraph + to);
                i = next;
            }
        }
        if (newline == std::string_view::npos)
            break;
        paragraph = next_paragraph;
    }

    for (auto const& line : out.lines) {
        // Trailing spaces take no room.
        std::string_view const t = line.line.text.view();
        size_t content = t.size();
        while (content > 0 && is_space(t, static_cast<uint32_t>(content - 1)))
            --content;
        out.width = std::max(out.width, content == t.size() ? line.line.width : line.line.x_for_index(content));
    }
    return out;
}

size_t WrappedText::line_for_index(size_t byte, Affinity affinity) const
{
    if (lines.empty())
        return 0;
    size_t index = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= byte)
            index = i;
    if (affinity == Affinity::Upstream && index > 0 && lines[index].start == byte) {
        WrappedLine const& before = lines[index - 1];
        if (before.start + before.line.text.size() == byte)
            return index - 1;
    }
    return index;
}

WrappedText::Position WrappedText::position_for_index(size_t byte, Affinity affinity) const
{
    if (lines.empty())
        return {};
    WrappedLine const& line = lines[line_for_index(byte, affinity)];
    size_t const local = std::min<size_t>(byte - std::min<size_t>(byte, line.start), line.line.text.size());
    return { line.line.x_for_index(local), line.top };
}

TextHit WrappedText::index_for_position(float x, float y) const
{
    if (lines.empty())
        return {};
    size_t index = 0;
    if (line_height > 0 && y > 0)
        index = std::min(lines.size() - 1, static_cast<size_t>(std::floor(y / line_height)));
    WrappedLine const& line = lines[index];
    TextHit const hit = line.line.index_for_x(x);
    return { line.start + hit.index, hit.trailing };
}

} // namespace vumo::gui
