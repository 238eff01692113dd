#include "fileops/file_op.h"

#include <gtest/gtest.h>

namespace vumo::fileops {
namespace {

TEST(FileOp, SourcesAndLabelsOfEachKind)
{
    using K = FileOpKind;
    struct {
        FileOpKind kind;
        std::vector<std::string> sources;
        std::string_view label;
    } const cases[] = {
        { K::Copy { { "C:\\a", "C:\\b", "C:\\c" }, "D:\\" }, { "C:\\a", "C:\\b", "C:\\c", "D:\\" }, "op.copy" },
        { K::Move { { "C:\\a" }, "D:\\x" }, { "C:\\a", "D:\\x" }, "op.move" },
        { K::Delete { { "C:\\a", "C:\\b" }, true }, { "C:\\a", "C:\\b" }, "op.recycle" },
        { K::Delete { { "C:\\a" }, false }, { "C:\\a" }, "op.delete_permanently" },
        { K::Rename { "C:\\a", "b" }, { "C:\\a" }, "op.rename" },
        { K::RenameMany { { { "C:\\a", "x" }, { "C:\\b", "y" } } }, { "C:\\a", "C:\\b" }, "op.rename" },
        { K::NewFolder { "C:\\d", "n" }, { "C:\\d" }, "op.new_folder" },
        { K::NewFile { "C:\\d", "n.txt" }, { "C:\\d" }, "op.new_file" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(file_op_sources(c.kind), c.sources);
        EXPECT_EQ(file_op_label_key(c.kind), c.label);
    }
}

TEST(FileOp, PlanOfAnUnplannedRequest)
{
    // Items already in the destination are copied beside themselves, and a move leaves them out.
    FileOpKind const copy = FileOpKind::Copy { { "C:\\src\\a.txt", "C:\\dst\\b.txt", "c:\\DST\\c" }, "C:\\Dst\\" };
    auto const plan = prepare_engine_plan(copy);
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(plan.steps[0], (PlanStep { "C:\\src\\a.txt", "C:\\Dst\\", StepAction::plain() }));
    EXPECT_EQ(plan.steps[1].action, StepAction::beside_original());
    EXPECT_EQ(plan.steps[2].action, StepAction::beside_original());
    EXPECT_EQ(plan.kind, copy);

    FileOpKind const move = FileOpKind::Move { { "C:\\dst\\b.txt", "c:\\DST\\c" }, "C:\\Dst" };
    EXPECT_TRUE(prepare_engine_plan(move).steps.empty());

    EXPECT_TRUE(prepare_engine_plan(FileOpKind::Rename { "C:\\a", "b" }).steps.empty());
}

TEST(FileOp, TargetPathsOfSteps)
{
    EXPECT_EQ((PlanStep { "C:\\s\\a.txt", "D:\\t", StepAction::plain() }.target_path()), "D:\\t\\a.txt");
    EXPECT_EQ((PlanStep { "C:\\s\\a.txt", "D:\\", StepAction::replace() }.target_path()), "D:\\a.txt");
    EXPECT_EQ((PlanStep { "C:\\s\\a.txt", "D:\\t", StepAction::named("a (2).txt") }.target_path()), "D:\\t\\a (2).txt");
    EXPECT_FALSE((PlanStep { "C:\\s\\a.txt", "C:\\s", StepAction::beside_original() }.target_path()));
}

TEST(FileOp, WithOtherItemsKeepsTheRest)
{
    FileOp op = prepare_engine_plan(FileOpKind::Copy { { "C:\\a", "C:\\b" }, "D:\\" });
    op.replace_guards.push_back({ "D:\\a", 3, 4 });
    op.no_confirmation = true;
    auto const narrowed = file_op_with_items(op, { op.steps[1] });
    ASSERT_EQ(narrowed.steps.size(), 1u);
    EXPECT_EQ(narrowed.steps[0].source, "C:\\b");
    EXPECT_EQ(narrowed.replace_guards, op.replace_guards);
    EXPECT_EQ(narrowed.kind, op.kind);
    EXPECT_TRUE(narrowed.no_confirmation);
    EXPECT_EQ(op.steps.size(), 2u);
}

} // namespace
} // namespace vumo::fileops
