#include "core/location/remote_address.h"
#include "fileops/volume_support.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::fileops {

namespace {

constexpr std::string_view verbatim_prefix = "\\\\?\\";

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The "X:" of a plain or verbatim drive path.
std::optional<std::string> drive_of(std::string_view path)
{
    if (path.starts_with(verbatim_prefix))
        path.remove_prefix(verbatim_prefix.size());
    if (path.size() < 2 || !is_drive_letter(path[0]) || path[1] != ':')
        return std::nullopt;
    return std::string(path.substr(0, 2));
}

bool is_verbatim_drive_path(std::string_view path)
{
    return path.starts_with(verbatim_prefix) && path.size() >= verbatim_prefix.size() + 2
        && is_drive_letter(path[verbatim_prefix.size()]) && path[verbatim_prefix.size() + 1] == ':';
}

} // namespace

bool path_is_missing(std::string_view path)
{
    UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file)
        return false;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return true;
    default:
        return false;
    }
}

bool is_plain_local_drive(std::string_view path)
{
    auto const drive = drive_of(path);
    if (!drive)
        return false;
    UINT const type = GetDriveTypeW(to_wide_nul(*drive + "\\").c_str());
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED)
        return false;
    wchar_t target[1024];
    if (QueryDosDeviceW(to_wide_nul(*drive).c_str(), target, 1024) == 0)
        return true;
    return !std::wstring_view(target).starts_with(L"\\??\\");
}

std::optional<std::string> final_drive_path(std::string_view path)
{
    UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD const length = GetFinalPathNameByHandleW(
            file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length + 1);
    }
    std::string final_path = to_wtf8(buffer);
    if (!is_verbatim_drive_path(final_path))
        return std::nullopt;
    return final_path;
}

std::optional<std::string> volume_root_of(std::string_view path)
{
    wchar_t root[1024];
    auto ask = [&](std::string_view p) { return GetVolumePathNameW(to_wide_nul(p).c_str(), root, 1024) != 0; };
    bool found = ask(path);
    if (!found && path.starts_with(verbatim_prefix))
        found = ask(path.substr(verbatim_prefix.size()));
    if (!found)
        return std::nullopt;
    std::string text = to_wtf8(root);
    if (!text.ends_with('\\'))
        text += '\\';
    return text;
}

std::optional<std::pair<std::string, std::string>> volume_of_path(std::string_view path)
{
    if (!is_plain_local_drive(path))
        return std::nullopt;
    auto final_path = final_drive_path(path);
    if (!final_path)
        return std::nullopt;
    auto const root = volume_root_of(*final_path);
    if (!root)
        return std::nullopt;
    return std::pair { std::move(*final_path), core::location_lookup_key(*root) };
}

std::optional<DirEntry> find_dir_entry(std::string_view path)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(
        to_wide_nul(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return std::nullopt;
    return DirEntry { to_wtf8(data.cFileName), data.dwFileAttributes,
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0,
        (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime };
}

} // namespace vumo::fileops
