#include "app/settings/settings_files.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <algorithm>

namespace vumo::app {

namespace {

core::IoError last_error() { return core::IoError::from_os_code(static_cast<int32_t>(GetLastError())); }

} // namespace

core::IoResult<std::string> read_whole_file(std::string_view path)
{
    UniqueFile file(
        CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return last_error();
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.get(), &size))
        return last_error();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[64 * 1024];
    for (;;) {
        DWORD done = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &done, nullptr))
            return last_error();
        if (done == 0)
            break;
        bytes.append(buffer, done);
    }
    return bytes;
}

bool path_exists(std::string_view path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(to_wide_nul(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

core::IoResult<void> copy_file(std::string_view from, std::string_view to)
{
    if (!CopyFileW(to_wide_nul(from).c_str(), to_wide_nul(to).c_str(), FALSE))
        return last_error();
    return {};
}

core::IoResult<void> write_whole_file(std::string_view path, std::string_view bytes)
{
    UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return last_error();
    size_t written = 0;
    while (written < bytes.size()) {
        auto const chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file.get(), bytes.data() + written, chunk, &done, nullptr))
            return last_error();
        if (done == 0)
            return core::IoError::from_os_code(ERROR_WRITE_FAULT);
        written += done;
    }
    return {};
}

} // namespace vumo::app
