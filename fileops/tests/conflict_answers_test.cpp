// Answering the name conflicts of a copy or move and making the engine's request from the
// answers: free names taken one after another, answers that cannot apply, merged folders, the
// answers remembered from an earlier run, and the question to the user with every way it can end.

#include "fileops/conflict_answers.h"

#include "core/fs/windows_file_system.h"
#include "fileops/tests/tree_support.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

ConflictFacts file_facts(uint64_t size, std::optional<int64_t> modified = 7) { return { size, modified, false }; }
ConflictFacts folder_facts() { return { 0, std::nullopt, true }; }

NameConflict file_clash(std::string source, uint64_t size = 3)
{
    auto name = std::string(source.substr(source.rfind('\\') + 1));
    return { std::move(source), file_facts(size), file_facts(9, 11), std::move(name), true };
}

PlanEntry plain(std::string source, std::string folder)
{
    return { PlanEntry::Plain { std::move(source), std::move(folder) } };
}
PlanEntry clash(size_t index, std::string folder) { return { PlanEntry::Conflict { index, std::move(folder) } }; }

// A plan into D:\dest, which holds "a.txt", "d", ".profile" and "x".
ConflictPlan plan_into_dest(std::vector<std::string> items, std::vector<PlanEntry> entries,
    std::vector<NameConflict> conflicts, bool move = false)
{
    FileOpKind kind = move ? FileOpKind(FileOpKind::Move { std::move(items), "D:\\dest" })
                           : FileOpKind(FileOpKind::Copy { std::move(items), "D:\\dest" });
    return { std::move(entries), std::move(conflicts), std::move(kind),
        { { "d:\\dest", { "a.txt", "d", ".profile", "x" } } }, false };
}

TEST(ConflictAnswers, KeptItemsTakeFreeNamesOneAfterAnother)
{
    NameConflict folder { "C:\\y\\d", folder_facts(), folder_facts(), "d", false };
    NameConflict dotted { "C:\\z\\.profile", file_facts(1), file_facts(2), ".profile", true };
    auto const plan = plan_into_dest({ "C:\\x\\a.txt", "C:\\w\\A.TXT", "C:\\y\\d", "C:\\z\\.profile" },
        { clash(0, "D:\\dest"), clash(1, "D:\\dest"), clash(2, "D:\\dest"), clash(3, "D:\\dest") },
        { file_clash("C:\\x\\a.txt"), file_clash("C:\\w\\A.TXT"), folder, dotted });
    auto const op = apply_conflict_answers(plan, { 0, 0, 0, 0 });
    ASSERT_TRUE(op);
    std::vector<std::string> names;
    for (auto const& step : op->steps)
        names.push_back(step.action.new_name);
    EXPECT_EQ(names, (std::vector<std::string> { "a (2).txt", "A (3).TXT", "d (2)", ".profile (2)" }));
    EXPECT_TRUE(op->replace_guards.empty());
    EXPECT_EQ(op->kind.items().size(), 4u);
    EXPECT_EQ(plan.taken.at("d:\\dest").size(), 4u); // the shared plan is not changed
}

TEST(ConflictAnswers, EachAnswerAndTheOnesThatCannotApply)
{
    NameConflict folder_onto_file { "C:\\s\\x", folder_facts(), file_facts(4), "x", false };
    struct Case {
        char const* name;
        NameConflict conflict;
        ConflictAnswers answers;
        std::optional<StepAction> action; // none: the item is left out
        bool guarded;
    } const cases[] = {
        { "replace", file_clash("C:\\s\\a.txt"), { 1 }, StepAction::replace(), true },
        { "replace where it cannot", folder_onto_file, { 1 }, StepAction::named("x (2)"), false },
        { "skip", file_clash("C:\\s\\a.txt"), { 2 }, std::nullopt, false },
        { "keep both", file_clash("C:\\s\\a.txt"), { 0 }, StepAction::named("a (2).txt"), false },
        { "no answer keeps both", file_clash("C:\\s\\a.txt"), {}, StepAction::named("a (2).txt"), false },
        { "a value above 2 keeps both", file_clash("C:\\s\\a.txt"), { 7 }, StepAction::named("a (2).txt"), false },
        { "answers beyond the last are ignored", file_clash("C:\\s\\a.txt"), { 1, 2, 2 }, StepAction::replace(), true },
    };
    for (auto const& c : cases) {
        auto const plan = plan_into_dest({ "C:\\s\\first.txt", c.conflict.source },
            { plain("C:\\s\\first.txt", "D:\\dest"), clash(0, "D:\\dest") }, { c.conflict });
        auto const op = apply_conflict_answers(plan, c.answers);
        ASSERT_TRUE(op) << c.name;
        ASSERT_EQ(op->steps.size(), c.action ? 2u : 1u) << c.name;
        EXPECT_EQ(op->kind.items().size(), op->steps.size()) << c.name;
        if (c.action) {
            EXPECT_EQ(op->steps[1], (PlanStep { c.conflict.source, "D:\\dest", *c.action })) << c.name;
        }
        if (c.guarded) {
            EXPECT_EQ(op->replace_guards, (std::vector<ReplaceGuard> { { "D:\\dest\\a.txt", 9, 11 } })) << c.name;
        } else {
            EXPECT_TRUE(op->replace_guards.empty()) << c.name;
        }
    }
}

