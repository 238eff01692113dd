#include "fileops/volume_support.h"

#include "core/fs/local_paths.h"
#include "platform/utf.h"

namespace vumo::fileops {

std::optional<MovedItemNames> MovedItemNamesWalk::next()
{
    while (m_next < m_items.size()) {
        MovedItem const& item = m_items[m_next++];
        std::string_view const name = core::last_component(item.path);
        std::string_view const parent = core::parent_folder(item.path);
        if (name.empty() || parent.empty() || parent == item.path)
            continue;
        return MovedItemNames { to_valid_utf8(item.text), std::string(parent), to_valid_utf8(name) };
    }
    return std::nullopt;
}

std::string recycle_data_name(std::string_view info_name)
{
    if (info_name.size() >= 2 && info_name.starts_with("$I"))
        return "$R" + std::string(info_name.substr(2));
    return std::string(info_name);
}

} // namespace vumo::fileops
