#include "gui/layout/layout_engine.h"

#include "platform/panic.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vumo::gui {
namespace {

using Opt = std::optional<float>;

float const g_infinity = std::numeric_limits<float>::infinity();

// The minimum wins over the maximum, as in the box model.
float clamp_size(float value, Opt min, Opt max)
{
    if (max && value > *max)
        value = *max;
    if (min && value < *min)
        value = *min;
    return value;
}

Axis other(Axis axis) { return axis == Axis::X ? Axis::Y : Axis::X; }

float start_of(Edges<float> const& e, Axis axis) { return axis == Axis::X ? e.left : e.top; }
float end_of(Edges<float> const& e, Axis axis) { return axis == Axis::X ? e.right : e.bottom; }
float sum_of(Edges<float> const& e, Axis axis) { return start_of(e, axis) + end_of(e, axis); }

Length const& size_on(LayoutStyle const& s, Axis axis) { return axis == Axis::X ? s.width : s.height; }
Length const& min_on(LayoutStyle const& s, Axis axis) { return axis == Axis::X ? s.min_width : s.min_height; }
Length const& max_on(LayoutStyle const& s, Axis axis) { return axis == Axis::X ? s.max_width : s.max_height; }

Opt& on(KnownSize& k, Axis axis) { return axis == Axis::X ? k.width : k.height; }
Opt on(KnownSize const& k, Axis axis) { return axis == Axis::X ? k.width : k.height; }
AvailableSpace& on(AvailableSize& a, Axis axis) { return axis == Axis::X ? a.width : a.height; }
AvailableSpace on(AvailableSize const& a, Axis axis) { return axis == Axis::X ? a.width : a.height; }

Size make_size(Axis main, float main_value, float cross_value)
{
    return main == Axis::X ? Size { main_value, cross_value } : Size { cross_value, main_value };
}
Point make_point(Axis main, float main_value, float cross_value)
{
    return main == Axis::X ? Point { main_value, cross_value } : Point { cross_value, main_value };
}

AvailableSpace reduced(AvailableSpace space, float by)
{
    if (space.is_definite())
        return AvailableSpace::definite(std::max(0.0f, space.value - by));
    return space;
}

bool same(Opt a, Opt b) { return a.has_value() == b.has_value() && (!a || *a == *b); }
bool same(KnownSize const& a, KnownSize const& b) { return same(a.width, b.width) && same(a.height, b.height); }

struct BoxModel {
    Edges<float> padding;
    Edges<float> border;
    Edges<float> margin;

    float inset_sum(Axis axis) const { return sum_of(padding, axis) + sum_of(border, axis); }
    float inset_start(Axis axis) const { return start_of(padding, axis) + start_of(border, axis); }
};

// Percentages of paddings and margins refer to the containing box's width on both axes.
BoxModel box_model(LayoutStyle const& s, Opt containing_width)
{
    auto resolve = [&](Edges<Length> const& e, bool non_negative) {
        Edges<float> out { e.top.resolve_or_zero(containing_width), e.right.resolve_or_zero(containing_width),
            e.bottom.resolve_or_zero(containing_width), e.left.resolve_or_zero(containing_width) };
        if (non_negative) {
            out.top = std::max(out.top, 0.0f);
            out.right = std::max(out.right, 0.0f);
            out.bottom = std::max(out.bottom, 0.0f);
            out.left = std::max(out.left, 0.0f);
        }
        return out;
    };
    Edges<float> border = s.border_widths;
    border.top = std::max(border.top, 0.0f);
    border.right = std::max(border.right, 0.0f);
    border.bottom = std::max(border.bottom, 0.0f);
    border.left = std::max(border.left, 0.0f);
    return { resolve(s.padding, true), border, resolve(s.margin, false) };
}

// How far a relatively positioned box moves: by its left (else minus its right) inset, and by
// its top (else minus its bottom) inset.
Point relative_offset(LayoutStyle const& s, KnownSize const& containing)
{
    if (s.position != Position::Relative)
        return {};
    Point offset;
    if (auto left = s.inset.left.resolve(containing.width))
        offset.x = *left;
    else if (auto right = s.inset.right.resolve(containing.width))
        offset.x = -*right;
    if (auto top = s.inset.top.resolve(containing.height))
        offset.y = *top;
    else if (auto bottom = s.inset.bottom.resolve(containing.height))
        offset.y = -*bottom;
    return offset;
}

} // namespace

void LayoutEngine::clear()
{
    for (size_t i = 0; i < m_count; ++i) {
        m_nodes[i].measure = nullptr;
        m_nodes[i].children.clear();
    }
    m_count = 0;
}

