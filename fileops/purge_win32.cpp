#include "core/fs/local_paths.h"
#include "fileops/path_join.h"
#include "fileops/purge.h"
#include "fileops/volume_support.h"
#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <algorithm>
#include <thread>

namespace vumo::fileops {

namespace {

bool is_gone(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE
        || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

bool is_transient(DWORD code)
{
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

std::wstring wide(std::string_view path) { return to_wide_nul(purge_call_path(path)); }

enum class LeafKind : uint8_t { File, DirLink };

struct PurgeLeaf {
    std::string path;
    bool read_only = false;
    LeafKind kind = LeafKind::File;
};

struct Subfolder {
    std::string path;
    bool read_only = false;
};

// Deleting a file: DeleteFileW, and on a denial the deletion that ignores the read-only mark and
// lets the name go at once (where the system has it).
DWORD delete_file(std::string_view path)
{
    std::wstring const w = wide(path);
    if (DeleteFileW(w.c_str()))
        return 0;
    DWORD const code = GetLastError();
    if (code != ERROR_ACCESS_DENIED)
        return code;
    UniqueFile file(CreateFileW(w.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return ERROR_ACCESS_DENIED;
    // FILE_DISPOSITION_FLAG_DELETE | POSIX_SEMANTICS | IGNORE_READONLY_ATTRIBUTE
    ULONG flags = 0x13;
    if (!SetFileInformationByHandle(file.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &flags, sizeof flags))
        return ERROR_ACCESS_DENIED;
    return 0;
}

DWORD remove_folder(std::string_view path) { return RemoveDirectoryW(wide(path).c_str()) ? 0 : GetLastError(); }

// After a denial on a read-only entry: the mark is cleared and the deletion tried once more.
DWORD clear_read_only_and_retry(std::string_view path, bool folder)
{
    std::wstring const w = wide(path);
    DWORD const attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    if (!SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return GetLastError();
    return folder ? remove_folder(path) : delete_file(path);
}

// One deletion with the read-only handling (when asked) and the retry rule.
DWORD delete_with_retries(
    std::string_view path, bool folder, bool read_only, bool read_only_handling, RetryBudget& budget, bool retries)
{
    uint32_t retried = 0;
    for (;;) {
        DWORD code = folder ? remove_folder(path) : delete_file(path);
        if (code == ERROR_ACCESS_DENIED && read_only && read_only_handling)
            code = clear_read_only_and_retry(path, folder);
        if (code == 0 || !retries || !is_transient(code) || retried >= budget.max_retries || !budget.take_pause())
            return code;
        ++retried;
        std::this_thread::sleep_for(budget.delay);
    }
}

DWORD delete_leaf(PurgeLeaf const& leaf, RetryBudget& budget)
{
    if (leaf.kind == LeafKind::DirLink)
        return delete_with_retries(leaf.path, true, false, false, budget, true);
    return delete_with_retries(leaf.path, false, leaf.read_only, true, budget, true);
}

core::IoError os_error(DWORD code) { return core::IoError::from_os_code(static_cast<int32_t>(code)); }

struct Examined {
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

std::optional<Examined> examine(std::string_view path, DWORD& error)
{
    std::wstring const w = wide(path);
    UniqueFile file(CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) {
        FILE_ATTRIBUTE_TAG_INFO info {};
        if (GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info))
            return Examined { info.FileAttributes, info.ReparseTag };
        BY_HANDLE_FILE_INFORMATION basic {};
        if (GetFileInformationByHandle(file.get(), &basic))
            return Examined { basic.dwFileAttributes, 0 };
        error = GetLastError();
        return std::nullopt;
    }
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return std::nullopt;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(w.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        error = GetLastError();
        return std::nullopt;
    }
    return Examined { data.dwFileAttributes, data.dwReserved0 };
}

// The folder's entries split into leaves and subfolders, in the listing's order. Names are kept
// exactly as the system has them, so a name that is not valid Unicode is deleted like any other.
std::optional<DWORD> list_for_purge(
    std::string_view folder, std::vector<PurgeLeaf>& leaves, std::vector<Subfolder>& folders)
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
        bool const read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        bool const is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool const link = is_link_entry(data.dwFileAttributes, data.dwReserved0);
        std::string path = path_join(folder, to_wtf8(name));
        if (link)
            leaves.push_back({ std::move(path), read_only, is_folder ? LeafKind::DirLink : LeafKind::File });
        else if (is_folder)
            folders.push_back({ std::move(path), read_only });
        else
            leaves.push_back({ std::move(path), read_only, LeafKind::File });
    } while (FindNextFileW(find.get(), &data));
    return std::nullopt;
}

struct WorkerFailure {
    size_t index = 0;
    DWORD code = 0;
};

// Deletes the leaves on the pool; gives whether a stop was seen.
bool delete_leaves_in_parallel(std::vector<PurgeLeaf> const& leaves, OpProgress* progress, RetryBudget& budget,
    std::vector<PurgeFailure>& failures)
{
    std::atomic<size_t> next { 0 };
    std::atomic<bool> stop { false };
    Locked<std::vector<WorkerFailure>> collected;
    auto work = [&] {
        std::vector<WorkerFailure> own;
        for (;;) {
            if (stop_requested(progress)) {
                stop.store(true);
                break;
            }
            size_t const index = next.fetch_add(1);
            if (index >= leaves.size())
                break;
            DWORD const code = delete_leaf(leaves[index], budget);
            if (code == 0) {
                if (progress)
                    progress->add_items(1);
            } else if (!is_gone(code)) {
                own.push_back({ index, code });
            }
        }
        collected.with_locked([&](std::vector<WorkerFailure>& all) { all.insert(all.end(), own.begin(), own.end()); });
    };
    size_t const workers = std::min<size_t>(purge_thread_count(), leaves.size());
    std::vector<Thread> threads;
    for (size_t i = 1; i < workers; ++i) {
        auto thread = Thread::spawn("purge", [&](std::stop_token) { work(); });
        if (!thread) {
            VUMO_LOG_WARN("vumo_fileops::purge", "permanent delete: no more threads: {}", thread.error());
            break;
        }
        threads.push_back(std::move(*thread));
    }
    work();
    for (auto& thread : threads)
        thread.join();
    auto all = collected.with_locked([](std::vector<WorkerFailure>& list) { return std::move(list); });
    std::sort(all.begin(), all.end(), [](auto const& a, auto const& b) { return a.index < b.index; });
    for (auto const& failure : all)
        failures.push_back({ leaves[failure.index].path, os_error(failure.code) });
    return stop.load();
}

struct WalkStep {
    std::string path;
    bool read_only = false;
    bool leave = false;
    size_t failures_at_listing = 0;
};

} // namespace

unsigned purge_thread_count()
{
    static OnceCell<unsigned> count;
    return count.get_or_init([] {
        SYSTEM_INFO info {};
        GetSystemInfo(&info);
        return purge_thread_count_for(info.dwNumberOfProcessors);
    });
}

std::string purge_call_path(std::string_view path)
{
    if (path.starts_with("\\\\?\\") || path.starts_with("\\??\\"))
        return std::string(path);
    std::wstring const w = to_wide_nul(path);
    size_t const units = w.size() - 1 + 1; // the NUL counted
    bool const drive = path.size() >= 2 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':'
        && (path.size() == 2 || core::is_path_separator(path[2]));
    bool const unc = path.size() >= 2 && core::is_path_separator(path[0]) && core::is_path_separator(path[1]);
    if (units < 248 && (drive || unc))
        return std::string(path);
    DWORD const needed = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::string(path);
    std::wstring full(needed, L'\0');
    DWORD const length = GetFullPathNameW(w.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::string(path);
    full.resize(length);
    if (length + 1 < 248)
        return to_wtf8(full);
    if (full.starts_with(L"\\\\.\\"))
        return "\\\\?\\" + to_wtf8(std::wstring_view(full).substr(4));
    if (full.starts_with(L"\\\\"))
        return "\\\\?\\UNC\\" + to_wtf8(std::wstring_view(full).substr(2));
    return "\\\\?\\" + to_wtf8(full);
}

PurgeOutcome purge_items(
    std::string_view path, OpProgress* progress, RetryBudget& budget, std::vector<PurgeFailure>& failures)
{
    if (stop_requested(progress))
        return PurgeOutcome::Cancelled;
    DWORD error = 0;
    auto const examined = examine(path, error);
    if (!examined) {
        if (!is_gone(error))
            failures.push_back({ std::string(path), os_error(error) });
        return PurgeOutcome::File;
    }
    bool const is_folder = (examined->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool const read_only = (examined->attributes & FILE_ATTRIBUTE_READONLY) != 0;
    bool const link = is_link_entry(examined->attributes, examined->reparse_tag);
    if (link || !is_folder) {
        DWORD const code = delete_with_retries(path, is_folder, read_only, !link, budget, true);
        if (code == 0) {
            if (progress)
                progress->add_items(1);
        } else if (!is_gone(code)) {
            failures.push_back({ std::string(path), os_error(code) });
        }
        return is_folder ? PurgeOutcome::Folder : PurgeOutcome::File;
    }

    std::vector<WalkStep> stack;
    stack.push_back({ std::string(path), read_only, false, 0 });
    while (!stack.empty()) {
        WalkStep step = std::move(stack.back());
        stack.pop_back();
        if (step.leave) {
            if (failures.size() > step.failures_at_listing) {
                // Something inside stayed; its failure accounts for the folder.
                DWORD code = remove_folder(step.path);
                if (code == ERROR_ACCESS_DENIED && step.read_only)
                    code = clear_read_only_and_retry(step.path, true);
                if (code == 0 && progress)
                    progress->add_items(1);
                continue;
            }
            DWORD const code = delete_with_retries(step.path, true, step.read_only, true, budget, true);
            if (code == 0) {
                if (progress)
                    progress->add_items(1);
            } else if (!is_gone(code)) {
                failures.push_back({ step.path, os_error(code) });
            }
            continue;
        }
        if (stop_requested(progress))
            return PurgeOutcome::Cancelled;
        std::vector<PurgeLeaf> leaves;
        std::vector<Subfolder> folders;
        if (auto const failed = list_for_purge(step.path, leaves, folders)) {
            if (!is_gone(*failed))
                failures.push_back({ step.path, os_error(*failed) });
            continue;
        }
        stack.push_back({ step.path, step.read_only, true, failures.size() });
        if (leaves.size() >= 64) {
            if (delete_leaves_in_parallel(leaves, progress, budget, failures))
                return PurgeOutcome::Cancelled;
        } else {
            for (auto const& leaf : leaves) {
                if (stop_requested(progress))
                    return PurgeOutcome::Cancelled;
                DWORD const code = delete_leaf(leaf, budget);
                if (code == 0) {
                    if (progress)
                        progress->add_items(1);
                } else if (!is_gone(code)) {
                    failures.push_back({ leaf.path, os_error(code) });
                }
            }
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            stack.push_back({ std::move(it->path), it->read_only, false, 0 });
    }
    return PurgeOutcome::Folder;
}

} // namespace vumo::fileops
