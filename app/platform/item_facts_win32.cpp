#include "app/platform/item_facts.h"

#include "app/platform/shell_lookups.h"

#include "core/fs/io_error.h"
#include "platform/handle.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <windows.h>


namespace vumo::app {

namespace {

constexpr wchar_t zone_stream[] = L":Zone.Identifier";

AppError io_error(DWORD code) { return AppError::Io { core::IoError::from_os_code(static_cast<int32_t>(code)) }; }

// The reparse tag of a link, read from its directory entry: the attributes alone do not tell a
// junction or symbolic link from another kind of reparse point.
uint32_t reparse_tag_of(std::wstring const& path)
{
    WIN32_FIND_DATAW found {};
    UniqueFind find(FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!find)
        return 0;
    return found.dwReserved0;
}

} // namespace

std::optional<ItemSize> size_on_disk(std::string_view path)
{
    std::wstring const wide = to_wide_nul(path);
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    ItemSize size;
    size.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    uint32_t const tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? reparse_tag_of(wide) : 0;
    switch (on_disk_rule(data.dwFileAttributes, tag)) {
    case OnDisk::None:
        break;
    case OnDisk::Zero:
        size.on_disk = 0;
        break;
    case OnDisk::Ask: {
        DWORD high = 0;
        SetLastError(ERROR_SUCCESS);
        DWORD const low = GetCompressedFileSizeW(wide.c_str(), &high);
        if (low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS)
            size.on_disk = (uint64_t(high) << 32) | low;
        break;
    }
    }
    return size;
}

Result<void, AppError> change_attributes(std::vector<std::string> const& paths, uint32_t set, uint32_t clear)
{
    for (auto const& path : paths) {
        std::wstring const wide = to_wide_nul(path);
        DWORD const current = GetFileAttributesW(wide.c_str());
        if (current == INVALID_FILE_ATTRIBUTES)
            return io_error(GetLastError());
        auto const wanted = attributes_to_write(current, set, clear);
        if (wanted && !SetFileAttributesW(wide.c_str(), *wanted))
            return AppError(os_error_from_win32(GetLastError()));
    }
    return {};
}

std::optional<std::string> associated_app_name(std::string_view path)
{
    return associated_text(path, AssociatedText::FriendlyAppName);
}

std::optional<VolumeFacts> volume_facts(std::string_view root)
{
    std::wstring const wide = to_wide_nul(root);
    wchar_t label[261] {};
    wchar_t file_system[261] {};
    if (!GetVolumeInformationW(wide.c_str(), label, 261, nullptr, nullptr, nullptr, file_system, 261))
        return std::nullopt;
    VolumeFacts facts;
    facts.label = to_utf8(label);
    facts.file_system = to_utf8(file_system);
    DWORD sectors_per_cluster = 0;
    DWORD bytes_per_sector = 0;
    DWORD free_clusters = 0;
    DWORD clusters = 0;
    if (GetDiskFreeSpaceW(wide.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters, &clusters))
        facts.cluster_size = uint64_t(sectors_per_cluster) * bytes_per_sector;
    return facts;
}

bool has_zone_mark(std::string_view path)
{
    std::wstring const stream = to_wide_nul(path) + zone_stream;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    return GetFileAttributesExW(stream.c_str(), GetFileExInfoStandard, &data);
}

Result<void, AppError> remove_zone_mark(std::string_view path)
{
    std::wstring const stream = to_wide_nul(path) + zone_stream;
    if (!DeleteFileW(stream.c_str()))
        return io_error(GetLastError());
    return {};
}

} // namespace vumo::app