LayoutEngine::Node& LayoutEngine::new_node(LayoutStyle const& style)
{
    if (m_count == m_nodes.size())
        m_nodes.emplace_back();
    Node& n = m_nodes[m_count++];
    n.style = style;
    n.children.clear();
    n.measure = nullptr;
    n.location = {};
    n.size = {};
    n.content_size = {};
    n.snapped = {};
    for (auto& entry : n.cache)
        entry.used = false;
    n.cache_next = 0;
    return n;
}

LayoutId LayoutEngine::add_node(LayoutStyle const& style, std::span<LayoutId const> children)
{
    Node& n = new_node(style);
    n.children.assign(children.begin(), children.end());
    return { static_cast<uint32_t>(m_count - 1) };
}

LayoutId LayoutEngine::add_measured_node(LayoutStyle const& style, MeasureFunction measure)
{
    Node& n = new_node(style);
    n.measure = std::move(measure);
    return { static_cast<uint32_t>(m_count - 1) };
}

// One run of the flexible box algorithm over a container's children, for a measure or for the
// final layout. The steps follow the box model's order: base sizes, lines, flexible lengths,
// cross sizes, then (for the layout) alignment and the placing of absolute children.
class LayoutEngine::FlexLayout {
public:
    FlexLayout(LayoutEngine& engine, LayoutId id, Query const& query, Pass pass)
        : m_engine(engine)
        , m_node(engine.node(id))
        , m_style(m_node.style)
        , m_query(query)
        , m_pass(pass)
    {
    }

    Size run();

private:
    struct Item {
        LayoutId id;
        Node* node;
        BoxModel box;
        float inset_main = 0; // padding and borders on the main axis
        float inset_cross = 0;
        float margin_main = 0;
        float margin_cross = 0;
        Opt style_main;
        Opt style_cross;
        Opt min_main;
        Opt max_main;
        Opt min_cross;
        Opt max_cross;
        float grow = 0;
        float shrink = 0;
        bool stretch = false;
        bool min_known = false;
        float min_used = 0;
        float basis = 0;
        bool basis_from_content = false;
        float hypothetical = 0;
        float target = 0;
        bool frozen = false;
        float violation = 0;
        float cross = 0;
        float main_position = 0;
        float cross_position = 0;
    };
    struct Line {
        size_t begin = 0;
        size_t end = 0;
        float cross = 0;
        float cross_position = 0;
    };

    void collect_items();
    Opt stretched_cross(Item const& item) const;
    AvailableSpace item_available_cross(Item const& item) const;
    float measure_main(Item const& item, AvailableSpace main_space);
    float item_min(Item& item);
    void break_lines();
    float container_main_size();
    void resolve_flexible_lengths(Line const& line, float inner_main);
    void determine_cross_sizes();
    void place_items(float inner_main);
    void place_absolute_children(Size own_size);
    void record_content_size(Size own_size);

    LayoutEngine& m_engine;
    Node& m_node;
    LayoutStyle const& m_style;
    Query const& m_query;
    Pass m_pass;

    bool m_block = false;
    bool m_wrap = false;
    Axis m_main = Axis::X;
    Axis m_cross = Axis::Y;
    AlignItems m_align = AlignItems::Stretch;
    JustifyContent m_justify = JustifyContent::Start;
    BoxModel m_box;
    Opt m_min_main, m_max_main, m_min_cross, m_max_cross; // of the content box
    Opt m_inner_main;
    Opt m_inner_cross;
    AvailableSpace m_space_main;
    AvailableSpace m_space_cross;
    float m_gap_main = 0;
    float m_gap_cross = 0;
    KnownSize m_children_basis; // the content box, for the children's percentages
    float m_inner_cross_used = 0;

    std::vector<Item> m_items;
    std::vector<LayoutId> m_absolute;
    std::vector<Line> m_lines;
};

