#pragma once

// An overlay placed by one of its corners at a point of the window, and moved back inside the
// window when it would reach past an edge:
//
//     deferred(anchored().corner(Corner::TopRight).position(pointer).snap_inside_window(8)
//         .child(menu)).priority(1)
//
// The anchored element takes no room where it stands. Its children are laid out on their own,
// as large as their content wants, and placed together as one box. Without a position the box's
// corner goes where the anchored element itself would stand in its parent.

#include "gui/element/element.h"
#include "gui/layout/geometry.h"

#include <optional>
#include <utility>
#include <vector>

namespace vumo::gui {

enum class Corner : unsigned char {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The box of `size` whose `corner` lies at `position`; with a margin, moved to keep that far from
// the edges of a window of `viewport` size. A box too large for the window keeps its left and
// top edges at the margin, so that its start shows.
Bounds anchor_box(Point position, Corner corner, Size size, std::optional<float> margin, Size viewport);

class Anchored final : public Element {
public:
    Anchored() = default;

    Anchored&& corner(Corner corner)
    {
        m_corner = corner;
        return std::move(*this);
    }
    // In window coordinates.
    Anchored&& position(Point position)
    {
        m_position = position;
        return std::move(*this);
    }
    // Keeps the box `margin` logical pixels inside the window's edges.
    Anchored&& snap_inside_window(float margin)
    {
        m_margin = margin;
        return std::move(*this);
    }
    template<IntoElement C> Anchored&& child(C&& c)
    {
        m_children.push_back(into_any_element(std::forward<C>(c)));
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    Corner m_corner = Corner::TopLeft;
    std::optional<Point> m_position;
    std::optional<float> m_margin;
    std::vector<AnyElement> m_children;
    LayoutId m_content;
};

inline Anchored anchored() { return Anchored(); }

} // namespace vumo::gui
