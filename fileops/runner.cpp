#include "fileops/runner.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "fileops/engine.h"
#include "fileops/holders.h"
#include "fileops/internal/direct_work.h"
#include "fileops/item_failure.h"
#include "fileops/long_paths.h"
#include "fileops/shell_notify.h"

#include <algorithm>

namespace vumo::fileops {

namespace {

bool same_path(std::string_view a, std::string_view b)
{
    return core::location_lookup_key(a) == core::location_lookup_key(b);
}

// A rename that involves a path past the classic limit: the shell cannot reach it.
bool rename_needs_direct_work(std::string_view item, std::string_view new_name)
{
    auto const parent = core::parent_folder(item);
    if (parent.empty() || parent == item)
        return false;
    std::string target(parent);
    if (!core::is_path_separator(target.back()))
        target += '\\';
    target += new_name;
    return core::is_long_path(item) || core::is_long_path(target);
}

} // namespace

EngineOutcome perform_with_copy_engine(
    FileOp const& given, HWND__* owner, SharedProgress const& progress, bool elevated)
{
    auto const& kind = given.kind;
    bool const transfer = kind.tag() == FileOpKind::Tag::Copy || kind.tag() == FileOpKind::Tag::Move;
    FileOp request = (transfer && given.steps.empty() && !kind.items().empty()) ? [&] {
        FileOp planned = prepare_engine_plan(kind);
        planned.replace_guards = given.replace_guards;
        planned.merged_folders = given.merged_folders;
        planned.no_confirmation = given.no_confirmation;
        planned.leftover_files = given.leftover_files;
        return planned;
    }()
                                                                                   : given;

    // Long items of a recycle or move reach the shell by their short names; its reports are
    // matched back to the full paths.
    std::vector<LongPathSubstitution> substitutions;
    if (kind.is_recycle())
        substitutions = long_path_substitutions(kind.items(), system_short_names());
    else if (kind.tag() == FileOpKind::Tag::Move) {
        std::vector<std::string> sources;
        for (auto const& step : request.steps)
            sources.push_back(step.source);
        substitutions = long_path_substitutions(sources, system_short_names());
    }

    EngineSink::Tables tables;
    if (kind.is_recycle() || (kind.tag() == FileOpKind::Tag::Delete && elevated)) {
        std::vector<ItemKey> keys;
        for (auto const& item : kind.items()) {
            if (auto key = item_key_of_path(item))
                keys.push_back(std::move(*key));
        }
        for (auto const& substitution : substitutions)
            keys.push_back(substitution.key);
        tables.own_items = std::move(keys);
    }
    if (transfer)
        tables.plan_entries = request.replace_guards;
    else if (elevated && kind.tag() < FileOpKind::Tag::NewFolder)
        tables.plan_entries = std::vector<ReplaceGuard> {};
    EngineSink sink(progress, std::move(tables));

    std::vector<ItemFailure> failures;
    std::vector<JournalEntry> journal;
    std::vector<FileChange> direct_changes;
    std::optional<FileOp> for_engine = request;
    if (!elevated) {
        auto direct = internal::DirectWork { failures, journal, direct_changes, progress.get() };
        switch (kind.tag()) {
        case FileOpKind::Tag::Rename: {
            auto const& rename = *kind.get<FileOpKind::Rename>();
            if (rename_needs_direct_work(rename.item, rename.new_name)) {
                internal::rename_directly(rename.item, rename.new_name, direct);
                for_engine.reset();
            }
            break;
        }
        case FileOpKind::Tag::RenameMany: {
            std::vector<RenamePair> rest;
            bool any_direct = false;
            for (auto const& pair : kind.get<FileOpKind::RenameMany>()->renames) {
                if (rename_needs_direct_work(pair.item, pair.new_name)) {
                    internal::rename_directly(pair.item, pair.new_name, direct);
                    any_direct = true;
                } else {
                    rest.push_back(pair);
                }
            }
            if (any_direct) {
                if (rest.empty())
                    for_engine.reset();
                else
                    for_engine = file_op_of(FileOpKind::RenameMany { std::move(rest) });
            }
            break;
        }
        case FileOpKind::Tag::NewFolder:
        case FileOpKind::Tag::NewFile: {
            bool const folder = kind.tag() == FileOpKind::Tag::NewFolder;
            auto const& parent
                = folder ? kind.get<FileOpKind::NewFolder>()->parent : kind.get<FileOpKind::NewFile>()->parent;
            auto const& name = folder ? kind.get<FileOpKind::NewFolder>()->name : kind.get<FileOpKind::NewFile>()->name;
            std::string path(parent);
            if (!path.empty() && !core::is_path_separator(path.back()))
                path += '\\';
            path += name;
            if (core::is_long_path(path)) {
                internal::make_directly(path, folder, direct);
                for_engine.reset();
            }
            break;
        }
        default:
            break;
        }
        notify_shell_of_changes(direct_changes);
    }

    EngineRun run;
    if (for_engine)
        run = run_copy_engine(*for_engine, owner, &sink, failures, elevated);

    auto sink_journal = sink.recorder().take_journal();
    journal.insert(journal.end(), sink_journal.begin(), sink_journal.end());
    for (auto const& recorded : sink.recorder().take_failures()) {
        failures.push_back({ core::strip_verbatim_prefix(recorded.path ? *recorded.path : recorded.name),
            reason_of_hresult(recorded.hresult), hresult_text(recorded.hresult), {} });
    }

    for (auto& entry : journal) {
        auto const* moved = entry.as_moved();
        if (!moved)
            continue;
        auto const key = item_key_of_path(moved->from);
        if (!key)
            continue;
        for (auto const& substitution : substitutions) {
            if (substitution.key == *key) {
                entry = JournalEntry::moved(substitution.path, moved->to);
                break;
            }
        }
    }

    if (kind.is_recycle() && !run.error && run.aborted && !stop_requested(progress.get())) {
        for (auto const& item : kind.items()) {
            bool const moved = std::any_of(journal.begin(), journal.end(),
                [&](JournalEntry const& entry) { return entry.as_moved() && same_path(entry.as_moved()->from, item); });
            bool const failed = std::any_of(
                failures.begin(), failures.end(), [&](ItemFailure const& f) { return same_path(f.path, item); });
            if (!moved && !failed && tree_holds_name_the_bin_refuses(item))
                failures.push_back({ core::strip_verbatim_prefix(item), FailureReason::BadNameInside, {}, {} });
        }
    }

    find_holders(failures);

    EngineOutcome outcome;
    bool const name_taken = std::any_of(
        failures.begin(), failures.end(), [](ItemFailure const& f) { return f.reason == FailureReason::NameTaken; });
    if (name_taken)
        outcome.error = PlatformError::items(std::move(failures));
    else if (run.error)
        outcome.error = std::move(run.error);
    else if (!failures.empty())
        outcome.error = PlatformError::items(std::move(failures));
    else
        outcome.aborted = run.aborted;

    if (run.untracked)
        outcome.record = UndoRecord::untracked();
    else
        outcome.record = undo_record_from_journal(journal);
    return outcome;
}

namespace {

// Joins the outcome of the first group (the items not replaced) with the second's.
EngineOutcome merge_group_outcomes(EngineOutcome first, EngineOutcome second)
{
    EngineOutcome merged = std::move(second);
    if (auto const* failures = outcome_failures(first))
        add_failures_to_outcome(merged, *failures);
    merged.record = join_engine_undo_records(std::move(first.record), merged.record);
    return merged;
}

} // namespace

EngineOutcome copy_refused_items_with_engine(
    FileOp const& plan, HWND__* owner, SharedProgress const& progress, bool elevated)
{
    if (plan.steps.empty())
        return EngineOutcome::success();
    std::vector<PlanStep> replacing;
    std::vector<PlanStep> others;
    for (auto const& step : plan.steps)
        (step.action.kind == StepAction::Kind::Replace ? replacing : others).push_back(step);
    if (!replacing.empty() && !others.empty()) {
        auto first
            = copy_refused_items_with_engine(file_op_with_items(plan, std::move(others)), owner, progress, elevated);
        if ((first.succeeded() && first.aborted) || (first.error && !first.error->items_error()))
            return first;
        auto second
            = copy_refused_items_with_engine(file_op_with_items(plan, std::move(replacing)), owner, progress, elevated);
        return merge_group_outcomes(std::move(first), std::move(second));
    }
    QuietEngineScope quiet;
    return perform_with_copy_engine(plan, owner, progress, elevated);
}

} // namespace vumo::fileops
