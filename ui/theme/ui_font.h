#pragma once

// The interface font of popups, dialogs and menus: the family chosen in the settings, else the
// program's default, always with figures of equal width so that counts and sizes line up in
// columns. The name is process-wide; the theme resolution writes it, any thread may read it.

#include "gui/element/style.h"
#include "gui/text/text_system.h"
#include "platform/shared_string.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vumo::ui {

// The family written when the user has chosen none.
inline constexpr char const* g_default_ui_font = "Segoe UI Variable Text";

// None, or only white space, restores the default.
void set_ui_font_name(std::optional<std::string> name);
SharedString ui_font_name();
// "tnum" on: one list, built once, shared by every element that takes the interface font.
std::vector<gui::FontFeature> const& ui_font_features();

// Sets the element's text family and features to the interface font.
template<class E> E&& apply_ui_font(E&& element)
{
    return std::move(element).font_family(ui_font_name()).font_features(ui_font_features());
}

} // namespace vumo::ui
