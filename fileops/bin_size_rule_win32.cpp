#include "fileops/bin_size_rule.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::fileops {

BinVolumeFacts BinSizeRule::system_bin_volume_facts(std::string_view root)
{
    std::wstring const w = to_wide_nul(root);
    BinVolumeFacts facts;
    facts.fixed = GetDriveTypeW(w.c_str()) == DRIVE_FIXED;
    if (!facts.fixed)
        return facts;
    facts.settings = volume_bin_settings(root);
    for (auto const hive : { core::RegistryRoot::CurrentUser, core::RegistryRoot::LocalMachine }) {
        facts.size_policy_percent = read_registry_dword(hive, explorer_policies_key, "RecycleBinSize");
        if (facts.size_policy_percent)
            break;
    }
    ULARGE_INTEGER total {};
    if (facts.size_policy_percent && GetDiskFreeSpaceExW(w.c_str(), nullptr, &total, nullptr))
        facts.total_bytes = total.QuadPart;
    return facts;
}

} // namespace vumo::fileops