Size LayoutEngine::FlexLayout::run()
{
    m_block = m_style.display == Display::Block;
    m_main = m_block || m_style.direction == FlexDirection::Column ? Axis::Y : Axis::X;
    m_cross = other(m_main);
    m_wrap = !m_block && m_style.wrap == FlexWrap::Wrap;
    m_align = m_block ? AlignItems::Stretch : m_style.align_items;
    m_justify = m_block ? JustifyContent::Start : m_style.justify_content;
    m_box = box_model(m_style, m_query.parent.width);

    // The border box on each axis, when known from the parent or from the style.
    Opt const parent_main = on(m_query.parent, m_main);
    Opt const parent_cross = on(m_query.parent, m_cross);
    Opt const min_main = min_on(m_style, m_main).resolve(parent_main);
    Opt const max_main = max_on(m_style, m_main).resolve(parent_main);
    Opt const min_cross = min_on(m_style, m_cross).resolve(parent_cross);
    Opt const max_cross = max_on(m_style, m_cross).resolve(parent_cross);
    Opt outer_main = on(m_query.known, m_main);
    Opt outer_cross = on(m_query.known, m_cross);
    if (!outer_main)
        if (auto size = size_on(m_style, m_main).resolve(parent_main))
            outer_main = clamp_size(*size, min_main, max_main);
    if (!outer_cross)
        if (auto size = size_on(m_style, m_cross).resolve(parent_cross))
            outer_cross = clamp_size(*size, min_cross, max_cross);
    if (m_style.aspect_ratio && *m_style.aspect_ratio > 0) {
        // The ratio is width over height.
        float const to_cross = m_main == Axis::X ? 1 / *m_style.aspect_ratio : *m_style.aspect_ratio;
        if (outer_main && !outer_cross)
            outer_cross = clamp_size(*outer_main * to_cross, min_cross, max_cross);
        else if (outer_cross && !outer_main)
            outer_main = clamp_size(*outer_cross / to_cross, min_main, max_main);
    }
    float const inset_main = m_box.inset_sum(m_main);
    float const inset_cross = m_box.inset_sum(m_cross);
    if (outer_main)
        outer_main = std::max(*outer_main, inset_main);
    if (outer_cross)
        outer_cross = std::max(*outer_cross, inset_cross);
    if (m_pass == Pass::Measure && outer_main && outer_cross)
        return make_size(m_main, *outer_main, *outer_cross);

    auto inner = [](Opt outer, float inset) { return outer ? Opt(std::max(0.0f, *outer - inset)) : std::nullopt; };
    m_inner_main = inner(outer_main, inset_main);
    m_inner_cross = inner(outer_cross, inset_cross);
    m_min_main = inner(min_main, inset_main);
    m_max_main = inner(max_main, inset_main);
    m_min_cross = inner(min_cross, inset_cross);
    m_max_cross = inner(max_cross, inset_cross);
    m_space_main
        = m_inner_main ? AvailableSpace::definite(*m_inner_main) : reduced(on(m_query.available, m_main), inset_main);
    if (m_space_main.is_definite() && m_max_main)
        m_space_main.value = std::min(m_space_main.value, *m_max_main);
    m_space_cross = m_inner_cross ? AvailableSpace::definite(*m_inner_cross)
                                  : reduced(on(m_query.available, m_cross), inset_cross);
    if (!m_block) {
        Length const& main_gap = m_main == Axis::X ? m_style.gap.x : m_style.gap.y;
        Length const& cross_gap = m_main == Axis::X ? m_style.gap.y : m_style.gap.x;
        m_gap_main = std::max(0.0f, main_gap.resolve_or_zero(m_inner_main));
        m_gap_cross = std::max(0.0f, cross_gap.resolve_or_zero(m_inner_cross));
    }
    on(m_children_basis, m_main) = m_inner_main;
    on(m_children_basis, m_cross) = m_inner_cross;

    collect_items();
    break_lines();
    float const inner_main = container_main_size();
    if (m_block) {
        for (auto& item : m_items)
            item.target = item.hypothetical;
    } else {
        for (auto const& line : m_lines)
            resolve_flexible_lengths(line, inner_main);
    }
    determine_cross_sizes();

    float const used_main = outer_main ? *outer_main : inner_main + inset_main;
    float const used_cross = outer_cross ? *outer_cross : m_inner_cross_used + inset_cross;
    Size const own_size = make_size(m_main, used_main, used_cross);
    if (m_pass == Pass::Layout) {
        // The children's percentages now refer to the final content box.
        on(m_children_basis, m_main) = std::max(0.0f, used_main - inset_main);
        on(m_children_basis, m_cross) = std::max(0.0f, used_cross - inset_cross);
        place_items(std::max(0.0f, used_main - inset_main));
        place_absolute_children(own_size);
        record_content_size(own_size);
    }
    return own_size;
}