TEST(ConflictAnswers, MergedFoldersOfAMove)
{
    // C:\s\d merged into D:\dest\d, with C:\s\d\e merged into D:\dest\d\e inside it; every
    // child skipped.
    PlanEntry inner { PlanEntry::Merge { "C:\\s\\d\\e", { clash(1, "D:\\dest\\d\\e") } } };
    PlanEntry outer { PlanEntry::Merge { "C:\\s\\d", { clash(0, "D:\\dest\\d"), inner } } };
    auto plan = plan_into_dest({ "C:\\s\\d", "C:\\s\\other" }, { outer, plain("C:\\s\\other", "D:\\dest") },
        { file_clash("C:\\s\\d\\f.txt"), file_clash("C:\\s\\d\\e\\g.txt") }, true);
    auto const op = apply_conflict_answers(plan, { 2, 2 });
    ASSERT_TRUE(op);
    EXPECT_EQ(op->steps, (std::vector<PlanStep> { { "C:\\s\\other", "D:\\dest", StepAction::plain() } }));
    EXPECT_EQ(op->merged_folders, (std::vector<std::string> { "C:\\s\\d\\e", "C:\\s\\d" }));
    EXPECT_EQ(op->kind.items(), (std::vector<std::string> { "C:\\s\\d", "C:\\s\\other" }));
    EXPECT_EQ(op->kind.tag(), FileOpKind::Tag::Move);

    // The same as a copy: nothing to remove afterwards.
    plan.kind = FileOpKind::Copy { { "C:\\s\\d", "C:\\s\\other" }, "D:\\dest" };
    EXPECT_TRUE(apply_conflict_answers(plan, { 2, 2 })->merged_folders.empty());
}

TEST(ConflictAnswers, NothingLeftToDo)
{
    auto const skipped = plan_into_dest({ "C:\\s\\a.txt" }, { clash(0, "D:\\dest") }, { file_clash("C:\\s\\a.txt") });
    EXPECT_FALSE(apply_conflict_answers(skipped, { 2 }));
    auto const out_of_range
        = plan_into_dest({ "C:\\s\\a.txt" }, { clash(5, "D:\\dest") }, { file_clash("C:\\s\\a.txt") });
    EXPECT_FALSE(apply_conflict_answers(out_of_range, {}));
    EXPECT_FALSE(apply_conflict_answers(plan_into_dest({}, {}, {}), {}));

    ConflictPlan rename { {}, {}, FileOpKind::Rename { "C:\\a", "b" }, {}, false };
    auto const op = apply_conflict_answers(rename, {});
    ASSERT_TRUE(op);
    EXPECT_EQ(*op, file_op_of(FileOpKind::Rename { "C:\\a", "b" }));
}

TEST(ConflictAnswers, ARememberedAnswerMatchesTheSameConflictOnly)
{
    NameConflict const given = file_clash("C:\\s\\a.txt");
    auto changed = [&](auto change) {
        NameConflict c = given;
        change(c);
        return c;
    };
    struct Case {
        char const* name;
        NameConflict conflict;
        bool matches;
    } const cases[] = {
        { "the same", given, true },
        { "other separators", changed([](NameConflict& c) { c.source = "C:/s//a.txt"; }), true },
        { "other letter case", changed([](NameConflict& c) { c.source = "C:\\S\\a.txt"; }), false },
        { "other name", changed([](NameConflict& c) { c.name = "b.txt"; }), false },
        { "other size", changed([](NameConflict& c) { c.incoming.size = 4; }), false },
        { "time now unknown", changed([](NameConflict& c) { c.existing.modified.reset(); }), false },
        { "now a folder", changed([](NameConflict& c) { c.existing.is_folder = true; }), false },
        { "replaceable no more", changed([](NameConflict& c) { c.can_replace = false; }), false },
    };
    std::vector<RememberedAnswer> const remembered { { given, 2 } };
    for (auto const& c : cases)
        EXPECT_EQ(remembered_answer_for(c.conflict, remembered), c.matches ? std::optional<uint8_t>(2) : std::nullopt)
            << c.name;
}

// Answers the question from another thread, as the pane does from the UI thread.
struct Pane {
    int asked = 0;
    std::optional<ConflictAnswers> reply;
    bool drop_without_reply = false;
    Thread dialog;

    AskConflicts asker()
    {
        return [this](ConflictQuestion question) {
            ++asked;
            EXPECT_TRUE(question.progress->asking.load());
            auto started
                = Thread::spawn("conflict-dialog", [this, question = std::move(question)](std::stop_token) mutable {
                      if (!drop_without_reply)
                          question.reply.send(reply);
                      question.reply.close();
                  });
            EXPECT_TRUE(started);
            dialog = std::move(*started);
            return true;
        };
    }
};

