#include "core/model/item_state.h"

#include "core/model/entry.h"

namespace vumo::core {

namespace {

constexpr uint32_t attribute_hidden = 0x2;
constexpr uint32_t attribute_system = 0x4;

} // namespace

void apply_hidden_item_settings(bool show_protected_items, bool hide_dot_files)
{
    bool const protected_flipped = show_protected.exchange(show_protected_items) != show_protected_items;
    bool const dotfiles_flipped = hide_dotfiles.exchange(hide_dot_files) != hide_dot_files;
    if (protected_flipped || dotfiles_flipped)
        hidden_rules_epoch.fetch_add(1);
}

bool is_hidden_by_settings(
    uint32_t attributes, std::string_view name, bool show_hidden, bool show_protected_items, bool hide_dot_files)
{
    if (attributes & attribute_hidden)
        return !show_hidden || (!show_protected_items && (attributes & attribute_system));
    return !show_hidden && hide_dot_files && name.starts_with('.');
}

bool is_hidden_by_settings(uint32_t attributes, std::string_view name, bool show_hidden)
{
    return is_hidden_by_settings(attributes, name, show_hidden, show_protected.load(), hide_dotfiles.load());
}

bool is_hidden_by_settings(Entry const& entry, bool show_hidden)
{
    return is_hidden_by_settings(entry.attributes, entry.name.view(), show_hidden);
}

} // namespace vumo::core
