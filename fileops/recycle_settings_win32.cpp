#include "fileops/recycle_bin.h"
#include "fileops/recycle_settings.h"
#include "fileops/user_bin_folder.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace vumo::fileops {

std::optional<uint32_t> read_registry_dword(core::RegistryRoot hive, std::string_view key, std::string_view value)
{
    HKEY const root = hive == core::RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueW(
            root, to_wide_nul(key).c_str(), to_wide_nul(value).c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return uint32_t { data };
}

bool recycle_policy_in_force() { return recycle_policy_in_force(read_registry_dword); }

bool recycling_forbidden() { return recycling_forbidden(read_registry_dword); }

std::optional<VolumeBinSettings> volume_bin_settings(std::string_view root)
{
    wchar_t name[64];
    if (!GetVolumeNameForVolumeMountPointW(to_wide_nul(root).c_str(), name, 64))
        return std::nullopt;
    auto const guid = volume_guid_of(to_utf8(name));
    if (!guid)
        return std::nullopt;
    return bin_settings_of_volume(read_registry_dword, *guid);
}

bool is_fixed_ntfs_volume(std::string_view root)
{
    std::wstring const w = to_wide_nul(root);
    if (GetDriveTypeW(w.c_str()) != DRIVE_FIXED)
        return false;
    wchar_t file_system[32] = {};
    if (!GetVolumeInformationW(w.c_str(), nullptr, 0, nullptr, nullptr, nullptr, file_system, 32))
        return false;
    std::wstring_view name(file_system);
    while (!name.empty() && name.back() == L'\0')
        name.remove_suffix(1);
    return name.size() == 4 && (name[0] | 0x20) == L'n' && (name[1] | 0x20) == L't' && (name[2] | 0x20) == L'f'
        && (name[3] | 0x20) == L's';
}

std::optional<std::string> sid_to_text(void* sid)
{
    UniqueLocalMemory<wchar_t> text;
    if (!sid || !ConvertSidToStringSidW(static_cast<PSID>(sid), text.put()))
        return std::nullopt;
    return to_utf8(text.get());
}

std::optional<UserBinFolder> open_user_bin_folder(std::string_view root, std::string_view sid)
{
    std::string path(root);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    path += "$Recycle.Bin\\";
    path += sid;
    // A link is opened itself, never followed, so that what is checked is what is written.
    UniqueFile folder(CreateFileW(to_wide_nul(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder)
        return std::nullopt;
    FILE_BASIC_INFO basic {};
    if (!GetFileInformationByHandleEx(folder.get(), FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    wchar_t final_path[1024];
    DWORD const length = GetFinalPathNameByHandleW(folder.get(), final_path, 1024, VOLUME_NAME_NONE);
    if (length == 0 || length >= 1024)
        return std::nullopt;
    if (!is_genuine_bin_folder(path, to_utf8(std::wstring_view(final_path, length)), basic.FileAttributes))
        return std::nullopt;

    PSID owner = nullptr;
    UniqueLocalMemory<void> descriptor;
    std::optional<std::string> owner_text;
    if (GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
            descriptor.put())
        == ERROR_SUCCESS)
        owner_text = sid_to_text(owner);
    if (owner_text && is_acceptable_bin_owner(*owner_text, sid))
        return UserBinFolder { std::move(path), std::move(folder) };
    VUMO_LOG_WARN("vumo_fileops::fast_recycle",
        "fast recycle: {} isn't this user's own folder (owner {}); left to Windows", path,
        owner_text.value_or("unreadable"));
    return std::nullopt;
}

} // namespace vumo::fileops