TEST(ConflictAnswers, AnswersComeFromMemoryOrFromTheUser)
{
    auto const progress = std::make_shared<OpProgress>();
    auto const plan = std::make_shared<ConflictPlan const>(plan_into_dest({ "C:\\s\\a.txt", "C:\\s\\b.txt" },
        { clash(0, "D:\\dest"), clash(1, "D:\\dest") }, { file_clash("C:\\s\\a.txt"), file_clash("C:\\s\\b.txt") }));

    Pane all_known;
    std::vector<RememberedAnswer> const both { { plan->conflicts[1], 2 }, { plan->conflicts[0], 1 } };
    EXPECT_EQ(answer_conflicts(plan, both, progress, all_known.asker()), (ConflictAnswers { 1, 2 }));
    EXPECT_EQ(all_known.asked, 0);

    Pane one_unknown;
    one_unknown.reply = ConflictAnswers { 0, 0 };
    std::vector<RememberedAnswer> const first_only { { plan->conflicts[0], 1 } };
    EXPECT_EQ(answer_conflicts(plan, first_only, progress, one_unknown.asker()), (ConflictAnswers { 0, 0 }));
    EXPECT_EQ(one_unknown.asked, 1);
    EXPECT_FALSE(progress->asking.load());

    Pane none_needed;
    auto const no_conflicts
        = std::make_shared<ConflictPlan const>(plan_into_dest({ "C:\\s\\n" }, { plain("C:\\s\\n", "D:\\dest") }, {}));
    EXPECT_EQ(answer_conflicts(no_conflicts, {}, progress, none_needed.asker()), ConflictAnswers {});
    EXPECT_EQ(none_needed.asked, 0);
}

TEST(ConflictAnswers, EveryWayTheQuestionIsCancelled)
{
    auto const plan = std::make_shared<ConflictPlan const>(
        plan_into_dest({ "C:\\s\\a.txt" }, { clash(0, "D:\\dest") }, { file_clash("C:\\s\\a.txt") }));

    Pane without_list;
    auto progress = std::make_shared<OpProgress>();
    EXPECT_EQ(answer_conflicts(plan, {}, progress, without_list.asker()), std::nullopt);
    EXPECT_FALSE(progress->asking.load());

    Pane dropped;
    dropped.drop_without_reply = true;
    EXPECT_EQ(answer_conflicts(plan, {}, progress, dropped.asker()), std::nullopt);
    EXPECT_FALSE(progress->asking.load());

    AskConflicts const pane_gone = [](ConflictQuestion) { return false; };
    EXPECT_EQ(answer_conflicts(plan, {}, progress, pane_gone), std::nullopt);
    EXPECT_FALSE(progress->asking.load());

    // The dialog stays open, holding its reply sender, and the user cancels the operation.
    std::optional<ConflictQuestion> open;
    Thread canceller;
    AskConflicts const stays_open = [&](ConflictQuestion question) {
        open = std::move(question);
        auto started
            = Thread::spawn("op-cancel", [progress](std::stop_token) { progress->stop_requested.store(true); });
        EXPECT_TRUE(started);
        canceller = std::move(*started);
        return true;
    };
    EXPECT_EQ(answer_conflicts(plan, {}, progress, stays_open), std::nullopt);
    EXPECT_FALSE(progress->asking.load());
    EXPECT_TRUE(open); // its reply sender was held throughout: the stop ended the wait
}

TEST(ConflictAnswers, ACopyOnRealFoldersBecomesTheEnginesRequest)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const source = scratch.join("src\\a.txt");
    std::string const fresh = scratch.join("src\\new.txt");
    std::string const dest = scratch.join("dest");
    test::write_file(source, "incoming");
    test::write_file(fresh, "n");
    test::write_file(dest + "\\a.txt", "old");
    FileOpKind const kind = FileOpKind::Copy { { source, fresh }, dest };
    auto const files = core::local_file_system();

    Pane replace;
    replace.reply = ConflictAnswers { 1 };
    auto planned = plan_conflicts(kind, *files, std::make_shared<OpProgress>(), replace.asker(), {});
    auto const* op = std::get_if<FileOp>(&planned);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->steps,
        (std::vector<PlanStep> { { source, dest, StepAction::replace() }, { fresh, dest, StepAction::plain() } }));
    ASSERT_EQ(op->replace_guards.size(), 1u);
    EXPECT_EQ(op->replace_guards[0].size, 3u);
    EXPECT_TRUE(op->replace_guards[0].modified);

    Pane skip;
    skip.reply = ConflictAnswers { 2 };
    FileOpKind const only_clash = FileOpKind::Copy { { source }, dest };
    EXPECT_TRUE(std::holds_alternative<NothingToDo>(
        plan_conflicts(only_clash, *files, std::make_shared<OpProgress>(), skip.asker(), {})));

    auto stopped = std::make_shared<OpProgress>();
    stopped->stop_requested.store(true);
    EXPECT_TRUE(std::holds_alternative<PlanCancelled>(plan_conflicts(kind, *files, stopped, replace.asker(), {})));
}

} // namespace
} // namespace vumo::fileops
