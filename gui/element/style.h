#pragma once

// Styles of elements. A Style holds a value for every property; a StyleRefinement holds only the
// properties someone set, and refining a style (or merging a refinement into another) overwrites
// just those, so that what is applied last wins: the builder's calls in order, hover over the
// base, pressed over hover, and the caller's own refinement over a component's.
//
// Text properties are inherited: a box's text refinement applies to the text of its whole
// subtree unless a deeper box sets the property again.
//
// The property lists are written once, as X-macros, so that Style, StyleRefinement and the merge
// code cannot drift apart.

#include "gui/element/color.h"
#include "gui/layout/layout_style.h"
#include "gui/scene/scene.h"
#include "gui/text/text_system.h"
#include "platform/shared_string.h"

#include <optional>
#include <vector>

namespace vumo::gui {

enum class Cursor : unsigned char {
    Arrow,
    IBeam,
    PointingHand,
    ResizeLeftRight,
    ResizeUpDown,
    ResizeColumn,
    ResizeRow,
    Move,
    NotAllowed,
    Progress,
};

enum class WhiteSpace : unsigned char {
    Normal,
    NoWrap,
};

enum class TextOverflow : unsigned char {
    Clip,
    Ellipsis, // a line too long for its box ends in "…"
};

struct BoxShadow {
    Hsla color;
    Point offset;
    float blur = 0;
    float spread = 0;
    bool inset = false;

    friend bool operator==(BoxShadow const&, BoxShadow const&) = default;
};

#define VUMO_GUI_TEXT_STYLE_FIELDS(X)                  \
    X(SharedString, font_family, SharedString())       \
    X(Length, font_size, px(14))                       \
    X(FontWeight, font_weight, FontWeight::Normal)     \
    X(bool, italic, false)                             \
    X(std::vector<FontFeature>, font_features, {})     \
    X(Hsla, color, black())                            \
    /* Percentages are of the font size. */            \
    X(Length, line_height, percent(120))               \
    X(WhiteSpace, white_space, WhiteSpace::Normal)     \
    X(TextOverflow, text_overflow, TextOverflow::Clip) \
    X(bool, underline, false)

struct TextStyleRefinement {
#define VUMO_GUI_FIELD(type, name, initial) std::optional<type> name;
    VUMO_GUI_TEXT_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD

    // The properties `other` sets replace these.
    void merge(TextStyleRefinement const& other);
    bool empty() const;
};

struct TextStyle {
#define VUMO_GUI_FIELD(type, name, initial) type name = initial;
    VUMO_GUI_TEXT_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD

    void refine(TextStyleRefinement const& refinement);

    float font_size_px(float rem_size) const { return font_size.in_pixels(rem_size).resolve_or_zero(0); }
    float line_height_px(float rem_size) const
    {
        float const size = font_size_px(rem_size);
        return line_height.in_pixels(rem_size).resolve(size).value_or(size * 1.2f);
    }
    FontSpec font() const { return { font_family, font_weight, italic, font_features }; }
    // One run of this style over `len_bytes` bytes.
    TextRun run(uint32_t len_bytes) const;
};

using OptionalGradient = std::optional<LinearGradient>;

#define VUMO_GUI_STYLE_FIELDS(X)                                   \
    X(Display, display, Display::Block)                            \
    X(FlexDirection, flex_direction, FlexDirection::Row)           \
    X(FlexWrap, flex_wrap, FlexWrap::NoWrap)                       \
    X(AlignItems, align_items, AlignItems::Stretch)                \
    X(JustifyContent, justify_content, JustifyContent::Start)      \
    X(Position, position, Position::Relative)                      \
    X(Overflow, overflow_x, Overflow::Visible)                     \
    X(Overflow, overflow_y, Overflow::Visible)                     \
    X(Length, width, automatic())                                  \
    X(Length, height, automatic())                                 \
    X(Length, min_width, automatic())                              \
    X(Length, min_height, automatic())                             \
    X(Length, max_width, automatic())                              \
    X(Length, max_height, automatic())                             \
    X(std::optional<float>, aspect_ratio, std::nullopt)            \
    X(Length, padding_top, px(0))                                  \
    X(Length, padding_right, px(0))                                \
    X(Length, padding_bottom, px(0))                               \
    X(Length, padding_left, px(0))                                 \
    X(Length, margin_top, px(0))                                   \
    X(Length, margin_right, px(0))                                 \
    X(Length, margin_bottom, px(0))                                \
    X(Length, margin_left, px(0))                                  \
    X(float, border_top, 0)                                        \
    X(float, border_right, 0)                                      \
    X(float, border_bottom, 0)                                     \
    X(float, border_left, 0)                                       \
    X(Length, inset_top, automatic())                              \
    X(Length, inset_right, automatic())                            \
    X(Length, inset_bottom, automatic())                           \
    X(Length, inset_left, automatic())                             \
    X(Length, gap_x, px(0))                                        \
    X(Length, gap_y, px(0))                                        \
    X(float, flex_grow, 0)                                         \
    X(float, flex_shrink, 1)                                       \
    X(Length, flex_basis, automatic())                             \
    X(Hsla, background, transparent_black())                       \
    X(Hsla, border_color, transparent_black())                     \
    X(BorderStyle, border_style, BorderStyle::Solid)               \
    /* Fills the box in place of the background colour. */         \
    X(OptionalGradient, background_gradient, std::nullopt)         \
    X(float, radius_top_left, 0)                                   \
    X(float, radius_top_right, 0)                                  \
    X(float, radius_bottom_right, 0)                               \
    X(float, radius_bottom_left, 0)                                \
    X(std::vector<BoxShadow>, box_shadows, {})                     \
    /* Multiplies the alpha of the box and of everything in it. */ \
    X(float, opacity, 1)                                           \
    X(std::optional<Cursor>, cursor, std::nullopt)

struct StyleRefinement {
#define VUMO_GUI_FIELD(type, name, initial) std::optional<type> name;
    VUMO_GUI_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
    TextStyleRefinement text;

    void merge(StyleRefinement const& other);
};

struct Style {
#define VUMO_GUI_FIELD(type, name, initial) type name = initial;
    VUMO_GUI_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
    TextStyleRefinement text;

    void refine(StyleRefinement const& refinement);

    // What the layout engine reads, with rems turned into pixels.
    LayoutStyle layout_style(float rem_size) const;
    Corners<float> corner_radii() const
    {
        return { radius_top_left, radius_top_right, radius_bottom_right, radius_bottom_left };
    }
    Edges<float> border_widths() const { return { border_top, border_right, border_bottom, border_left }; }
    bool has_border() const
    {
        return !border_color.is_transparent()
            && (border_top > 0 || border_right > 0 || border_bottom > 0 || border_left > 0);
    }
    bool clips_x() const { return overflow_x != Overflow::Visible; }
    bool clips_y() const { return overflow_y != Overflow::Visible; }
};

} // namespace vumo::gui
