#pragma once

// One clickable line of a popup list: a leading mark (check mark, custom element or icon), the
// label, an optional detail text, an optional shortcut text, extra elements and a chevron. The
// popup around the rows, its keys and which row is the current one belong to the owning view,
// which builds the rows anew on every render.
//
//     MenuRow("recycle-menu-restore", "Restore").icon(Icon::Undo).shortcut("Ctrl+Z").on_click(...)
//     MenuRow("path-suggest", i, std::move(text)).highlighted(i == current)

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "gui/window/window.h"
#include "platform/shared_string.h"
#include "ui/icons/icons.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {

// `Left` draws the same arrow as `Right`, turned half a turn.
enum class MenuChevron : uint8_t {
    Right,
    Left,
};

class MenuRow : public gui::Styled<MenuRow> {
public:
    MenuRow(gui::ElementId id, SharedString label);
    // For rows built in a loop: "path-popup-row" with the row's index.
    MenuRow(SharedString name, uint64_t index, std::string label);

    // Drawn in the label's place; the label stays the row's name.
    MenuRow&& label_element(gui::AnyElement element);
    // A secondary text after the label, small and cut first when the row is narrow.
    MenuRow&& detail(SharedString text);
    MenuRow&& shortcut(SharedString text);
    MenuRow&& leading(gui::AnyElement element);
    MenuRow&& icon(Icon icon);
    MenuRow&& on_click(gui::ClickListener listener);
    MenuRow&& tooltip(gui::TooltipBuilder builder);
    // Whether the row keeps its 16 px slot for a mark at the start; without it no mark is drawn.
    MenuRow&& leading_slot(bool on);
    // The slot shows a check mark in place of the leading element and the icon.
    MenuRow&& checked(bool on);
    MenuRow&& bold(bool on);
    MenuRow&& danger(bool on);
    MenuRow&& disabled(bool on);
    // The current row of the list for the keyboard.
    MenuRow&& highlighted(bool on);
    MenuRow&& chevron(MenuChevron chevron);
    // Extra elements after the shortcut text and before the chevron.
    MenuRow&& child(gui::AnyElement element);
    MenuRow&& children(std::vector<gui::AnyElement> elements);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_menu_row(MenuRow row);

    gui::StyleRefinement m_style;
    std::vector<gui::AnyElement> m_children;
    gui::ElementId m_id;
    SharedString m_label;
    std::optional<gui::AnyElement> m_label_element;
    std::optional<SharedString> m_detail;
    std::optional<SharedString> m_shortcut;
    std::optional<gui::AnyElement> m_leading;
    std::optional<Icon> m_icon;
    std::optional<gui::ClickListener> m_on_click;
    std::optional<gui::TooltipBuilder> m_tooltip;
    bool m_leading_slot = true;
    bool m_checked = false;
    bool m_bold = false;
    bool m_danger = false;
    bool m_disabled = false;
    bool m_highlighted = false;
    std::optional<MenuChevron> m_chevron;
};

// The row's box with its children; a view may go on decorating it.
gui::AnyElement render_menu_row(MenuRow row);

} // namespace vumo::ui
