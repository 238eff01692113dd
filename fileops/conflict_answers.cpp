#include "fileops/conflict_answers.h"

#include "core/fs/local_paths.h"
#include "core/location/remote_address.h"
#include "fileops/path_join.h"
#include "fileops/unique_name.h"
#include "platform/utf.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vumo::fileops {

namespace {

bool same_facts(ConflictFacts const& a, ConflictFacts const& b)
{
    return a.size == b.size && a.is_folder == b.is_folder && a.modified == b.modified;
}

bool matches(NameConflict const& a, NameConflict const& b)
{
    return a.can_replace == b.can_replace && same_path_components(a.source, b.source) && a.name == b.name
        && same_facts(a.incoming, b.incoming) && same_facts(a.existing, b.existing);
}

ConflictChoice choice_of(ConflictAnswers const& answers, size_t index)
{
    if (index >= answers.size())
        return ConflictChoice::KeepBoth;
    switch (answers[index]) {
    case 1:
        return ConflictChoice::Replace;
    case 2:
        return ConflictChoice::Skip;
    default:
        return ConflictChoice::KeepBoth;
    }
}

// The request being made from the answered plan.
struct Builder {
    ConflictPlan const& plan;
    ConflictAnswers const& answers;
    std::map<std::string, std::set<std::string>> taken; // the plan's, as names get taken here
    bool is_move = false;
    std::vector<PlanStep> steps;
    std::vector<ReplaceGuard> guards;
    std::vector<std::string> merged_folders;

    // The entry's source while it still takes part in the operation.
    std::optional<std::string> add(PlanEntry const& entry)
    {
        if (auto const* plain = std::get_if<PlanEntry::Plain>(&entry.value)) {
            steps.push_back({ plain->source, plain->folder, StepAction::plain() });
            return plain->source;
        }
        if (auto const* beside = std::get_if<PlanEntry::BesideOriginal>(&entry.value)) {
            steps.push_back({ beside->source, beside->folder, StepAction::beside_original() });
            return beside->source;
        }
        if (auto const* merge = std::get_if<PlanEntry::Merge>(&entry.value)) {
            for (auto const& child : merge->children)
                add(child);
            if (is_move)
                merged_folders.push_back(merge->source);
            return merge->source;
        }
        auto const& at = std::get<PlanEntry::Conflict>(entry.value);
        if (at.index >= plan.conflicts.size())
            return std::nullopt;
        NameConflict const& conflict = plan.conflicts[at.index];
        std::string const name = to_utf8(to_wide_nul(core::last_component(conflict.source)));
        if (name.empty())
            return std::nullopt;
        ConflictChoice choice = choice_of(answers, at.index);
        if (choice == ConflictChoice::Replace && !conflict.can_replace)
            choice = ConflictChoice::KeepBoth;
        switch (choice) {
        case ConflictChoice::Skip:
            return std::nullopt;
        case ConflictChoice::Replace:
            steps.push_back({ conflict.source, at.folder, StepAction::replace() });
            guards.push_back({ path_join(at.folder, name), conflict.existing.size,
                conflict.existing.modified ? std::optional<uint64_t>(static_cast<uint64_t>(*conflict.existing.modified))
                                           : std::nullopt });
            return conflict.source;
        case ConflictChoice::KeepBoth:
            break;
        }
        auto& names = taken[core::location_lookup_key(at.folder)];
        std::string free = unique_name(name, conflict.incoming.is_folder,
            [&](std::string_view candidate) { return names.contains(name_key(candidate)); });
        names.insert(name_key(free));
        steps.push_back({ conflict.source, at.folder, StepAction::named(std::move(free)) });
        return conflict.source;
    }
};

} // namespace

std::optional<uint8_t> remembered_answer_for(
    NameConflict const& conflict, std::vector<RememberedAnswer> const& remembered)
{
    for (auto const& answer : remembered) {
        if (matches(answer.conflict, conflict))
            return answer.answer;
    }
    return std::nullopt;
}