void LayoutEngine::FlexLayout::collect_items()
{
    Opt const inner_width = m_main == Axis::X ? m_inner_main : m_inner_cross;
    for (LayoutId child : m_node.children) {
        Node& c = m_engine.node(child);
        LayoutStyle const& cs = c.style;
        if (cs.display == Display::None) {
            if (m_pass == Pass::Layout)
                m_engine.hide_subtree(child);
            continue;
        }
        if (cs.position == Position::Absolute) {
            m_absolute.push_back(child);
            continue;
        }
        Item item;
        item.id = child;
        item.node = &c;
        item.box = box_model(cs, inner_width);
        item.inset_main = item.box.inset_sum(m_main);
        item.inset_cross = item.box.inset_sum(m_cross);
        item.margin_main = sum_of(item.box.margin, m_main);
        item.margin_cross = sum_of(item.box.margin, m_cross);
        item.style_main = size_on(cs, m_main).resolve(m_inner_main);
        item.style_cross = size_on(cs, m_cross).resolve(m_inner_cross);
        item.min_main = min_on(cs, m_main).resolve(m_inner_main);
        item.max_main = max_on(cs, m_main).resolve(m_inner_main);
        item.min_cross = min_on(cs, m_cross).resolve(m_inner_cross);
        item.max_cross = max_on(cs, m_cross).resolve(m_inner_cross);
        if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
            float const to_cross = m_main == Axis::X ? 1 / *cs.aspect_ratio : *cs.aspect_ratio;
            if (item.style_main && !item.style_cross)
                item.style_cross = *item.style_main * to_cross;
            else if (item.style_cross && !item.style_main)
                item.style_main = *item.style_cross / to_cross;
        }
        item.grow = m_block ? 0 : std::max(0.0f, cs.flex_grow);
        item.shrink = m_block ? 0 : std::max(0.0f, cs.flex_shrink);
        item.stretch = m_align == AlignItems::Stretch && size_on(cs, m_cross).is_auto() && !item.style_cross;

        // The flex base size: the basis, else the main size, else the content's size.
        Opt basis = m_block ? std::nullopt : cs.flex_basis.resolve(m_inner_main);
        if (!basis)
            basis = item.style_main;
        if (basis) {
            item.basis = *basis;
        } else {
            auto const kind = m_space_main.kind == AvailableSpace::Kind::MinContent ? AvailableSpace::min_content()
                                                                                    : AvailableSpace::max_content();
            item.basis = measure_main(item, kind);
            item.basis_from_content = true;
        }
        item.basis = std::max(item.basis, item.inset_main);
        m_items.push_back(item);
    }
    for (auto& item : m_items) {
        // A content-based basis is never below the content's minimum, so the minimum is
        // only needed when the maximum cuts below the basis.
        bool const needs_min = !item.basis_from_content || (item.max_main && item.basis > *item.max_main);
        float const min = needs_min ? item_min(item) : item.inset_main;
        item.hypothetical = std::max(clamp_size(item.basis, min, item.max_main), item.inset_main);
    }
}

// A single-line container of known cross size gives its stretched items that size at once.
Opt LayoutEngine::FlexLayout::stretched_cross(Item const& item) const
{
    if (item.style_cross)
        return clamp_size(*item.style_cross, item.min_cross, item.max_cross);
    if (item.stretch && m_inner_cross && !m_wrap)
        return clamp_size(std::max(0.0f, *m_inner_cross - item.margin_cross), item.min_cross, item.max_cross);
    return std::nullopt;
}

AvailableSpace LayoutEngine::FlexLayout::item_available_cross(Item const& item) const
{
    if (m_inner_cross)
        return AvailableSpace::definite(std::max(0.0f, *m_inner_cross - item.margin_cross));
    return reduced(m_space_cross, item.margin_cross);
}

float LayoutEngine::FlexLayout::measure_main(Item const& item, AvailableSpace main_space)
{
    Query query;
    on(query.known, m_cross) = stretched_cross(item);
    query.parent = m_children_basis;
    on(query.available, m_main) = main_space;
    on(query.available, m_cross) = item_available_cross(item);
    return along(m_engine.compute_node(item.id, query, Pass::Measure), m_main);
}

// The used minimum main size. An automatic minimum is the content's minimum (capped by a
// definite size), except for boxes that clip or scroll their content, whose minimum is zero:
// that is what lets a truncating label shrink.
float LayoutEngine::FlexLayout::item_min(Item& item)
{
    if (item.min_known)
        return item.min_used;
    LayoutStyle const& cs = item.node->style;
    Overflow const overflow = m_main == Axis::X ? cs.overflow.x : cs.overflow.y;
    float min = 0;
    if (item.min_main) {
        min = *item.min_main;
    } else if (!m_block && overflow == Overflow::Visible) {
        min = measure_main(item, AvailableSpace::min_content());
        if (item.style_main)
            min = std::min(min, *item.style_main);
        if (item.max_main)
            min = std::min(min, *item.max_main);
    }
    item.min_used = std::max(min, item.inset_main);
    item.min_known = true;
    return item.min_used;
}

