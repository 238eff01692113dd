#include "ui/components/keycap.h"

#include "gui/element/div.h"
#include "ui/theme/colors.h"

#include <utility>

namespace vumo::ui {

Keycap::Keycap(SharedString key)
    : m_key(std::move(key))
{
}

gui::AnyElement Keycap::into_element() && { return render_keycap(std::move(*this)); }

gui::AnyElement render_keycap(Keycap keycap)
{
    Palette const& p = current_palette();
    return gui::into_any_element(gui::div()
                                     .flex_none()
                                     .pl(gui::px(scaled_px(6)))
                                     .pr(gui::px(scaled_px(6)))
                                     .rounded(scaled_px(4))
                                     .bg(to_hsla(with_alpha(p.text, p.subtle_fill)))
                                     .text_size(gui::px(scaled_px(12)))
                                     .text_color(to_hsla(with_alpha(p.text, p.secondary_text)))
                                     .whitespace_nowrap()
                                     .child(keycap.m_key)
                                     .style(keycap.m_style));
}

} // namespace vumo::ui
