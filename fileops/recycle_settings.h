#pragma once

// How Windows is told to treat the recycle bin: group policies that forbid or limit recycling,
// each volume's own settings (how large its bin may grow, whether it deletes at once), and whether
// the user's bin folder on a volume is the genuine one. These are readers only; what to do with
// the answers is their callers' choice. A Windows failure always reads as an absent value, never
// as an error.
//
// The readers keep no state and may run on any thread.

#include "core/folder_handler/registry_access.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::fileops {

inline constexpr std::string_view explorer_policies_key
    = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
inline constexpr std::string_view bin_volume_keys
    = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume\\";

// One volume's recycle-bin settings; there are none for a volume whose key holds no capacity.
struct VolumeBinSettings {
    uint32_t max_capacity_mib = 0; // as stored, in mebibytes
    bool nuke_on_delete = false; // the volume deletes at once instead of recycling

    uint64_t capacity_bytes() const { return uint64_t { max_capacity_mib } * 1024 * 1024; }
    friend bool operator==(VolumeBinSettings const&, VolumeBinSettings const&) = default;
};

// A registry DWORD by hive, key and value name: none when the key or the value is missing or the
// value is not a DWORD. The system one is read_registry_dword; tests give a table.
using RegistryDwordReader
    = std::function<std::optional<uint32_t>(core::RegistryRoot, std::string_view key, std::string_view value)>;

// A recycle policy is in force when the current user's policies, or else the machine's, hold
// "RecycleBinSize" (whatever its value) or a non-zero "NoRecycleFiles"; the first hive that holds
// either settles it.
bool recycle_policy_in_force(RegistryDwordReader const& read);
// Whether a policy of either hive forbids recycling anything.
bool recycling_forbidden(RegistryDwordReader const& read);

// "{…}" out of a volume name such as "\\?\Volume{…}\"; none without both braces.
std::optional<std::string> volume_guid_of(std::string_view volume_name);
// The settings stored for the volume of that GUID.
std::optional<VolumeBinSettings> bin_settings_of_volume(RegistryDwordReader const& read, std::string_view guid);

// Whether a bin folder owned by `owner` may be written for the user `sid`: the user's own, the
// Administrators group's or the system's.
bool is_acceptable_bin_owner(std::string_view owner, std::string_view sid);
// Whether a bin folder opened as `folder` (a drive-letter path) is that plain folder: a directory
// that is no link, whose final path on its volume (`final_path`, without a volume) is the folder
// path without its drive, letters compared without case. A link anywhere on the way changes the
// final path.
bool is_genuine_bin_folder(std::string_view folder, std::string_view final_path, uint32_t attributes);

// The system's registry.
std::optional<uint32_t> read_registry_dword(core::RegistryRoot hive, std::string_view key, std::string_view value);
bool recycle_policy_in_force();
bool recycling_forbidden();

// Of a volume root ("C:\").
std::optional<VolumeBinSettings> volume_bin_settings(std::string_view root);
bool is_fixed_ntfs_volume(std::string_view root);

} // namespace vumo::fileops
