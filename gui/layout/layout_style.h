#pragma once

// What the layout engine reads of an element's style: a subset of the flexible box model, with
// box sizing by the border box (sizes include padding and borders).

#include "gui/layout/geometry.h"
#include "gui/layout/length.h"

#include <optional>

namespace vumo::gui {

enum class Display : unsigned char {
    Block, // children stacked top to bottom, each as wide as the box
    Flex,
    None, // takes no space, and neither do its children
};

enum class FlexDirection : unsigned char {
    Row,
    Column,
};

enum class FlexWrap : unsigned char {
    NoWrap,
    Wrap,
};

enum class AlignItems : unsigned char {
    Start,
    Center,
    End,
    Stretch,
};

enum class JustifyContent : unsigned char {
    Start,
    Center,
    End,
    SpaceBetween,
};

enum class Position : unsigned char {
    Relative, // in the flow, moved by its insets after layout
    Absolute, // out of the flow, placed by its insets inside the parent's padding box
};

enum class Overflow : unsigned char {
    Visible,
    Hidden, // clips its content
    Scroll, // clips its content and scrolls it
};

struct LayoutStyle {
    Display display = Display::Block;
    FlexDirection direction = FlexDirection::Row;
    FlexWrap wrap = FlexWrap::NoWrap;
    AlignItems align_items = AlignItems::Stretch;
    JustifyContent justify_content = JustifyContent::Start;
    Position position = Position::Relative;
    Axes<Overflow> overflow { Overflow::Visible, Overflow::Visible };

    Length width = automatic();
    Length height = automatic();
    Length min_width = automatic();
    Length min_height = automatic();
    Length max_width = automatic();
    Length max_height = automatic();
    // Width divided by height, applied when only one of the two is known.
    std::optional<float> aspect_ratio;

    // Percentages of paddings and margins refer to the containing box's width on both axes;
    // an automatic margin counts as zero. Margins may be negative.
    Edges<Length> padding { px(0), px(0), px(0), px(0) };
    Edges<Length> margin { px(0), px(0), px(0), px(0) };
    Edges<float> border_widths;
    // Automatic insets are unset; for a relative box the left (else right) and top (else
    // bottom) insets move it.
    Edges<Length> inset;
    // Space between columns (x) and between rows (y).
    Axes<Length> gap { px(0), px(0) };

    float flex_grow = 0;
    float flex_shrink = 1;
    Length flex_basis = automatic();
};

} // namespace vumo::gui
