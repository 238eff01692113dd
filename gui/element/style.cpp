#include "gui/element/style.h"

namespace vumo::gui {

void TextStyleRefinement::merge(TextStyleRefinement const& other)
{
#define VUMO_GUI_FIELD(type, name, initial) \
    if (other.name)                         \
        name = other.name;
    VUMO_GUI_TEXT_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
}

bool TextStyleRefinement::empty() const
{
    bool any = false;
#define VUMO_GUI_FIELD(type, name, initial) any = any || name.has_value();
    VUMO_GUI_TEXT_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
    return !any;
}

void TextStyle::refine(TextStyleRefinement const& refinement)
{
#define VUMO_GUI_FIELD(type, name, initial) \
    if (refinement.name)                    \
        name = *refinement.name;
    VUMO_GUI_TEXT_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
}

TextRun TextStyle::run(uint32_t len_bytes) const
{
    TextRun run;
    run.len_bytes = len_bytes;
    run.font = font();
    run.color = color;
    run.underline = underline;
    return run;
}

void StyleRefinement::merge(StyleRefinement const& other)
{
#define VUMO_GUI_FIELD(type, name, initial) \
    if (other.name)                         \
        name = other.name;
    VUMO_GUI_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
    text.merge(other.text);
}

void Style::refine(StyleRefinement const& refinement)
{
#define VUMO_GUI_FIELD(type, name, initial) \
    if (refinement.name)                    \
        name = *refinement.name;
    VUMO_GUI_STYLE_FIELDS(VUMO_GUI_FIELD)
#undef VUMO_GUI_FIELD
    text.merge(refinement.text);
}

LayoutStyle Style::layout_style(float rem_size) const
{
    auto px_of = [rem_size](Length l) { return l.in_pixels(rem_size); };
    LayoutStyle s;
    s.display = display;
    s.direction = flex_direction;
    s.wrap = flex_wrap;
    s.align_items = align_items;
    s.justify_content = justify_content;
    s.position = position;
    s.overflow = { overflow_x, overflow_y };
    s.width = px_of(width);
    s.height = px_of(height);
    s.min_width = px_of(min_width);
    s.min_height = px_of(min_height);
    s.max_width = px_of(max_width);
    s.max_height = px_of(max_height);
    s.aspect_ratio = aspect_ratio;
    s.padding = { px_of(padding_top), px_of(padding_right), px_of(padding_bottom), px_of(padding_left) };
    s.margin = { px_of(margin_top), px_of(margin_right), px_of(margin_bottom), px_of(margin_left) };
    s.border_widths = border_widths();
    s.inset = { px_of(inset_top), px_of(inset_right), px_of(inset_bottom), px_of(inset_left) };
    s.gap = { px_of(gap_x), px_of(gap_y) };
    s.flex_grow = flex_grow;
    s.flex_shrink = flex_shrink;
    s.flex_basis = px_of(flex_basis);
    return s;
}

} // namespace vumo::gui
