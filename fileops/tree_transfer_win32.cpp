#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "fileops/item_failure.h"
#include "fileops/path_join.h"
#include "fileops/tree_transfer.h"
#include "fileops/volume_support.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <optional>

namespace vumo::fileops {

namespace {

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

ItemFailure failure_of(std::string_view path, core::IoError const& error)
{
    return item_failure_from_io(core::strip_verbatim_prefix(path), error);
}

ItemFailure failure_of_code(std::string_view path, DWORD code)
{
    return failure_of(path, core::IoError::from_os_code(static_cast<int32_t>(code)));
}

void count_item(OpProgress* progress)
{
    if (!progress)
        return;
    progress->add_items(1);
    if (progress->weighted_work.load(std::memory_order_relaxed))
        progress->add_work(item_work_units);
}

// The path is `base` or lies below it.
bool lies_within(std::string_view path, std::string_view base)
{
    auto const p = core::location_lookup_key(path);
    auto const b = core::location_lookup_key(base);
    return p.starts_with(b) && (p.size() == b.size() || b.back() == '\\' || p[b.size()] == '\\');
}

struct Listed {
    std::string name;
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
    uint64_t size = 0;
};

// The folder's entries, "." and ".." left out; the error of a folder that cannot be listed.
std::optional<DWORD> list_folder(std::string_view folder, std::vector<Listed>& out)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(wide(core::search_pattern(folder)).c_str(), FindExInfoBasic, &data,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        DWORD const code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? std::nullopt : std::optional<DWORD>(code);
    }
    do {
        std::wstring_view const name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        uint64_t const size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        out.push_back({ to_wtf8(name), data.dwFileAttributes,
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0, size });
    } while (FindNextFileW(find.get(), &data));
    DWORD const code = GetLastError();
    if (code != ERROR_NO_MORE_FILES)
        return code;
    return std::nullopt;
}

struct ItemFacts {
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

std::optional<ItemFacts> facts_of(std::string_view path, DWORD& error)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(wide(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        error = GetLastError();
        return std::nullopt;
    }
    return ItemFacts { data.dwFileAttributes,
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0 };
}

bool delete_source_file(std::string_view path, DWORD& error)
{
    std::wstring const w = wide(path);
    if (DeleteFileW(w.c_str()))
        return true;
    error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        DWORD const attributes = GetFileAttributesW(w.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
            if (DeleteFileW(w.c_str()))
                return true;
            error = GetLastError();
            SetFileAttributesW(w.c_str(), attributes);
        }
    }
    return false;
}

// One file: copied, and for a move its source removed; a source that stays takes its copy back.
// Gives whether the file now lies at the target.
bool transfer_file(std::string_view source, std::string_view target, TransferMode mode, ReplaceExisting replace,
    OpProgress* progress, TransferResult& result)
{
    // A rename first: on one volume it moves the file whole, and never half.
    if (mode == TransferMode::Move && replace == ReplaceExisting::No
        && MoveFileExW(wide(source).c_str(), wide(target).c_str(), 0)) {
        count_item(progress);
        return true;
    }
    auto copied = copy_file_into_place(source, target, replace, progress);
    if (!copied) {
        DWORD error = 0;
        if (is_stop_error(copied.error()))
            result.stopped = true;
        // A file someone else removed before its turn had nothing left to copy: no failure, as
        // with a whole item that went.
        else if (facts_of(source, error) || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
            result.failures.push_back(failure_of(source, copied.error()));
        return false;
    }
    if (mode == TransferMode::Move) {
        DWORD error = 0;
        if (!delete_source_file(source, error)) {
            std::wstring const w = wide(target);
            SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(w.c_str());
            result.failures.push_back(failure_of_code(source, error));
            return false;
        }
    }
    count_item(progress);
    return true;
}

void set_folder_times(std::string_view source, std::string_view target)
{
    UniqueFile from(
        CreateFileW(wide(source).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILETIME created, accessed, written;
    if (!from || !GetFileTime(from.get(), &created, &accessed, &written))
        return;
    UniqueFile to(
        CreateFileW(wide(target).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (to)
        SetFileTime(to.get(), &created, nullptr, &written);
}

struct Step {
    std::string source;
    std::string target;
    bool leave = false; // the folder's contents are done
    size_t failures_before = 0;
    bool stopped_inside = false;
};

} // namespace

TransferResult transfer_item(
    std::string_view source, std::string_view target, TransferMode mode, ReplaceExisting replace, OpProgress* progress)
{
    TransferResult result;
    if (stop_requested(progress)) {
        result.stopped = true;
        return result;
    }
    DWORD error = 0;
    auto const facts = facts_of(source, error);
    if (!facts) {
        // An item that went before its turn counts as done, not as failed.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            result.failures.push_back(failure_of_code(source, error));
        else
            result.gone = true;
        return result;
    }
    if (is_link_entry(facts->attributes, facts->reparse_tag)) {
        result.failures.push_back(failure_of_code(source, ERROR_NOT_SUPPORTED));
        return result;
    }
    if (!(facts->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        result.made = transfer_file(source, target, mode, replace, progress, result);
        result.complete = result.made;
        return result;
    }
    // A folder never goes into itself: the walk would copy what it makes.
    if (lies_within(target, source)) {
        result.failures.push_back(failure_of_code(source, ERROR_INVALID_PARAMETER));
        return result;
    }
    // A whole folder on one volume moves in one rename.
    if (mode == TransferMode::Move && MoveFileExW(wide(source).c_str(), wide(target).c_str(), 0)) {
        count_item(progress);
        result.made = result.complete = true;
        return result;
    }

    auto const hooks = copy_hooks_for_testing();
    std::vector<Step> stack;
    stack.push_back({ std::string(source), std::string(target) });
    std::vector<MovedPair> moved;
    bool top = true;
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        if (step.leave) {
            if (hooks && hooks->folder_done)
                hooks->folder_done(step.source);
            bool const inner_ok = result.failures.size() == step.failures_before && !result.stopped;
            set_folder_times(step.source, step.target);
            if (mode == TransferMode::Move && inner_ok) {
                std::wstring const w = wide(step.source);
                DWORD const attributes = GetFileAttributesW(w.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
                    SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
                if (!RemoveDirectoryW(w.c_str()))
                    result.failures.push_back(failure_of_code(step.source, GetLastError()));
            }
            continue;
        }
        if (stop_requested(progress)) {
            result.stopped = true;
            break;
        }
        std::vector<Listed> entries;
        if (auto const failed = list_folder(step.source, entries)) {
            result.failures.push_back(failure_of_code(step.source, *failed));
            continue;
        }
        if (!CreateDirectoryExW(wide(step.source).c_str(), wide(step.target).c_str(), nullptr)
            && !CreateDirectoryW(wide(step.target).c_str(), nullptr)) {
            result.failures.push_back(failure_of_code(step.source, GetLastError()));
            continue;
        }
        if (top)
            result.made = true;
        top = false;
        count_item(progress);
        stack.push_back({ step.source, step.target, true, result.failures.size() });
        std::vector<Step> folders;
        for (auto const& entry : entries) {
            std::string const from = path_join(step.source, entry.name);
            std::string const to = path_join(step.target, entry.name);
            if (is_link_entry(entry.attributes, entry.reparse_tag)) {
                result.failures.push_back(failure_of_code(from, ERROR_NOT_SUPPORTED));
                continue;
            }
            if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back({ from, to });
                continue;
            }
            if (stop_requested(progress)) {
                result.stopped = true;
                break;
            }
            if (transfer_file(from, to, mode, ReplaceExisting::No, progress, result) && mode == TransferMode::Move)
                moved.push_back({ from, to });
            if (result.stopped)
                break;
        }
        if (result.stopped) {
            // Folders already made keep their times; nothing else is started.
            while (!stack.empty() && !stack.back().leave)
                stack.pop_back();
            continue;
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            stack.push_back(std::move(*it));
    }
    result.complete = result.made && result.failures.empty() && !result.stopped;
    if (!result.complete && mode == TransferMode::Move)
        result.moved_files = std::move(moved);
    return result;
}

TreeSize measure_tree(std::string_view path, OpProgress const* progress)
{
    TreeSize size;
    DWORD error = 0;
    auto const facts = facts_of(path, error);
    if (!facts)
        return size;
    size.items = 1;
    if (!(facts->attributes & FILE_ATTRIBUTE_DIRECTORY) || is_link_entry(facts->attributes, facts->reparse_tag)) {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
            size.bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return size;
    }
    std::vector<std::string> stack { std::string(path) };
    while (!stack.empty() && !stop_requested(progress)) {
        std::string const folder = std::move(stack.back());
        stack.pop_back();
        std::vector<Listed> entries;
        if (list_folder(folder, entries))
            continue;
        for (auto const& entry : entries) {
            ++size.items;
            if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link_entry(entry.attributes, entry.reparse_tag))
                stack.push_back(path_join(folder, entry.name));
            else
                size.bytes += entry.size;
        }
    }
    return size;
}

} // namespace vumo::fileops
