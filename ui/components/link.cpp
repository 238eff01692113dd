#include "ui/components/link.h"

#include "gui/element/div.h"
#include "ui/components/focusable.h"
#include "ui/theme/colors.h"

#include <utility>

namespace vumo::ui {

Link::Link(SharedString id, std::string label)
    : m_id(std::move(id))
    , m_label(SharedString(std::move(label)))
{
}

Link&& Link::on_click(gui::ClickListener listener) { return m_on_click = std::move(listener), std::move(*this); }
Link&& Link::focusable(bool on) { return m_focusable = on, std::move(*this); }

gui::AnyElement Link::into_element() && { return render_link(std::move(*this)); }

gui::AnyElement render_link(Link link)
{
    auto box = gui::div()
                   .id(link.m_id)
                   .a11y({ .role = gui::Role::Link, .name = link.m_label })
                   .flex_none()
                   .cursor(gui::Cursor::PointingHand)
                   .text_color(to_hsla(accent_color()))
                   .hover([](gui::StyleBuilder& s) { s.underline(); });
    if (link.m_focusable)
        std::move(box).focus_visible([](gui::StyleBuilder& s) { s.shadow({ focus_ring_shadow() }); });
    if (link.m_on_click)
        std::move(box).on_click(std::move(*link.m_on_click));
    std::move(box).child(link.m_label).style(link.m_style);
    if (link.m_focusable)
        return focusable_box(std::move(box), true, {});
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::ui
