#include "platform/windows/quick_access.h"

namespace vumo {

std::optional<std::vector<std::string>> pinned_folders_from(std::function<std::optional<QuickAccessItem>()> const& next)
{
    std::vector<std::string> folders;
    bool seen = false;
    bool property_seen = false;
    while (auto item = next()) {
        seen = true;
        if (!item->folder || item->stream)
            continue;
        auto const pinned = item->pinned ? item->pinned() : std::nullopt;
        if (!pinned)
            continue;
        property_seen = true;
        if (!*pinned)
            continue;
        auto path = item->path ? item->path() : std::nullopt;
        if (path && !path->empty())
            folders.push_back(std::move(*path));
    }
    if (!seen || property_seen || !folders.empty())
        return folders;
    return std::nullopt;
}

} // namespace vumo
