#include "ui/text_input/edit_menu_labels.h"

#include <atomic>
#include <string_view>

namespace vumo::ui {

namespace {

std::atomic<EditMenuLabelProvider> g_provider { nullptr };

} // namespace

std::optional<EditMenuItem> edit_menu_item_at(size_t index)
{
    if (index >= g_edit_menu_rows)
        return std::nullopt;
    return static_cast<EditMenuItem>(index);
}

void set_edit_menu_label_provider(EditMenuLabelProvider provider)
{
    EditMenuLabelProvider empty = nullptr;
    g_provider.compare_exchange_strong(empty, provider);
}

std::string_view edit_menu_english_label(EditMenuItem item)
{
    switch (item) {
    case EditMenuItem::Undo:
        return "Undo";
    case EditMenuItem::Cut:
        return "Cut";
    case EditMenuItem::Copy:
        return "Copy";
    case EditMenuItem::Paste:
        return "Paste";
    case EditMenuItem::Delete:
        return "Delete";
    case EditMenuItem::SelectAll:
        return "Select all";
    }
    return "Undo";
}

std::string edit_menu_label(EditMenuItem item)
{
    if (auto provider = g_provider.load())
        return provider(item);
    return std::string(edit_menu_english_label(item));
}

} // namespace vumo::ui
