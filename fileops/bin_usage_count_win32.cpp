#include "core/fs/local_paths.h"
#include "fileops/bin_usage_count.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::fileops {

namespace {

void make_folders(std::string_view folder)
{
    auto const parent = core::parent_folder(folder);
    if (!parent.empty() && parent != folder
        && GetFileAttributesW(to_wide_nul(parent).c_str()) == INVALID_FILE_ATTRIBUTES)
        make_folders(parent);
    CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr);
}

} // namespace

void save_bin_usage_cache(std::string const& cache_file, std::string const& bytes)
{
    make_folders(core::parent_folder(cache_file));
    std::string temporary = cache_file;
    if (auto const dot = temporary.find_last_of('.'); dot != std::string::npos && dot > temporary.find_last_of('\\'))
        temporary.resize(dot);
    temporary += ".tmp";
    std::wstring const temp = to_wide_nul(temporary);
    auto fail = [] {
        VUMO_LOG_WARN("vumo_fileops::bin_usage", "recycle bin cache not saved: {}",
            core::IoError::from_os_code(static_cast<int32_t>(GetLastError())).to_string());
    };
    {
        UniqueFile file(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return fail();
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            || written != bytes.size())
            return fail();
        if (!FlushFileBuffers(file.get()))
            return fail();
    }
    if (!MoveFileExW(temp.c_str(), to_wide_nul(cache_file).c_str(), MOVEFILE_REPLACE_EXISTING))
        fail();
}

} // namespace vumo::fileops