void LayoutEngine::FlexLayout::break_lines()
{
    if (!m_wrap || m_items.empty()) {
        m_lines.push_back({ 0, m_items.size() });
        return;
    }
    float limit = g_infinity;
    if (m_space_main.is_definite())
        limit = m_space_main.value;
    else if (m_space_main.kind == AvailableSpace::Kind::MinContent)
        limit = 0;
    Line line;
    float used = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        float const outer = m_items[i].hypothetical + m_items[i].margin_main;
        if (i > line.begin && used + m_gap_main + outer > limit + 0.001f) {
            line.end = i;
            m_lines.push_back(line);
            line = { i, i };
            used = 0;
        }
        used += (i > line.begin ? m_gap_main : 0) + outer;
    }
    line.end = m_items.size();
    m_lines.push_back(line);
}

// The content box's main size. When the parent did not fix it, it is the longest line; when
// that does not fit the room, the box takes the room, though never less than its items can
// shrink to.
float LayoutEngine::FlexLayout::container_main_size()
{
    if (m_inner_main)
        return *m_inner_main;
    auto longest = [&](auto&& size_of) {
        float longest = 0;
        for (auto const& line : m_lines) {
            float sum = 0;
            for (size_t i = line.begin; i < line.end; ++i)
                sum += size_of(m_items[i]) + m_items[i].margin_main + (i > line.begin ? m_gap_main : 0);
            longest = std::max(longest, sum);
        }
        return longest;
    };
    float size = longest([](Item const& item) { return item.hypothetical; });
    if (m_space_main.is_definite() && size > m_space_main.value && !m_block) {
        float const minimum = longest([&](Item& item) { return item_min(item); });
        size = std::max(minimum, m_space_main.value);
    }
    return std::max(0.0f, clamp_size(size, m_min_main, m_max_main));
}

// Shares the line's free space out by grow factors, or takes the overflow back by shrink factors
// weighted by base size, freezing items at their limits until every item is settled.
void LayoutEngine::FlexLayout::resolve_flexible_lengths(Line const& line, float inner_main)
{
    float const gaps = line.end > line.begin ? m_gap_main * static_cast<float>(line.end - line.begin - 1) : 0;
    float hypothetical_sum = gaps;
    for (size_t i = line.begin; i < line.end; ++i)
        hypothetical_sum += m_items[i].hypothetical + m_items[i].margin_main;
    bool const growing = hypothetical_sum < inner_main;

    for (size_t i = line.begin; i < line.end; ++i) {
        Item& item = m_items[i];
        float const factor = growing ? item.grow : item.shrink;
        item.frozen = factor == 0 || (growing && item.basis > item.hypothetical)
            || (!growing && item.basis < item.hypothetical);
        item.target = item.hypothetical;
        if (!item.frozen && !growing)
            item_min(item);
    }
    auto free_space = [&] {
        float used = gaps;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item const& item = m_items[i];
            used += (item.frozen ? item.target : item.basis) + item.margin_main;
        }
        return inner_main - used;
    };
    float const initial_free = free_space();

    for (;;) {
        float factor_sum = 0;
        float scaled_shrink_sum = 0;
        bool any = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item const& item = m_items[i];
            if (item.frozen)
                continue;
            any = true;
            factor_sum += growing ? item.grow : item.shrink;
            scaled_shrink_sum += item.shrink * std::max(0.0f, item.basis - item.inset_main);
        }
        if (!any)
            break;
        float remaining = free_space();
        if (factor_sum < 1) {
            float const fraction = initial_free * factor_sum;
            if (std::abs(fraction) < std::abs(remaining))
                remaining = fraction;
        }
        float total_violation = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item& item = m_items[i];
            if (item.frozen)
                continue;
            float target = item.basis;
            if (remaining != 0) {
                if (growing && factor_sum > 0)
                    target = item.basis + remaining * item.grow / factor_sum;
                else if (!growing && scaled_shrink_sum > 0)
                    target = item.basis
                        + remaining * item.shrink * std::max(0.0f, item.basis - item.inset_main) / scaled_shrink_sum;
            }
            float const min = growing ? item.inset_main : item.min_used;
            float const clamped = std::max(clamp_size(target, min, item.max_main), item.inset_main);
            total_violation += clamped - target;
            item.target = clamped;
            item.violation = clamped - target;
        }
        for (size_t i = line.begin; i < line.end; ++i) {
            Item& item = m_items[i];
            if (item.frozen)
                continue;
            if (total_violation == 0 || (total_violation > 0 && item.violation > 0)
                || (total_violation < 0 && item.violation < 0))
                item.frozen = true;
        }
    }
}

