#pragma once

// The style builder methods every styled element shares, written once as a mixin:
//
//     div().flex().items_center().gap(px(4)).h(px(32)).rounded(8).bg(color)
//
// `D` provides `StyleRefinement& style_refinement()`. Each method sets properties of the
// refinement and hands the element back as an rvalue, so calls chain on temporaries and the
// result moves into a parent or a return value. Later calls win over earlier ones.

#include "gui/element/style.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace vumo::gui {

template<class D> class Styled {
public:
    // The caller's own refinement, applied over everything set so far.
    D&& style(StyleRefinement const& refinement)
    {
        return edit([&](auto& s) { s.merge(refinement); });
    }
    // Runs f(element) when `condition` holds, for builder calls that depend on state.
    template<class F> D&& when(bool condition, F&& f)
    {
        if (condition)
            f(self());
        return std::move(self());
    }

    // Display and direction.
    D&& flex()
    {
        return edit([](auto& s) { s.display = Display::Flex; });
    }
    D&& block()
    {
        return edit([](auto& s) { s.display = Display::Block; });
    }
    D&& display_none()
    {
        return edit([](auto& s) { s.display = Display::None; });
    }
    D&& flex_row()
    {
        return edit([](auto& s) { s.display = Display::Flex, s.flex_direction = FlexDirection::Row; });
    }
    D&& flex_col()
    {
        return edit([](auto& s) { s.display = Display::Flex, s.flex_direction = FlexDirection::Column; });
    }
    D&& flex_wrap()
    {
        return edit([](auto& s) { s.flex_wrap = FlexWrap::Wrap; });
    }

    // Alignment.
    D&& items_start()
    {
        return edit([](auto& s) { s.align_items = AlignItems::Start; });
    }
    D&& items_center()
    {
        return edit([](auto& s) { s.align_items = AlignItems::Center; });
    }
    D&& items_end()
    {
        return edit([](auto& s) { s.align_items = AlignItems::End; });
    }
    D&& items_stretch()
    {
        return edit([](auto& s) { s.align_items = AlignItems::Stretch; });
    }
    D&& justify_start()
    {
        return edit([](auto& s) { s.justify_content = JustifyContent::Start; });
    }
    D&& justify_center()
    {
        return edit([](auto& s) { s.justify_content = JustifyContent::Center; });
    }
    D&& justify_end()
    {
        return edit([](auto& s) { s.justify_content = JustifyContent::End; });
    }
    D&& justify_between()
    {
        return edit([](auto& s) { s.justify_content = JustifyContent::SpaceBetween; });
    }

    // Positioning.
    D&& relative()
    {
        return edit([](auto& s) { s.position = Position::Relative; });
    }
    D&& absolute()
    {
        return edit([](auto& s) { s.position = Position::Absolute; });
    }
    D&& top(Length l)
    {
        return edit([&](auto& s) { s.inset_top = l; });
    }
    D&& right(Length l)
    {
        return edit([&](auto& s) { s.inset_right = l; });
    }
    D&& bottom(Length l)
    {
        return edit([&](auto& s) { s.inset_bottom = l; });
    }
    D&& left(Length l)
    {
        return edit([&](auto& s) { s.inset_left = l; });
    }
    D&& inset(Length l)
    {
        return edit([&](auto& s) { s.inset_top = s.inset_right = s.inset_bottom = s.inset_left = l; });
    }

    // Sizes.
    D&& w(Length l)
    {
        return edit([&](auto& s) { s.width = l; });
    }
    D&& h(Length l)
    {
        return edit([&](auto& s) { s.height = l; });
    }
    D&& size(Length l)
    {
        return edit([&](auto& s) { s.width = s.height = l; });
    }
    D&& w_full() { return w(percent(100)); }
    D&& h_full() { return h(percent(100)); }
    D&& size_full() { return size(percent(100)); }
    D&& min_w(Length l)
    {
        return edit([&](auto& s) { s.min_width = l; });
    }
    D&& min_h(Length l)
    {
        return edit([&](auto& s) { s.min_height = l; });
    }
    D&& max_w(Length l)
    {
        return edit([&](auto& s) { s.max_width = l; });
    }
    D&& max_h(Length l)
    {
        return edit([&](auto& s) { s.max_height = l; });
    }
    D&& aspect_ratio(float width_over_height)
    {
        return edit([&](auto& s) { s.aspect_ratio = std::optional<float>(width_over_height); });
    }

    // Padding and margins.
    D&& p(Length l)
    {
        return edit([&](auto& s) { s.padding_top = s.padding_right = s.padding_bottom = s.padding_left = l; });
    }
    D&& p_x(Length l)
    {
        return edit([&](auto& s) { s.padding_left = s.padding_right = l; });
    }
    D&& p_y(Length l)
    {
        return edit([&](auto& s) { s.padding_top = s.padding_bottom = l; });
    }
    D&& pt(Length l)
    {
        return edit([&](auto& s) { s.padding_top = l; });
    }
    D&& pr(Length l)
    {
        return edit([&](auto& s) { s.padding_right = l; });
    }
    D&& pb(Length l)
    {
        return edit([&](auto& s) { s.padding_bottom = l; });
    }
    D&& pl(Length l)
    {
        return edit([&](auto& s) { s.padding_left = l; });
    }
    D&& m(Length l)
    {
        return edit([&](auto& s) { s.margin_top = s.margin_right = s.margin_bottom = s.margin_left = l; });
    }
    D&& m_x(Length l)
    {
        return edit([&](auto& s) { s.margin_left = s.margin_right = l; });
    }
    D&& m_y(Length l)
    {
        return edit([&](auto& s) { s.margin_top = s.margin_bottom = l; });
    }
    D&& mt(Length l)
    {
        return edit([&](auto& s) { s.margin_top = l; });
    }
    D&& mr(Length l)
    {
        return edit([&](auto& s) { s.margin_right = l; });
    }
    D&& mb(Length l)
    {
        return edit([&](auto& s) { s.margin_bottom = l; });
    }
    D&& ml(Length l)
    {
        return edit([&](auto& s) { s.margin_left = l; });
    }
    D&& gap(Length l)
    {
        return edit([&](auto& s) { s.gap_x = s.gap_y = l; });
    }
    D&& gap_x(Length l)
    {
        return edit([&](auto& s) { s.gap_x = l; });
    }
    D&& gap_y(Length l)
    {
        return edit([&](auto& s) { s.gap_y = l; });
    }

    // As a flex item.
    D&& grow(float factor = 1)
    {
        return edit([&](auto& s) { s.flex_grow = factor; });
    }
    D&& shrink(float factor = 1)
    {
        return edit([&](auto& s) { s.flex_shrink = factor; });
    }
    D&& basis(Length l)
    {
        return edit([&](auto& s) { s.flex_basis = l; });
    }
    // Grows and shrinks from nothing: takes a share of the room whatever its content.
    D&& flex_1()
    {
        return edit([](auto& s) { s.flex_grow = 1.0f, s.flex_shrink = 1.0f, s.flex_basis = percent(0); });
    }
    // Keeps its own size.
    D&& flex_none()
    {
        return edit([](auto& s) { s.flex_grow = 0.0f, s.flex_shrink = 0.0f, s.flex_basis = automatic(); });
    }

    // Overflow: hidden clips, scroll clips and scrolls.
    D&& overflow_hidden()
    {
        return edit([](auto& s) { s.overflow_x = s.overflow_y = Overflow::Hidden; });
    }
    D&& overflow_x_hidden()
    {
        return edit([](auto& s) { s.overflow_x = Overflow::Hidden; });
    }
    D&& overflow_y_hidden()
    {
        return edit([](auto& s) { s.overflow_y = Overflow::Hidden; });
    }
    D&& overflow_scroll()
    {
        return edit([](auto& s) { s.overflow_x = s.overflow_y = Overflow::Scroll; });
    }
    D&& overflow_x_scroll()
    {
        return edit([](auto& s) { s.overflow_x = Overflow::Scroll; });
    }
    D&& overflow_y_scroll()
    {
        return edit([](auto& s) { s.overflow_y = Overflow::Scroll; });
    }

    // Fill, borders, corners, shadows, opacity, pointer.
    D&& bg(Hsla color)
    {
        return edit([&](auto& s) { s.background = color; });
    }
    // A linear gradient over the box: `angle_degrees` clockwise from "to top" (180 runs top to
    // bottom), stops as (position 0 to 1, colour).
    D&& bg_linear_gradient(float angle_degrees, std::initializer_list<std::pair<float, Hsla>> stops)
    {
        LinearGradient gradient { angle_degrees, {} };
        for (auto const& [position, color] : stops)
            gradient.stops.push_back({ position, color.to_rgba() });
        return edit([&](auto& s) { s.background_gradient = std::move(gradient); });
    }
    D&& border_dashed()
    {
        return edit([](auto& s) { s.border_style = BorderStyle::Dashed; });
    }
    D&& border(float width)
    {
        return edit([&](auto& s) { s.border_top = s.border_right = s.border_bottom = s.border_left = width; });
    }
    D&& border_1() { return border(1); }
    D&& border_t(float width)
    {
        return edit([&](auto& s) { s.border_top = width; });
    }
    D&& border_r(float width)
    {
        return edit([&](auto& s) { s.border_right = width; });
    }
    D&& border_b(float width)
    {
        return edit([&](auto& s) { s.border_bottom = width; });
    }
    D&& border_l(float width)
    {
        return edit([&](auto& s) { s.border_left = width; });
    }
    D&& border_color(Hsla color)
    {
        return edit([&](auto& s) { s.border_color = color; });
    }
    D&& rounded(float radius)
    {
        return edit([&](auto& s) {
            s.radius_top_left = s.radius_top_right = s.radius_bottom_right = s.radius_bottom_left = radius;
        });
    }
    D&& rounded_tl(float radius)
    {
        return edit([&](auto& s) { s.radius_top_left = radius; });
    }
    D&& rounded_tr(float radius)
    {
        return edit([&](auto& s) { s.radius_top_right = radius; });
    }
    D&& rounded_br(float radius)
    {
        return edit([&](auto& s) { s.radius_bottom_right = radius; });
    }
    D&& rounded_bl(float radius)
    {
        return edit([&](auto& s) { s.radius_bottom_left = radius; });
    }
    D&& shadow(std::vector<BoxShadow> shadows)
    {
        return edit([&](auto& s) { s.box_shadows = std::move(shadows); });
    }
    D&& opacity(float value)
    {
        return edit([&](auto& s) { s.opacity = value; });
    }
    D&& cursor(Cursor c)
    {
        return edit([&](auto& s) { s.cursor = std::optional<Cursor>(c); });
    }

    // Text, inherited by the subtree.
    D&& text_color(Hsla color)
    {
        return edit([&](auto& s) { s.text.color = color; });
    }
    D&& text_size(Length size)
    {
        return edit([&](auto& s) { s.text.font_size = size; });
    }
    D&& font_family(SharedString family)
    {
        return edit([&](auto& s) { s.text.font_family = std::move(family); });
    }
    D&& font_weight(FontWeight weight)
    {
        return edit([&](auto& s) { s.text.font_weight = weight; });
    }
    D&& italic()
    {
        return edit([](auto& s) { s.text.italic = true; });
    }
    D&& font_features(std::vector<FontFeature> features)
    {
        return edit([&](auto& s) { s.text.font_features = std::move(features); });
    }
    D&& line_height(Length height)
    {
        return edit([&](auto& s) { s.text.line_height = height; });
    }
    D&& whitespace_nowrap()
    {
        return edit([](auto& s) { s.text.white_space = WhiteSpace::NoWrap; });
    }
    D&& text_ellipsis()
    {
        return edit([](auto& s) { s.text.text_overflow = TextOverflow::Ellipsis; });
    }
    D&& underline()
    {
        return edit([](auto& s) { s.text.underline = true; });
    }
    // One line that clips and ends in "…" when too long for the box.
    D&& truncate()
    {
        return edit([](auto& s) {
            s.overflow_x = s.overflow_y = Overflow::Hidden;
            s.text.white_space = WhiteSpace::NoWrap;
            s.text.text_overflow = TextOverflow::Ellipsis;
        });
    }

protected:
    D& self() { return static_cast<D&>(*this); }

private:
    template<class F> D&& edit(F&& f)
    {
        f(self().style_refinement());
        return std::move(self());
    }
};

// A refinement being built, for hover, pressed and group styles:
//
//     div().hover([](StyleBuilder& s) { s.bg(hover_color); })
class StyleBuilder : public Styled<StyleBuilder> {
public:
    StyleRefinement& style_refinement() { return m_refinement; }
    StyleRefinement take() { return std::move(m_refinement); }

private:
    StyleRefinement m_refinement;
};

} // namespace vumo::gui
