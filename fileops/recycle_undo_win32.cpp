#include "fileops/recycle_undo.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/file_op.h"
#include "fileops/path_join.h"
#include "fileops/runner.h"
#include "fileops/shell_notify.h"
#include "fileops/tree_transfer.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

namespace vumo::fileops {

namespace {

constexpr char const* log_target = "vumo_fileops::undo";

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

// The item's own attributes, a link not followed; none when they cannot be read, with the reason.
std::optional<DWORD> own_attributes(std::string_view path, DWORD* error = nullptr)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return data.dwFileAttributes;
    if (error)
        *error = GetLastError();
    return std::nullopt;
}

bool is_not_found(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

} // namespace

bool ensure_folder_with_notice(std::string_view folder)
{
    DWORD error = 0;
    if (own_attributes(folder, &error) || !is_not_found(error))
        return true;
    // The topmost missing folder is the one the shell is told of.
    std::string topmost(folder);
    for (std::string_view parent = core::parent_folder(folder); !parent.empty() && parent != topmost;
        parent = core::parent_folder(parent)) {
        DWORD parent_error = 0;
        if (own_attributes(parent, &parent_error) || !is_not_found(parent_error))
            break;
        topmost = std::string(parent);
    }
    std::vector<std::string> chain;
    for (std::string_view at = folder;; at = core::parent_folder(at)) {
        chain.emplace_back(at);
        if (at == topmost || core::parent_folder(at).empty())
            break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!CreateDirectoryW(wide(*it).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            DWORD const code = GetLastError();
            VUMO_LOG_WARN(log_target, "undo: {} can't be made: {}", std::string(folder),
                log_text_for_os_error(code, system_message(code)));
            return false;
        }
    }
    FileChange const made[] = { FileChange::created(core::strip_verbatim_prefix(topmost), true) };
    notify_shell_of_changes(made);
    return true;
}

EngineOutcome undo_from_recycle_bin(UndoRecord const& record, HWND__* owner, SharedProgress const& progress)
{
    if (record.form() == UndoRecord::Form::Created)
        return perform_with_copy_engine(
            file_op_of(FileOpKind::Delete { record.created_paths(), true }), owner, progress);
    if (record.form() != UndoRecord::Form::Moves)
        return EngineOutcome::success();

    std::vector<FileChange> moved;
    std::vector<ItemFailure> failures;
    bool stopped = false;
    for (auto const& item : record.moved_items()) {
        if (stop_requested(progress.get())) {
            stopped = true;
            break;
        }
        std::string const target = path_join(item.folder, item.name);
        ensure_folder_with_notice(item.folder);
        // A name taken meanwhile at the former place is the user's: it is left alone.
        if (own_attributes(target)) {
            failures.push_back({ core::strip_verbatim_prefix(target), FailureReason::NameTaken, {}, {} });
            continue;
        }
        auto const attributes = own_attributes(item.current);
        auto result = transfer_item(item.current, target, TransferMode::Move, ReplaceExisting::No, progress.get());
        if (result.gone) {
            failures.push_back({ core::strip_verbatim_prefix(item.current), FailureReason::Gone, {}, {} });
            continue;
        }
        failures.insert(failures.end(), std::make_move_iterator(result.failures.begin()),
            std::make_move_iterator(result.failures.end()));
        if (result.complete) {
            bool const folder = attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY)
                && !(*attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            moved.push_back(FileChange::moved(
                core::strip_verbatim_prefix(item.current), core::strip_verbatim_prefix(target), folder));
        }
        if (result.stopped) {
            stopped = true;
            break;
        }
    }
    notify_shell_of_changes(moved);

    // The records of items that have left the bin.
    for (auto const& item : record.moved_items()) {
        auto const beside = record_beside_entry(item.current);
        if (!beside || own_attributes(item.current))
            continue;
        auto const attributes = own_attributes(*beside);
        if (attributes && !(*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            DeleteFileW(wide(*beside).c_str());
    }

    auto outcome = stopped ? EngineOutcome::stopped(UndoRecord::nothing()) : EngineOutcome::success();
    add_failures_to_outcome(outcome, std::move(failures));
    return outcome;
}

} // namespace vumo::fileops