void LayoutEngine::FlexLayout::determine_cross_sizes()
{
    for (auto& item : m_items) {
        if (auto known = stretched_cross(item)) {
            item.cross = *known;
        } else {
            Query query;
            on(query.known, m_main) = item.target;
            query.parent = m_children_basis;
            on(query.available, m_main) = AvailableSpace::definite(item.target);
            on(query.available, m_cross) = item_available_cross(item);
            float const measured = along(m_engine.compute_node(item.id, query, Pass::Measure), m_cross);
            item.cross = clamp_size(measured, item.min_cross, item.max_cross);
        }
        item.cross = std::max(item.cross, item.inset_cross);
    }

    for (auto& line : m_lines) {
        line.cross = 0;
        for (size_t i = line.begin; i < line.end; ++i)
            line.cross = std::max(line.cross, m_items[i].cross + m_items[i].margin_cross);
    }
    if (!m_wrap && m_inner_cross)
        m_lines.front().cross = *m_inner_cross;

    if (m_inner_cross) {
        m_inner_cross_used = *m_inner_cross;
    } else {
        float sum = 0;
        for (size_t i = 0; i < m_lines.size(); ++i)
            sum += m_lines[i].cross + (i > 0 ? m_gap_cross : 0);
        m_inner_cross_used = std::max(0.0f, clamp_size(sum, m_min_cross, m_max_cross));
        if (!m_wrap)
            m_lines.front().cross = m_inner_cross_used;
    }

    float position = 0;
    for (auto& line : m_lines) {
        line.cross_position = position;
        position += line.cross + m_gap_cross;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item& item = m_items[i];
            if (item.stretch)
                item.cross = std::max(
                    clamp_size(std::max(0.0f, line.cross - item.margin_cross), item.min_cross, item.max_cross),
                    item.inset_cross);
        }
    }
}

void LayoutEngine::FlexLayout::place_items(float inner_main)
{
    float const main_start = m_box.inset_start(m_main);
    float const cross_start = m_box.inset_start(m_cross);
    for (auto const& line : m_lines) {
        size_t const count = line.end - line.begin;
        float used = count > 0 ? m_gap_main * static_cast<float>(count - 1) : 0;
        for (size_t i = line.begin; i < line.end; ++i)
            used += m_items[i].target + m_items[i].margin_main;
        float const free = inner_main - used;
        float lead = 0;
        float between = 0;
        switch (m_justify) {
        case JustifyContent::Start:
            break;
        case JustifyContent::Center:
            lead = free / 2;
            break;
        case JustifyContent::End:
            lead = free;
            break;
        case JustifyContent::SpaceBetween:
            if (free > 0 && count > 1)
                between = free / static_cast<float>(count - 1);
            break;
        }
        float position = main_start + lead;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item& item = m_items[i];
            item.main_position = position + start_of(item.box.margin, m_main);
            position += item.target + item.margin_main + m_gap_main + between;

            float const slack = line.cross - item.cross - item.margin_cross;
            float offset = 0;
            if (m_align == AlignItems::Center)
                offset = slack / 2;
            else if (m_align == AlignItems::End)
                offset = slack;
            item.cross_position = cross_start + line.cross_position + offset + start_of(item.box.margin, m_cross);

            Query query;
            on(query.known, m_main) = item.target;
            on(query.known, m_cross) = item.cross;
            query.parent = m_children_basis;
            on(query.available, m_main) = AvailableSpace::definite(item.target);
            on(query.available, m_cross) = AvailableSpace::definite(item.cross);
            m_engine.compute_node(item.id, query, Pass::Layout);
            item.node->location = make_point(m_main, item.main_position, item.cross_position)
                + relative_offset(item.node->style, m_children_basis);
        }
    }
}

