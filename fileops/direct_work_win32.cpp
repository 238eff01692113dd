#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/internal/direct_work.h"
#include "fileops/item_failure.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

namespace vumo::fileops::internal {

namespace {

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

bool is_folder(std::string_view path)
{
    DWORD const attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void rename_directly(std::string_view item, std::string_view new_name, DirectWork& work)
{
    auto const folder = core::parent_folder(item);
    std::string target(folder);
    if (!target.empty() && !core::is_path_separator(target.back()))
        target += '\\';
    target += new_name;
    bool const folder_item = is_folder(item);
    if (!MoveFileExW(wide(item).c_str(), wide(target).c_str(), 0)) {
        int32_t const hr = hresult_from_win32(GetLastError());
        work.failures.push_back({ core::strip_verbatim_prefix(item), reason_of_hresult(hr), hresult_text(hr), {} });
        return;
    }
    work.changes.push_back(FileChange::moved(std::string(item), target, folder_item));
    work.journal.push_back(JournalEntry::moved(std::string(item), target));
    if (work.progress)
        work.progress->add_items(1);
}

void make_directly(std::string_view path, bool folder, DirectWork& work)
{
    bool made = false;
    if (folder) {
        made = CreateDirectoryW(wide(path).c_str(), nullptr) != 0;
    } else {
        UniqueFile file(
            CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        made = static_cast<bool>(file);
    }
    if (!made) {
        auto const error = core::IoError::from_os_code(static_cast<int32_t>(GetLastError()));
        work.failures.push_back(item_failure_from_io(core::strip_verbatim_prefix(path), error));
        return;
    }
    work.changes.push_back(FileChange::created(std::string(path), folder));
    work.journal.push_back(JournalEntry::created(std::string(path)));
    if (work.progress)
        work.progress->add_items(1);
}

} // namespace vumo::fileops::internal
