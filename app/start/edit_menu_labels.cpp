#include "app/start/edit_menu_labels.h"

#include "app/i18n/translate.h"

#include <atomic>
#include <string_view>

namespace vumo::app {

namespace {

std::atomic<EditMenuLabelProvider> g_provider { nullptr };

struct Label {
    std::string_view key;
    std::string_view english;
};

Label label_of(EditCommand command)
{
    switch (command) {
    case EditCommand::Undo:
        return { text_key("menu.undo"), "Undo" };
    case EditCommand::Cut:
        return { text_key("menu.cut"), "Cut" };
    case EditCommand::Copy:
        return { text_key("menu.copy"), "Copy" };
    case EditCommand::Paste:
        return { text_key("menu.paste"), "Paste" };
    case EditCommand::Delete:
        return { text_key("menu.delete"), "Delete" };
    case EditCommand::SelectAll:
        return { text_key("menu.select_all"), "Select all" };
    }
    return { text_key("menu.undo"), "Undo" };
}

} // namespace

std::string edit_menu_label(EditCommand command) { return translate_or_key(label_of(command).key); }

void set_edit_menu_label_provider(EditMenuLabelProvider provider)
{
    EditMenuLabelProvider empty = nullptr;
    g_provider.compare_exchange_strong(empty, provider);
}

std::string edit_menu_label_from_slot(EditCommand command)
{
    if (auto provider = g_provider.load())
        return provider(command);
    return std::string(label_of(command).english);
}

} // namespace vumo::app