// Absolute children are placed in the padding box by their insets; without insets on an axis
// they sit where the container's alignment would put a lone item.
void LayoutEngine::FlexLayout::place_absolute_children(Size own_size)
{
    Edges<float> const& border = m_box.border;
    float const box_width = std::max(0.0f, own_size.width - border.left - border.right);
    float const box_height = std::max(0.0f, own_size.height - border.top - border.bottom);
    KnownSize const padding_box { box_width, box_height };
    for (LayoutId child : m_absolute) {
        Node& c = m_engine.node(child);
        LayoutStyle const& cs = c.style;
        BoxModel const box = box_model(cs, box_width);
        Opt const left = cs.inset.left.resolve(box_width);
        Opt const right = cs.inset.right.resolve(box_width);
        Opt const top = cs.inset.top.resolve(box_height);
        Opt const bottom = cs.inset.bottom.resolve(box_height);
        float const margin_x = box.margin.left + box.margin.right;
        float const margin_y = box.margin.top + box.margin.bottom;
        Opt const min_w = cs.min_width.resolve(box_width);
        Opt const max_w = cs.max_width.resolve(box_width);
        Opt const min_h = cs.min_height.resolve(box_height);
        Opt const max_h = cs.max_height.resolve(box_height);

        Opt width = cs.width.resolve(box_width);
        Opt height = cs.height.resolve(box_height);
        if (width)
            width = clamp_size(*width, min_w, max_w);
        else if (left && right)
            width = clamp_size(std::max(0.0f, box_width - *left - *right - margin_x), min_w, max_w);
        if (height)
            height = clamp_size(*height, min_h, max_h);
        else if (top && bottom)
            height = clamp_size(std::max(0.0f, box_height - *top - *bottom - margin_y), min_h, max_h);
        if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
            if (width && !height)
                height = clamp_size(*width / *cs.aspect_ratio, min_h, max_h);
            else if (height && !width)
                width = clamp_size(*height * *cs.aspect_ratio, min_w, max_w);
        }
        AvailableSize const room { AvailableSpace::definite(
                                       std::max(0.0f, box_width - left.value_or(0) - right.value_or(0) - margin_x)),
            AvailableSpace::definite(std::max(0.0f, box_height - top.value_or(0) - bottom.value_or(0) - margin_y)) };
        if (!width || !height) {
            Size const measured = m_engine.compute_node(child, { { width, height }, padding_box, room }, Pass::Measure);
            width = measured.width;
            height = measured.height;
        }
        Size const size = m_engine.compute_node(child,
            { { width, height }, padding_box, { AvailableSpace::definite(*width), AvailableSpace::definite(*height) } },
            Pass::Layout);

        // Where a lone in-flow item would go, for an axis without insets.
        auto static_position = [&](Axis axis, float outer) {
            float const room = along(Size { box_width, box_height }, axis) - sum_of(m_box.padding, axis) - outer;
            float offset = 0;
            if (axis == m_main) {
                if (m_justify == JustifyContent::Center)
                    offset = room / 2;
                else if (m_justify == JustifyContent::End)
                    offset = room;
            } else {
                if (m_align == AlignItems::Center)
                    offset = room / 2;
                else if (m_align == AlignItems::End)
                    offset = room;
            }
            return m_box.inset_start(axis) + offset;
        };
        Point location;
        if (left)
            location.x = border.left + *left + box.margin.left;
        else if (right)
            location.x = border.left + box_width - *right - size.width - box.margin.right;
        else
            location.x = static_position(Axis::X, size.width + margin_x) + box.margin.left;
        if (top)
            location.y = border.top + *top + box.margin.top;
        else if (bottom)
            location.y = border.top + box_height - *bottom - size.height - box.margin.bottom;
        else
            location.y = static_position(Axis::Y, size.height + margin_y) + box.margin.top;
        c.location = location;
    }
}

// How far the children's margin boxes reach, plus the end padding: what a scroll container
// scrolls over.
void LayoutEngine::FlexLayout::record_content_size(Size own_size)
{
    float right = 0;
    float bottom = 0;
    Opt const width = m_children_basis.width;
    auto extend = [&](Node const& c) {
        BoxModel const box = box_model(c.style, width);
        right = std::max(right, c.location.x + c.size.width + box.margin.right);
        bottom = std::max(bottom, c.location.y + c.size.height + box.margin.bottom);
    };
    for (auto const& item : m_items)
        extend(*item.node);
    for (LayoutId child : m_absolute)
        extend(m_engine.node(child));
    right += m_box.padding.right + m_box.border.right;
    bottom += m_box.padding.bottom + m_box.border.bottom;
    m_node.content_size = { std::max(own_size.width, right), std::max(own_size.height, bottom) };
}

