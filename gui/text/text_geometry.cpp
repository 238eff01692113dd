// Carets and hit testing on a shaped line. The shaper hands back glyphs in logical order with
// their x and the byte offset of their cluster, and says nothing about direction. Lines whose x
// never falls are plain left to right and take a short path that allocates nothing; any other
// line is read as clusters in visual order, whose direction is worked out from which neighbours
// they continue in the text.

#include "gui/text/text_geometry.h"

#include "gui/text/text_system.h"
#include "platform/utf.h"

#include <utf8proc.h>

#include <algorithm>
#include <compare>

namespace vumo::gui {
namespace {

// Floats in the total order a sort would use, so that odd values cannot break the sort.
bool less(float a, float b) { return std::is_lt(std::strong_order(a, b)); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool is_boundary(std::string_view text, size_t byte)
{
    return byte <= text.size() && (byte == text.size() || !is_continuation(static_cast<unsigned char>(text[byte])));
}

// Characters in [from, to): none when either end is not a character boundary.
size_t count_characters(std::string_view text, size_t from, size_t to)
{
    if (from > to || !is_boundary(text, from) || !is_boundary(text, to))
        return 0;
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
        count += is_continuation(static_cast<unsigned char>(text[i])) ? 0 : 1;
    return count;
}

bool is_alphabetic(char32_t c)
{
    // Vowel points and other combining letters of these scripts count as alphabetic.
    return is_letter(c) || is_combining_mark(c)
        || utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_NL;
}

// Whether the character at `byte` is a letter of a right-to-left script.
bool starts_right_to_left(std::string_view text, size_t byte)
{
    if (byte >= text.size() || !is_boundary(text, byte))
        return false;
    size_t i = byte;
    auto const decoded = decode_utf8(text, i, Surrogates::Reject);
    if (!decoded)
        return false;
    char32_t const c = *decoded;
    if (c <= 0xA9 || !is_alphabetic(c))
        return false;
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
        || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

template<class F> void for_each_glyph(ShapedLine const& line, F&& f)
{
    for (auto const& run : line.runs)
        for (auto const& glyph : run.glyphs)
            f(glyph);
}

} // namespace

std::vector<VisualCluster> visual_clusters(ShapedLine const& line)
{
    struct Pair {
        float x;
        uint32_t offset;
    };
    std::vector<Pair> pairs;
    for_each_glyph(line, [&](ShapedGlyph const& g) { pairs.push_back({ g.x, g.byte }); });
    std::stable_sort(pairs.begin(), pairs.end(), [](Pair const& a, Pair const& b) { return less(a.x, b.x); });

    std::vector<uint32_t> boundaries;
    boundaries.reserve(pairs.size());
    for (auto const& p : pairs)
        boundaries.push_back(p.offset);
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    // Glyphs of one cluster side by side: the first stands for the cluster.
    pairs.erase(
        std::unique(pairs.begin(), pairs.end(), [](Pair const& a, Pair const& b) { return a.offset == b.offset; }),
        pairs.end());

    std::string_view const text = line.text.view();
    auto const length = static_cast<uint32_t>(text.size());
    std::vector<VisualCluster> clusters;
    clusters.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        VisualCluster c;
        c.start = pairs[i].offset;
        auto const next = std::upper_bound(boundaries.begin(), boundaries.end(), c.start);
        c.end = std::max(next == boundaries.end() ? length : *next, c.start);
        c.left = pairs[i].x;
        float const after = i + 1 < pairs.size() ? pairs[i + 1].x : line.width;
        c.right = less(c.left, after) ? after : c.left;
        clusters.push_back(c);
    }

    // Direction: a cluster that continues the text of its left neighbour, or is continued by its
    // right one, runs left to right; one that its right neighbour leads into, or that leads into
    // its left neighbour, runs right to left. Where the evidence conflicts or is missing, the
    // cluster's first character decides.
    auto const by_character = [&](VisualCluster const& c) { return starts_right_to_left(text, c.start); };
    for (size_t i = 0; i < clusters.size(); ++i) {
        VisualCluster& c = clusters[i];
        VisualCluster const* p = i > 0 ? &clusters[i - 1] : nullptr;
        VisualCluster const* n = i + 1 < clusters.size() ? &clusters[i + 1] : nullptr;
        if (!p && !n) {
            c.rtl = by_character(c);
        } else if (!p) {
            bool const forward = n->start == c.end;
            bool const backward = n->end == c.start;
            c.rtl = forward == backward ? by_character(c) : backward;
        } else if (!n) {
            if (c.end == p->start && p->end != c.start)
                c.rtl = true;
            else if (p->end == c.start)
                c.rtl = false;
            else
                c.rtl = by_character(c);
        } else {
            bool const ltr_evidence = p->end == c.start || c.end == n->start;
            bool const left_rtl = c.end == p->start;
            bool const right_rtl = n->end == c.start;
            if (left_rtl)
                c.rtl = ltr_evidence ? by_character(c) : true;
            else if (ltr_evidence)
                c.rtl = right_rtl ? by_character(c) : false;
            else if (right_rtl)
                c.rtl = true;
            else
                c.rtl = by_character(c);
        }
    }
    return clusters;
}

bool ShapedLine::is_simple() const
{
    bool first = true;
    uint32_t offset = 0;
    float x = 0;
    bool simple = true;
    for_each_glyph(*this, [&](ShapedGlyph const& g) {
        if (!first && (g.byte < offset || less(g.x, x)))
            simple = false;
        first = false;
        offset = g.byte;
        x = g.x;
    });
    return simple;
}

std::vector<std::pair<float, float>> ShapedLine::selection_spans(size_t start, size_t end) const
{
    std::vector<std::pair<float, float>> spans;
    if (start >= end)
        return spans;
    std::vector<ShapedGlyph const*> glyphs;
    for_each_glyph(*this, [&](ShapedGlyph const& g) { glyphs.push_back(&g); });
    // Visual order: line order already on a line whose x never falls.
    bool rising = true;
    for (size_t i = 1; i < glyphs.size(); ++i)
        rising = rising && !less(glyphs[i]->x, glyphs[i - 1]->x);
    if (!rising)
        std::stable_sort(glyphs.begin(), glyphs.end(), [](auto* a, auto* b) { return less(a->x, b->x); });

    bool open = false;
    float left = 0;
    for (auto const* g : glyphs) {
        bool const selected = g->byte >= start && g->byte < end;
        if (selected && !open) {
            open = true;
            left = g->x;
        } else if (!selected && open) {
            spans.emplace_back(left, g->x);
            open = false;
        }
    }
    if (open)
        spans.emplace_back(left, width);
    return spans;
}

float ShapedLine::x_for_index(size_t byte, bool trailing) const
{
    if (is_simple()) {
        float result = width;
        bool found = false;
        for_each_glyph(*this, [&](ShapedGlyph const& g) {
            if (!found && g.byte >= byte) {
                result = g.x;
                found = true;
            }
        });
        return result;
    }

    auto const clusters = visual_clusters(*this);
    if (clusters.empty())
        return 0;
    VisualCluster const* chosen = nullptr;
    if (!trailing) {
        for (auto const& c : clusters)
            if (c.start < byte && (!chosen || c.start >= chosen->start))
                chosen = &c;
    }
    if (!chosen) {
        for (auto const& c : clusters)
            if (c.start <= byte && (!chosen || c.start >= chosen->start))
                chosen = &c;
    }
    if (!chosen) {
        for (auto const& c : clusters)
            if (!chosen || c.start < chosen->start)
                chosen = &c;
    }

    float t = 0;
    if (byte <= chosen->start) {
        t = 0;
    } else if (byte >= chosen->end) {
        t = 1;
    } else {
        std::string_view const view = text.view();
        size_t const part = count_characters(view, chosen->start, byte);
        size_t const whole = std::max<size_t>(1, count_characters(view, chosen->start, chosen->end));
        t = static_cast<float>(part) / static_cast<float>(whole);
    }
    float const span = chosen->right - chosen->left;
    return chosen->rtl ? chosen->right - span * t : chosen->left + span * t;
}

TextHit ShapedLine::index_for_x(float x) const
{
    if (is_simple()) {
        float previous_x = 0;
        uint32_t previous_offset = 0;
        std::optional<size_t> result;
        // The start of the last cluster, for a hit past the last glyph.
        float last_start = 0;
        uint32_t last_offset = 0;
        bool any = false;
        for_each_glyph(*this, [&](ShapedGlyph const& g) {
            if (!any || g.byte != last_offset) {
                last_start = g.x;
                last_offset = g.byte;
            }
            any = true;
            if (result)
                return;
            if (!less(g.x, x)) {
                result = (g.x - x) < (x - previous_x) ? g.byte : previous_offset;
                return;
            }
            previous_x = g.x;
            previous_offset = g.byte;
        });
        if (result)
            return { *result, false };
        if (!any)
            return { 0, false };
        // Past the start of the last cluster: its start or the end of the line, whichever is nearer.
        // Sending every hit right of the last glyph's x to the end would put the caret after the
        // last character for a click on its left half.
        float const middle = last_start + (width - last_start) / 2;
        return { less(x, middle) ? last_offset : text.size(), false };
    }

    auto const clusters = visual_clusters(*this);
    if (clusters.empty())
        return { 0, false };
    VisualCluster const* hit = &clusters.back();
    for (auto const& c : clusters)
        if (less(x, c.right)) {
            hit = &c;
            break;
        }
    float const middle = hit->left + (hit->right - hit->left) * 0.5f;
    if (!less(x, middle) != hit->rtl)
        return { hit->end, false };
    return { hit->start, true };
}

} // namespace vumo::gui
