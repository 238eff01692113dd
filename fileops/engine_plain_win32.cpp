#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/engine.h"
#include "fileops/internal/engine_routes.h"
#include "fileops/item_failure.h"
#include "fileops/long_paths.h"
#include "fileops/path_join.h"
#include "fileops/purge.h"
#include "fileops/tree_transfer.h"
#include "fileops/unique_name.h"
#include "fileops/volume_support.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <shellapi.h>

namespace vumo::fileops::internal {

namespace {

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

int32_t last_hresult() { return hresult_from_win32(GetLastError()); }

std::string shown_name(std::string_view path) { return to_valid_utf8(core::last_component(path)); }

bool exists(std::string_view path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_folder(std::string_view path)
{
    DWORD const attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name the copy engine would give an item that meets a taken name.
std::string free_name_in(std::string_view folder, std::string_view name, bool folder_item)
{
    return unique_name(
        name, folder_item, [&](std::string_view candidate) { return exists(path_join(folder, candidate)); });
}

void set_weighted_total(FileOp const& request, OpProgress* progress)
{
    if (!progress)
        return;
    uint64_t total = 0;
    for (auto const& step : request.steps) {
        auto const size = measure_tree(step.source, progress);
        total += size.bytes + size.items * item_work_units;
    }
    progress->work_done.store(0, std::memory_order_relaxed);
    progress->work_total.store(total, std::memory_order_relaxed);
    progress->weighted_work.store(true, std::memory_order_relaxed);
}

void transfer_steps(FileOp const& request, EngineSink& sink, std::vector<ItemFailure>& failures, EngineRun& run)
{
    bool const move = request.kind.tag() == FileOpKind::Tag::Move;
    OpProgress* progress = sink.progress();
    set_weighted_total(request, progress);
    for (auto const& step : request.steps) {
        if (stop_requested(progress)) {
            run.aborted = true;
            return;
        }
        std::optional<std::string_view> asked_name;
        if (step.action.kind == StepAction::Kind::NewName)
            asked_name = step.action.new_name;
        int32_t const pre = move ? sink.pre_move(step.source, step.target_folder, asked_name)
                                 : sink.pre_copy(step.source, step.target_folder, asked_name);
        if (pre == hr_cancelled) {
            run.aborted = true;
            return;
        }
        if (pre < 0)
            continue; // refused and recorded
        bool const source_is_folder = is_folder(step.source);
        std::string name = step.action.kind == StepAction::Kind::NewName
            ? step.action.new_name
            : std::string(core::last_component(step.source));
        auto replace = ReplaceExisting::No;
        std::string target = path_join(step.target_folder, name);
        if (step.action.kind == StepAction::Kind::Replace && exists(target)) {
            if (source_is_folder || is_folder(target)) {
                int32_t const hr = hresult_from_win32(ERROR_ALREADY_EXISTS);
                move ? sink.post_move(step.source, shown_name(step.source), hr, std::nullopt)
                     : sink.post_copy(step.source, shown_name(step.source), hr, std::nullopt);
                continue;
            }
            replace = ReplaceExisting::Yes;
        } else if (exists(target)) {
            name = free_name_in(step.target_folder, name, source_is_folder);
            target = path_join(step.target_folder, name);
        }
        auto result
            = transfer_item(step.source, target, move ? TransferMode::Move : TransferMode::Copy, replace, progress);
        for (auto& failure : result.failures)
            failures.push_back(std::move(failure));
        if (move && !result.complete) {
            // Part of a folder went: each moved file is undone on its own.
            for (auto const& pair : result.moved_files)
                sink.recorder().record_moved(0, pair.from, pair.to);
        } else if (result.made) {
            move ? sink.post_move(step.source, shown_name(step.source), 0, target)
                 : sink.post_copy(step.source, shown_name(step.source), 0, target);
        }
        if (result.stopped) {
            run.aborted = true;
            return;
        }
    }
}

void delete_for_good(FileOp const& request, EngineSink& sink, std::vector<ItemFailure>& failures, EngineRun& run)
{
    RetryBudget budget;
    for (auto const& path : request.kind.items()) {
        if (sink.pre_delete() == hr_cancelled) {
            run.aborted = true;
            return;
        }
        std::vector<PurgeFailure> purge_failures;
        auto const outcome = purge_items(path, sink.progress(), budget, purge_failures);
        for (auto const& failure : purge_failures)
            failures.push_back(item_failure_from_io(core::strip_verbatim_prefix(failure.path), failure.error));
        if (outcome == PurgeOutcome::Cancelled) {
            run.aborted = true;
            return;
        }
    }
}

// The shell's own recycling, one item at a time so that a stop is heard between items. It cannot
// say where an item went, so the run is not undoable.
void recycle(FileOp const& request, EngineSink& sink, std::vector<ItemFailure>& failures, EngineRun& run)
{
    run.untracked = true;
    for (auto const& path : request.kind.items()) {
        if (sink.pre_delete() == hr_cancelled) {
            run.aborted = true;
            return;
        }
        if (path_is_missing(path)) {
            if (sink.progress())
                sink.progress()->add_items(1);
            continue;
        }
        std::wstring from = to_wide_nul(shorten_long_path(core::strip_verbatim_prefix(path)));
        from.push_back(L'\0'); // the list ends with two
        SHFILEOPSTRUCTW operation {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.c_str();
        operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
        int const code = SHFileOperationW(&operation);
        if (code == 0 && !operation.fAnyOperationsAborted && path_is_missing(path)) {
            if (sink.progress())
                sink.progress()->add_items(1);
            continue;
        }
        if (operation.fAnyOperationsAborted) {
            run.aborted = true;
            return;
        }
        // The shell's codes are its own, older ones; those in the Windows range say the most.
        int32_t const hr
            = hresult_from_win32(code > 0 && code < 0x71 ? static_cast<uint32_t>(code) : ERROR_ACCESS_DENIED);
        failures.push_back({ core::strip_verbatim_prefix(path), reason_of_hresult(hr), hresult_text(hr), {} });
    }
}

void rename_one(std::string_view item, std::string_view new_name, EngineSink& sink, EngineRun& run)
{
    auto const parent = core::parent_folder(item);
    std::optional<std::string_view> folder;
    if (!parent.empty() && parent != item)
        folder = parent;
    int32_t const pre = sink.pre_rename(item, folder, new_name);
    if (pre == hr_cancelled) {
        run.aborted = true;
        return;
    }
    if (pre < 0)
        return;
    if (!folder) {
        sink.post_rename(item, shown_name(item), hresult_from_win32(ERROR_INVALID_NAME), std::nullopt);
        return;
    }
    std::string const target = path_join(*folder, new_name);
    if (MoveFileExW(wide(item).c_str(), wide(target).c_str(), 0))
        sink.post_rename(item, shown_name(item), 0, target);
    else
        sink.post_rename(item, shown_name(item), last_hresult(), std::nullopt);
}

void make_new_item(std::string_view parent, std::string_view name, bool folder_item, EngineSink& sink, EngineRun& run)
{
    int32_t const pre = sink.pre_new_item(parent, name);
    if (pre == hr_cancelled) {
        run.aborted = true;
        return;
    }
    if (pre < 0)
        return;
    std::string const free = free_name_in(parent, name, folder_item);
    std::string const path = path_join(parent, free);
    int32_t hr = 0;
    if (folder_item) {
        if (!CreateDirectoryW(wide(path).c_str(), nullptr))
            hr = last_hresult();
    } else {
        UniqueFile file(
            CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            hr = last_hresult();
    }
    sink.post_new_item(parent, name, hr, hr == 0 ? std::optional<std::string_view>(path) : std::nullopt);
}

} // namespace

EngineRun run_plain(FileOp const& request, EngineSink* sink, std::vector<ItemFailure>& failures)
{
    EngineRun run;
    std::optional<EngineSink> own_sink;
    if (!sink) {
        own_sink.emplace(nullptr, EngineSink::Tables {});
        sink = &*own_sink;
    }
    auto const& kind = request.kind;
    switch (kind.tag()) {
    case FileOpKind::Tag::Copy:
    case FileOpKind::Tag::Move:
        sink->leave_transfer_counts_to_route();
        transfer_steps(request, *sink, failures, run);
        break;
    case FileOpKind::Tag::Delete:
        if (kind.is_recycle())
            recycle(request, *sink, failures, run);
        else
            delete_for_good(request, *sink, failures, run);
        break;
    case FileOpKind::Tag::Rename: {
        auto const& rename = *kind.get<FileOpKind::Rename>();
        rename_one(rename.item, rename.new_name, *sink, run);
        break;
    }
    case FileOpKind::Tag::RenameMany:
        for (auto const& pair : kind.get<FileOpKind::RenameMany>()->renames) {
            rename_one(pair.item, pair.new_name, *sink, run);
            if (run.aborted)
                break;
        }
        break;
    case FileOpKind::Tag::NewFolder: {
        auto const& folder = *kind.get<FileOpKind::NewFolder>();
        make_new_item(folder.parent, folder.name, true, *sink, run);
        break;
    }
    case FileOpKind::Tag::NewFile: {
        auto const& file = *kind.get<FileOpKind::NewFile>();
        make_new_item(file.parent, file.name, false, *sink, run);
        break;
    }
    }
    return run;
}

} // namespace vumo::fileops::internal
