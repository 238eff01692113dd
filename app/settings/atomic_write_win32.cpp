#include "app/settings/atomic_write.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vumo::app {

namespace {

// What MinGW declares only for newer targets than ours; the values are the system's.
constexpr auto file_rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD rename_flag_replace_if_exists = 0x1;
constexpr DWORD rename_flag_posix_semantics = 0x2;

// FILE_RENAME_INFO with its flags word, as the extended rename takes it.
struct RenameInfoEx {
    DWORD flags;
    HANDLE root_directory;
    DWORD file_name_length;
    WCHAR file_name[1];
};

core::IoError last_error() { return core::IoError::from_os_code(static_cast<int32_t>(GetLastError())); }

core::IoError os_error(DWORD code) { return core::IoError::from_os_code(static_cast<int32_t>(code)); }

// The rename through a handle of the temporary file itself, which replaces a target that the
// plain rename is refused over (a target open without delete sharing, for one).
core::IoResult<void> replace_by_handle(std::wstring const& temporary, std::wstring const& target)
{
    UniqueFile file(
        CreateFileW(temporary.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return last_error();
    // The name length excludes the terminating NUL, which the buffer still carries.
    auto const name_bytes = (target.size()) * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(RenameInfoEx, file_name) + name_bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
    info->flags = rename_flag_replace_if_exists | rename_flag_posix_semantics;
    info->root_directory = nullptr;
    info->file_name_length = static_cast<DWORD>(name_bytes);
    std::memcpy(info->file_name, target.c_str(), name_bytes + sizeof(wchar_t));
    if (!SetFileInformationByHandle(file.get(), file_rename_info_ex, info, static_cast<DWORD>(buffer.size())))
        return last_error();
    return {};
}

} // namespace

core::IoResult<void> replace_file(std::string_view temporary, std::string_view target)
{
    auto const wide_temporary = to_wide_nul(temporary);
    auto const wide_target = to_wide_nul(target);
    if (MoveFileExW(wide_temporary.c_str(), wide_target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return {};
    auto const code = GetLastError();
    if (code != ERROR_ACCESS_DENIED)
        return os_error(code);
    auto second = replace_by_handle(wide_temporary, wide_target);
    if (second)
        return {};
    if (second.error().win32_code() == ERROR_DIR_NOT_EMPTY)
        return second;
    return os_error(code);
}

core::IoResult<void> write_json_atomically(std::string_view target, std::string_view temporary, std::string bytes)
{
    return write_json_atomically(target, temporary, std::move(bytes), replace_file);
}

core::IoResult<void> write_json_atomically(
    std::string_view target, std::string_view temporary, std::string bytes, ReplaceStep const& replace)
{
    // Owned here and released on every path, as the caller handed it over.
    std::string const content = std::move(bytes);
    {
        UniqueFile file(CreateFileW(to_wide_nul(temporary).c_str(), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
            nullptr));
        if (!file)
            return last_error();
        size_t written = 0;
        while (written < content.size()) {
            auto const chunk = static_cast<DWORD>(std::min<size_t>(content.size() - written, 1u << 30));
            DWORD done = 0;
            if (!WriteFile(file.get(), content.data() + written, chunk, &done, nullptr))
                return last_error();
            if (done == 0)
                return os_error(ERROR_WRITE_FAULT);
            written += done;
        }
        if (!FlushFileBuffers(file.get()))
            return last_error();
    }
    return replace(temporary, target);
}

} // namespace vumo::app