Size LayoutEngine::compute_leaf(Node& n, Query const& query, Pass pass)
{
    LayoutStyle const& s = n.style;
    BoxModel const box = box_model(s, query.parent.width);
    float const inset_x = box.inset_sum(Axis::X);
    float const inset_y = box.inset_sum(Axis::Y);
    Opt const min_w = s.min_width.resolve(query.parent.width);
    Opt const max_w = s.max_width.resolve(query.parent.width);
    Opt const min_h = s.min_height.resolve(query.parent.height);
    Opt const max_h = s.max_height.resolve(query.parent.height);
    Opt width = query.known.width;
    Opt height = query.known.height;
    if (!width)
        if (auto w = s.width.resolve(query.parent.width))
            width = clamp_size(*w, min_w, max_w);
    if (!height)
        if (auto h = s.height.resolve(query.parent.height))
            height = clamp_size(*h, min_h, max_h);
    if (s.aspect_ratio && *s.aspect_ratio > 0) {
        if (width && !height)
            height = clamp_size(*width / *s.aspect_ratio, min_h, max_h);
        else if (height && !width)
            width = clamp_size(*height * *s.aspect_ratio, min_w, max_w);
    }
    if (!width || !height) {
        Size content;
        if (n.measure) {
            KnownSize known;
            if (width)
                known.width = std::max(0.0f, *width - inset_x);
            if (height)
                known.height = std::max(0.0f, *height - inset_y);
            content = n.measure(
                known, { reduced(query.available.width, inset_x), reduced(query.available.height, inset_y) });
        }
        if (!width)
            width = clamp_size(content.width + inset_x, min_w, max_w);
        if (!height)
            height = clamp_size(content.height + inset_y, min_h, max_h);
    }
    Size const size { std::max(*width, inset_x), std::max(*height, inset_y) };
    if (pass == Pass::Layout)
        n.content_size = size;
    return size;
}

Size LayoutEngine::compute_node(LayoutId id, Query const& query, Pass pass)
{
    Node& n = node(id);
    if (n.style.display == Display::None) {
        if (pass == Pass::Layout)
            hide_subtree(id);
        return {};
    }
    if (pass == Pass::Measure) {
        for (auto const& entry : n.cache)
            if (entry.used && same(entry.query.known, query.known) && same(entry.query.parent, query.parent)
                && entry.query.available.width == query.available.width
                && entry.query.available.height == query.available.height)
                return entry.size;
    }
    Size const size = n.children.empty() ? compute_leaf(n, query, pass) : FlexLayout(*this, id, query, pass).run();
    if (pass == Pass::Measure) {
        CacheEntry& entry = n.cache[n.cache_next];
        n.cache_next = static_cast<uint8_t>((n.cache_next + 1) % std::size(n.cache));
        entry = { query, size, true };
    } else {
        n.size = size;
    }
    return size;
}

void LayoutEngine::hide_subtree(LayoutId id)
{
    Node& n = node(id);
    n.location = {};
    n.size = {};
    n.content_size = {};
    for (LayoutId child : n.children)
        hide_subtree(child);
}

void LayoutEngine::snap_subtree(LayoutId id, Point parent_origin, float scale_factor)
{
    Node& n = node(id);
    Point const origin = parent_origin + n.location;
    Point const top_left { snap_to_device(origin.x, scale_factor), snap_to_device(origin.y, scale_factor) };
    Point const bottom_right { snap_to_device(origin.x + n.size.width, scale_factor),
        snap_to_device(origin.y + n.size.height, scale_factor) };
    n.snapped = Bounds::from_corners(top_left, bottom_right);
    for (LayoutId child : n.children)
        snap_subtree(child, origin, scale_factor);
}

void LayoutEngine::compute(LayoutId root, AvailableSize space, Point origin, float scale_factor)
{
    VUMO_VERIFY(root.value < m_count);
    VUMO_VERIFY(scale_factor > 0);
    Node& n = node(root);
    KnownSize const parent { space.width.is_definite() ? Opt(space.width.value) : std::nullopt,
        space.height.is_definite() ? Opt(space.height.value) : std::nullopt };
    BoxModel const box = box_model(n.style, parent.width);
    float const margin_x = box.margin.left + box.margin.right;
    float const margin_y = box.margin.top + box.margin.bottom;
    Query query;
    query.parent = parent;
    query.available = { reduced(space.width, margin_x), reduced(space.height, margin_y) };
    // Like a block child: an automatic width fills the room.
    if (n.style.width.is_auto() && space.width.is_definite() && !n.style.aspect_ratio)
        query.known.width = clamp_size(std::max(0.0f, space.width.value - margin_x),
            n.style.min_width.resolve(parent.width), n.style.max_width.resolve(parent.width));
    Size const size = compute_node(root, query, Pass::Measure);
    query.known = { size.width, size.height };
    query.available = { AvailableSpace::definite(size.width), AvailableSpace::definite(size.height) };
    compute_node(root, query, Pass::Layout);
    n.location = origin + Point { box.margin.left, box.margin.top };
    snap_subtree(root, {}, scale_factor);
}

} // namespace vumo::gui
