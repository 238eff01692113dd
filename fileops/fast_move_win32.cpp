#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "fileops/fast_move.h"
#include "fileops/path_join.h"
#include "fileops/runner.h"
#include "fileops/shell_notify.h"
#include "fileops/volume_support.h"
#include "platform/error.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <unordered_map>
#include <unordered_set>

namespace vumo::fileops {

namespace {

constexpr char const* log_target = "vumo_fileops::fast_move";

bool within(std::string_view path, std::string_view folder)
{
    auto const p = core::location_lookup_key(path);
    auto f = core::location_lookup_key(folder);
    if (f.empty() || !p.starts_with(f))
        return false;
    return p.size() == f.size() || f.back() == '\\' || p[f.size()] == '\\';
}

struct Group {
    std::string destination; // as its first item spells it
    std::vector<size_t> steps;
};

// The destination folder must be a real folder on a local volume, not a link.
std::optional<std::pair<std::string, std::string>> destination_volume(std::string_view destination)
{
    auto volume = volume_of_path(destination);
    if (!volume)
        return std::nullopt;
    auto const entry = find_dir_entry(volume->first);
    if (!entry || !(entry->attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    if (is_link_entry(entry->attributes, entry->reparse_tag))
        return std::nullopt;
    return volume;
}

} // namespace

EngineOutcome fast_move_items(FileOp const& request, HWND__* owner, SharedProgress const& progress)
{
    OpProgress* record = progress.get();
    std::vector<PlanStep> engine_steps;
    std::vector<Group> groups;
    std::unordered_map<std::string, size_t> group_of;
    for (size_t i = 0; i < request.steps.size(); ++i) {
        auto const& step = request.steps[i];
        if (step.action.kind != StepAction::Kind::Plain) {
            engine_steps.push_back(step);
            continue;
        }
        auto const key = core::location_lookup_key(step.target_folder);
        auto [found, added] = group_of.try_emplace(key, groups.size());
        if (added)
            groups.push_back({ step.target_folder, {} });
        groups[found->second].steps.push_back(i);
    }

    std::vector<MovedItem> moved_items;
    bool cancelled = false;
    for (auto const& group : groups) {
        if (stop_requested(record)) {
            cancelled = true;
            break;
        }
        std::vector<std::string> left;
        std::vector<FileChange> changes;
        std::vector<MovedPair> pairs;
        auto leave_all = [&] {
            for (size_t const index : group.steps)
                left.push_back(request.steps[index].source);
        };
        auto const destination = destination_volume(group.destination);
        bool sources_apart = true;
        if (destination) {
            std::unordered_set<std::string> keys;
            for (size_t const index : group.steps)
                sources_apart
                    = keys.insert(core::location_lookup_key(request.steps[index].source)).second && sources_apart;
            for (size_t const index : group.steps) {
                std::string_view current = request.steps[index].source;
                for (;;) {
                    auto const parent = core::parent_folder(current);
                    if (parent.empty() || parent == current)
                        break;
                    if (keys.contains(core::location_lookup_key(parent)))
                        sources_apart = false;
                    current = parent;
                }
            }
        }
        if (!destination || !sources_apart) {
            leave_all();
        } else {
            auto const& [canonical_destination, destination_volume_key] = *destination;
            std::unordered_set<std::string> names;
            std::unordered_map<std::string, std::optional<std::pair<std::string, std::string>>> source_folders;
            for (size_t const index : group.steps) {
                auto const& source = request.steps[index].source;
                if (stop_requested(record)) {
                    cancelled = true;
                    break;
                }
                auto const name = core::last_component(source);
                auto const folder = core::parent_folder(source);
                if (name.empty() || folder.empty() || folder == source) {
                    left.push_back(source);
                    continue;
                }
                bool const name_claimed = !names.insert(core::to_lower(to_valid_utf8(name))).second;
                auto folder_key = core::location_lookup_key(folder);
                auto cached = source_folders.find(folder_key);
                if (cached == source_folders.end())
                    cached = source_folders.emplace(folder_key, volume_of_path(folder)).first;
                if (!cached->second) {
                    left.push_back(source);
                    continue;
                }
                auto const& [canonical_folder, source_volume_key] = *cached->second;
                std::string const canonical_source = path_join(canonical_folder, name);
                auto const entry = find_dir_entry(canonical_source);
                if (!entry) {
                    left.push_back(source);
                    continue;
                }
                bool stored_claimed = false;
                bool const stored_differs = !equal_ignoring_ascii_case(entry->name, name);
                if (stored_differs)
                    stored_claimed = !names.insert(core::to_lower(to_valid_utf8(entry->name))).second;
                bool const rename_here
                    = core::location_lookup_key(canonical_folder) != core::location_lookup_key(canonical_destination)
                    && !(entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    && source_volume_key == destination_volume_key
                    && path_is_missing(path_join(canonical_destination, name))
                    && (!stored_differs || path_is_missing(path_join(canonical_destination, entry->name)))
                    && !name_claimed && !stored_claimed && !within(canonical_destination, canonical_source);
                if (!rename_here) {
                    left.push_back(source);
                    continue;
                }
                std::string const target = path_join(canonical_destination, entry->name);
                if (!MoveFileExW(to_wide_nul(canonical_source).c_str(), to_wide_nul(target).c_str(), 0)) {
                    int32_t const hr = hresult_from_win32(GetLastError());
                    VUMO_LOG_DEBUG(log_target, "fast move: {} left to Windows: {}", source,
                        log_text_for_os_error(hr, system_message(hr)));
                    left.push_back(source);
                    continue;
                }
                std::string const old_path = path_join(folder, entry->name);
                std::string const new_path = path_join(group.destination, entry->name);
                bool const is_folder = (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                changes.push_back(FileChange::moved(old_path, new_path, is_folder));
                pairs.push_back({ old_path, new_path });
                if (record)
                    record->add_items(1);
            }
        }
        if (!pairs.empty()) {
            VUMO_LOG_INFO(log_target, "fast move: {} renamed, {} left to Windows", pairs.size(), left.size());
            notify_shell_of_changes(changes);
            auto items = moved_item_records(pairs);
            moved_items.insert(moved_items.end(), items.begin(), items.end());
        }
        if (cancelled)
            break;
        std::unordered_set<std::string> left_keys;
        for (auto const& path : left)
            left_keys.insert(core::location_lookup_key(path));
        for (size_t const index : group.steps) {
            if (left_keys.contains(core::location_lookup_key(request.steps[index].source)))
                engine_steps.push_back(request.steps[index]);
        }
    }

    EngineOutcome outcome = EngineOutcome::success();
    if (cancelled) {
        outcome = EngineOutcome::stopped(UndoRecord::nothing());
    } else if (!engine_steps.empty()) {
        outcome = copy_refused_items_with_engine(file_op_with_items(request, std::move(engine_steps)), owner, progress);
    }
    // Source folders the plan merged into the destination stay only when something is left in them.
    if (!cancelled) {
        std::vector<FileChange> removed;
        for (auto const& folder : request.merged_folders) {
            if (RemoveDirectoryW(to_wide_nul(folder).c_str()))
                removed.push_back(FileChange::removed(folder, true));
            else
                VUMO_LOG_DEBUG(log_target, "{} stays: {}", folder, hresult_text(hresult_from_win32(GetLastError())));
        }
        notify_shell_of_changes(removed);
    }
    for (auto const& file : request.leftover_files) {
        if (DeleteFileW(to_wide_nul(file).c_str()))
            notify_shell_of_changes(std::vector { FileChange::removed(file, false) });
        else
            VUMO_LOG_DEBUG(log_target, "{} stays: {}", file, hresult_text(hresult_from_win32(GetLastError())));
    }
    outcome.record = merge_undo_records(std::move(outcome.record), std::move(moved_items));
    return outcome;
}

} // namespace vumo::fileops
