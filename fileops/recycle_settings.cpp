#include "fileops/recycle_settings.h"

#include "core/model/lower_case.h"

#include <fmt/format.h>

namespace vumo::fileops {

namespace {

using core::RegistryRoot;

constexpr RegistryRoot policy_hives[] = { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine };

} // namespace

bool recycle_policy_in_force(RegistryDwordReader const& read)
{
    for (auto const hive : policy_hives) {
        bool const size_set = read(hive, explorer_policies_key, "RecycleBinSize").has_value();
        auto const no_recycle = read(hive, explorer_policies_key, "NoRecycleFiles");
        if (size_set || (no_recycle && *no_recycle != 0))
            return true;
    }
    return false;
}

bool recycling_forbidden(RegistryDwordReader const& read)
{
    for (auto const hive : policy_hives) {
        auto const no_recycle = read(hive, explorer_policies_key, "NoRecycleFiles");
        if (no_recycle && *no_recycle != 0)
            return true;
    }
    return false;
}

std::optional<std::string> volume_guid_of(std::string_view volume_name)
{
    auto const open = volume_name.find('{');
    if (open == std::string_view::npos)
        return std::nullopt;
    auto const close = volume_name.find('}', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(volume_name.substr(open, close - open + 1));
}

std::optional<VolumeBinSettings> bin_settings_of_volume(RegistryDwordReader const& read, std::string_view guid)
{
    std::string const key = fmt::format("{}{}", bin_volume_keys, guid);
    auto const capacity = read(RegistryRoot::CurrentUser, key, "MaxCapacity");
    if (!capacity)
        return std::nullopt;
    auto const nuke = read(RegistryRoot::CurrentUser, key, "NukeOnDelete");
    return VolumeBinSettings { *capacity, nuke && *nuke != 0 };
}

bool is_acceptable_bin_owner(std::string_view owner, std::string_view sid)
{
    return !owner.empty() && (owner == sid || owner == "S-1-5-32-544" || owner == "S-1-5-18");
}

bool is_genuine_bin_folder(std::string_view folder, std::string_view final_path, uint32_t attributes)
{
    constexpr uint32_t directory = 0x10;
    constexpr uint32_t reparse_point = 0x400;
    if ((attributes & (directory | reparse_point)) != directory)
        return false;
    if (folder.size() < 2 || folder[1] != ':')
        return false;
    return core::to_lower(folder.substr(2)) == core::to_lower(final_path);
}

} // namespace vumo::fileops
