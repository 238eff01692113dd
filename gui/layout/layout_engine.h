#pragma once

// The layout engine: a tree of boxes built afresh for each frame, laid out by our subset of the
// flexible box model (see layout_style.h) and snapped to device pixels.
//
// Nodes are added children first; `compute` lays out the tree under one root. Leaves may carry
// a measure function that gives their content size (text, lists). A measure function may add and
// compute a tree of its own while it runs (a list measures one of its rows that way): nodes live
// in a deque, so adding nodes never moves those being laid out.
//
// UI thread only.

#include "gui/layout/geometry.h"
#include "gui/layout/layout_style.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vumo::gui {

struct LayoutId {
    uint32_t value = 0;

    friend bool operator==(LayoutId, LayoutId) = default;
};

// How much room a box has on one axis: a definite length, or as little or as much as its content
// wants (the width of its longest word, or of its whole text on one line).
struct AvailableSpace {
    enum class Kind : unsigned char {
        Definite,
        MinContent,
        MaxContent,
    };

    Kind kind = Kind::MaxContent;
    float value = 0;

    static AvailableSpace definite(float value) { return { Kind::Definite, value }; }
    static AvailableSpace min_content() { return { Kind::MinContent, 0 }; }
    static AvailableSpace max_content() { return { Kind::MaxContent, 0 }; }
    bool is_definite() const { return kind == Kind::Definite; }

    friend bool operator==(AvailableSpace, AvailableSpace) = default;
};

struct AvailableSize {
    AvailableSpace width;
    AvailableSpace height;
};

struct KnownSize {
    std::optional<float> width;
    std::optional<float> height;
};

// The content size of a leaf (without its padding and borders), given what is already fixed of
// its content box and the room it has.
using MeasureFunction = std::move_only_function<Size(KnownSize, AvailableSize)>;

class LayoutEngine {
public:
    LayoutEngine() = default;
    LayoutEngine(LayoutEngine const&) = delete;
    LayoutEngine& operator=(LayoutEngine const&) = delete;

    // Forgets every node (ids handed out before become invalid) and releases measure functions.
    void clear();

    LayoutId add_node(LayoutStyle const& style, std::span<LayoutId const> children = {});
    LayoutId add_measured_node(LayoutStyle const& style, MeasureFunction measure);

    // Lays out the tree under `root` as a block child of a box of the given size: an automatic
    // width fills a definite width, an automatic height takes the content's. The root's margin
    // box is placed at `origin`; results are snapped to the device pixels of `scale_factor`.
    void compute(LayoutId root, AvailableSize space, Point origin, float scale_factor);
    void compute(LayoutId root, Size viewport, Point origin, float scale_factor)
    {
        compute(root, { AvailableSpace::definite(viewport.width), AvailableSpace::definite(viewport.height) }, origin,
            scale_factor);
    }

    // The border box after `compute`, snapped: left and top edges are rounded to device pixels
    // as placed, so that neighbours stay flush.
    Bounds bounds(LayoutId id) const { return node(id).snapped; }
    // How far the content reaches from the border box's origin (at least the box's own size),
    // before snapping: scroll containers scroll over it.
    Size content_size(LayoutId id) const { return node(id).content_size; }
    LayoutStyle const& style(LayoutId id) const { return node(id).style; }
    size_t node_count() const { return m_count; }

private:
    struct Query {
        KnownSize known;
        KnownSize parent; // the containing box's content size, for percentages
        AvailableSize available;
    };
    struct CacheEntry {
        Query query;
        Size size;
        bool used = false;
    };
    struct Node {
        LayoutStyle style;
        std::vector<LayoutId> children;
        MeasureFunction measure;
        // Results, relative to the parent's border box, before snapping.
        Point location;
        Size size;
        Size content_size;
        Bounds snapped;
        CacheEntry cache[4];
        uint8_t cache_next = 0;
    };
    enum class Pass : unsigned char {
        Measure, // the size only; children keep whatever they had
        Layout, // size and place every descendant
    };
    class FlexLayout;
    friend class FlexLayout;

    Node& node(LayoutId id) { return m_nodes[id.value]; }
    Node const& node(LayoutId id) const { return m_nodes[id.value]; }
    Node& new_node(LayoutStyle const& style);

    Size compute_node(LayoutId id, Query const& query, Pass pass);
    Size compute_leaf(Node& n, Query const& query, Pass pass);
    void hide_subtree(LayoutId id);
    void snap_subtree(LayoutId id, Point parent_origin, float scale_factor);

    std::deque<Node> m_nodes; // kept across clear() so their vectors keep their capacity
    size_t m_count = 0;
};

} // namespace vumo::gui
