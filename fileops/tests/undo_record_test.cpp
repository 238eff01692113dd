#include "fileops/undo_record.h"

#include <gtest/gtest.h>

namespace vumo::fileops {
namespace {

TEST(UndoRecord, MovedItemsSkipPathsWithoutParentOrName)
{
    std::vector<MovedPair> const pairs = {
        { "C:\\", "root" },
        { "C:\\docs\\a.txt", "A" },
        { "C:\\docs\\", "trailing" },
        { "D:\\b", std::string("B\xFF", 2) },
    };
    auto const items = moved_item_records(pairs);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (MovedItem { "A", "C:\\docs", "a.txt" }));
    EXPECT_EQ(items[1].folder, "D:\\");
    EXPECT_EQ(items[1].name, "b");
    EXPECT_EQ(items[1].current, "B\xEF\xBF\xBD"); // taken lossily as UTF-8
}

TEST(UndoRecord, FromJournal)
{
    using J = JournalEntry;
    EXPECT_EQ(undo_record_from_journal({}), UndoRecord::nothing());
    EXPECT_EQ(undo_record_from_journal({ J::created("C:\\d\\a"), J::created("C:\\d\\b") }),
        UndoRecord::created({ "C:\\d\\a", "C:\\d\\b" }));
    // One move among copies: only the move is kept.
    EXPECT_EQ(undo_record_from_journal({ J::created("C:\\d\\a"), J::moved("C:\\s\\x", "C:\\d\\x"),
                  J::created("C:\\d\\b"), J::created("C:\\d\\c") }),
        UndoRecord::moves({ { "C:\\d\\x", "C:\\s", "x" } }));
    // A move whose old path has no name leaves nothing to undo.
    EXPECT_EQ(undo_record_from_journal({ J::moved("C:\\", "D:\\x") }), UndoRecord::nothing());
}

TEST(UndoRecord, JoiningTwoEngineRuns)
{
    auto const a = UndoRecord::created({ "a" });
    auto const b = UndoRecord::created({ "b" });
    auto const m = UndoRecord::moves({ { "x", "f", "y" } });
    auto const n = UndoRecord::moves({ { "z", "g", "w" } });
    struct {
        UndoRecord first;
        UndoRecord second;
        UndoRecord expect;
    } const cases[] = {
        { UndoRecord::nothing(), a, a },
        { a, UndoRecord::nothing(), a },
        { a, b, UndoRecord::created({ "a", "b" }) },
        { m, n, UndoRecord::moves({ { "x", "f", "y" }, { "z", "g", "w" } }) },
        { a, m, UndoRecord::untracked() },
        { UndoRecord::untracked(), a, UndoRecord::untracked() },
        { UndoRecord::nothing(), UndoRecord::untracked(), UndoRecord::untracked() },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(join_engine_undo_records(cases[i].first, cases[i].second), cases[i].expect);
    }
}

TEST(UndoRecord, MergingFastMovesIntoTheEngineRecord)
{
    std::vector<MovedItem> const fast = { { "C:\\d\\x", "C:\\s", "x" } };
    auto const engine_moves = UndoRecord::moves({ { "C:\\d\\y", "C:\\s", "y" } });
    EXPECT_EQ(merge_undo_records(UndoRecord::untracked(), fast), UndoRecord::untracked());
    EXPECT_EQ(merge_undo_records(engine_moves, fast),
        UndoRecord::moves({ { "C:\\d\\y", "C:\\s", "y" }, { "C:\\d\\x", "C:\\s", "x" } }));
    EXPECT_EQ(merge_undo_records(UndoRecord::nothing(), fast), UndoRecord::moves(fast));
    EXPECT_EQ(merge_undo_records(UndoRecord::created({ "a" }), fast), UndoRecord::moves(fast));
    EXPECT_EQ(merge_undo_records(UndoRecord::created({ "a" }), {}), UndoRecord::created({ "a" }));
}

} // namespace
} // namespace vumo::fileops
