#include "platform/windows/cloud.h"

#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo {

std::optional<char> parse_drive_letter(std::string_view text)
{
    if (text.empty() || !is_valid_utf8(text))
        return std::nullopt;
    char letter = text.front();
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return std::nullopt;
    std::string_view const rest = text.substr(1);
    if (rest != ":" && rest != ":\\")
        return std::nullopt;
    return letter;
}

std::string placeholder_mode_line(std::optional<int8_t> mode)
{
    return fmt::format(
        "placeholder compatibility mode of this process: {}", mode ? std::to_string(*mode) : std::string("none"));
}

std::string join_item_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.ends_with('\\'))
        path += '\\';
    path += name;
    return path;
}

std::optional<SharedString> UnsyncedItemWalker::next()
{
    while (m_next < m_items.size() && m_budget > 0) {
        SharedString const& item = m_items[m_next++];
        --m_budget;
        if (m_files.placeholder_state(join_item_path(m_folder, item)) == PlaceholderState::NotInSync)
            return item;
    }
    return std::nullopt;
}

UnsyncedItems cloud_unsynced_items(std::string_view folder, std::span<SharedString const> items, CloudFiles& files)
{
    UnsyncedItems answer;
    if (!files.library_available() || !files.in_sync_root(folder))
        return answer;
    files.log_mode_once();
    answer.known = true;
    UnsyncedItemWalker walker(files, std::string(folder), items, placeholder_budget);
    while (auto item = walker.next())
        answer.not_in_sync.push_back(std::move(*item));
    return answer;
}

SyncSplit split_by_sync_state(std::string_view folder, std::span<SharedString const> items, CloudFiles& files)
{
    SyncSplit split;
    if (!files.library_available()) {
        split.undecided.assign(items.begin(), items.end());
        return split;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (i >= placeholder_budget) {
            split.undecided.push_back(items[i]);
            continue;
        }
        switch (files.placeholder_state(join_item_path(folder, items[i]))) {
        case PlaceholderState::Unknown:
            split.undecided.push_back(items[i]);
            break;
        case PlaceholderState::NotInSync:
            split.not_in_sync.push_back(items[i]);
            break;
        case PlaceholderState::InSync:
            break;
        }
    }
    return split;
}

std::vector<SharedString> items_with_provider_state(
    std::string_view folder, std::span<FlaggedItem const> items, CloudFiles& files)
{
    std::vector<SharedString> found;
    if (items.empty() || !files.library_available() || !files.in_sync_root(folder))
        return found;
    if (!files.begin_provider_session())
        return found;
    for (auto const& item : items) {
        auto const state = files.provider_state(join_item_path(folder, item.name));
        if (state && (*state == 4 || (*state == 10 && item.flag)))
            found.push_back(item.name);
    }
    files.end_provider_session();
    return found;
}

void run_shell_eject_thread(EjectRequest request) { eject_with_shell_verb(std::move(request)); }

} // namespace vumo