std::optional<ConflictAnswers> answer_conflicts(std::shared_ptr<ConflictPlan const> const& plan,
    std::vector<RememberedAnswer> const& remembered, SharedProgress const& progress, AskConflicts const& ask)
{
    if (plan->conflicts.empty())
        return ConflictAnswers {};
    // A run again of a large copy brings as many remembered answers as conflicts: each conflict
    // looks only among the answers of its own name, in their order.
    std::unordered_map<std::string_view, std::vector<RememberedAnswer const*>> by_name;
    for (auto const& answer : remembered)
        by_name[answer.conflict.name].push_back(&answer);
    ConflictAnswers known;
    for (auto const& conflict : plan->conflicts) {
        auto const same_name = by_name.find(conflict.name);
        if (same_name == by_name.end())
            break;
        auto const match = std::find_if(same_name->second.begin(), same_name->second.end(),
            [&](RememberedAnswer const* answer) { return matches(answer->conflict, conflict); });
        if (match == same_name->second.end())
            break;
        known.push_back((*match)->answer);
    }
    if (known.size() == plan->conflicts.size())
        return known;

    auto [reply, replies] = channel<std::optional<ConflictAnswers>>();
    auto set_asking = [&](bool on) {
        if (progress)
            progress->asking.store(on);
    };
    set_asking(true);
    bool const sent = ask && ask(ConflictQuestion { plan, progress, std::move(reply) });
    if (!sent) {
        set_asking(false);
        return std::nullopt;
    }
    // The dialog may take minutes; a stop from the operation centre must end the wait at once,
    // so the wait is cut into short steps that each look at it.
    while (true) {
        auto answer = replies.recv_for(std::chrono::milliseconds(50));
        if (answer) {
            set_asking(false);
            return std::move(*answer);
        }
        if (answer.error() == RecvError::Closed || stop_requested(progress.get())) {
            set_asking(false);
            return std::nullopt;
        }
    }
}

std::optional<FileOp> apply_conflict_answers(ConflictPlan const& plan, ConflictAnswers const& answers)
{
    auto const tag = plan.kind.tag();
    if (tag != FileOpKind::Tag::Copy && tag != FileOpKind::Tag::Move)
        return file_op_of(plan.kind);
    Builder builder { plan, answers, plan.taken, tag == FileOpKind::Tag::Move, {}, {}, {} };
    std::unordered_set<std::string> handled;
    for (auto const& entry : plan.entries) {
        if (auto const source = builder.add(entry))
            handled.insert(core::location_lookup_key(*source));
    }
    if (builder.steps.empty())
        return std::nullopt;
    std::vector<std::string> kept;
    for (auto const& item : plan.kind.items()) {
        if (handled.contains(core::location_lookup_key(item)))
            kept.push_back(item);
    }
    std::string const dest(plan.kind.dest().value_or(std::string_view()));
    FileOpKind kind = tag == FileOpKind::Tag::Copy ? FileOpKind(FileOpKind::Copy { std::move(kept), dest })
                                                   : FileOpKind(FileOpKind::Move { std::move(kept), dest });
    FileOp op = file_op_of(std::move(kind));
    op.steps = std::move(builder.steps);
    op.replace_guards = std::move(builder.guards);
    op.merged_folders = std::move(builder.merged_folders);
    return op;
}

PlannedOp plan_conflicts(FileOpKind const& kind, core::FileSystem const& files, SharedProgress const& progress,
    AskConflicts const& ask, std::vector<RememberedAnswer> const& remembered)
{
    auto found = find_name_conflicts(kind, files, progress.get());
    if (!found)
        return PlanCancelled {};
    auto const plan = std::make_shared<ConflictPlan const>(std::move(*found));
    auto const answers = answer_conflicts(plan, remembered, progress, ask);
    if (!answers)
        return PlanCancelled {};
    auto op = apply_conflict_answers(*plan, *answers);
    if (!op)
        return NothingToDo {};
    return std::move(*op);
}

} // namespace vumo::fileops
