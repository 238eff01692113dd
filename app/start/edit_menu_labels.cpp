#include "app/start/edit_menu_labels.h"

#include "app/i18n/translate.h"

#include <string_view>

namespace vumo::app {

std::string translated_edit_menu_label(ui::EditMenuItem item)
{
    std::string_view key = text_key("menu.undo");
    switch (item) {
    case ui::EditMenuItem::Undo:
        key = text_key("menu.undo");
        break;
    case ui::EditMenuItem::Cut:
        key = text_key("menu.cut");
        break;
    case ui::EditMenuItem::Copy:
        key = text_key("menu.copy");
        break;
    case ui::EditMenuItem::Paste:
        key = text_key("menu.paste");
        break;
    case ui::EditMenuItem::Delete:
        key = text_key("menu.delete");
        break;
    case ui::EditMenuItem::SelectAll:
        key = text_key("menu.select_all");
        break;
    }
    return translate_or_key(key);
}

} // namespace vumo::app
