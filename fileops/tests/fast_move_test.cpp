#include "fileops/fast_move.h"

#include "fileops/engine.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

class FastMove : public testing::Test {
protected:
    void SetUp() override { set_engine_route_for_testing(EngineRoute::Plain); }
    void TearDown() override { set_engine_route_for_testing(std::nullopt); }
};

TEST_F(FastMove, RenamesWithinTheVolumeAndRecordsEachItem)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\tree\\a.txt"), "a");
    test::write_file(root.join("src\\b.txt"), "b");
    test::make_folder(root.join("dst"));
    auto progress = std::make_shared<OpProgress>();
    auto const outcome = fast_move_items(
        prepare_engine_plan(FileOpKind::Move { { root.join("src\\tree"), root.join("src\\b.txt") }, root.join("dst") }),
        nullptr, progress);
    ASSERT_TRUE(outcome.clean());
    EXPECT_EQ(progress->items_done.load(), 2u);
    EXPECT_TRUE(test::exists(root.join("dst\\tree\\a.txt")));
    EXPECT_EQ(outcome.record,
        UndoRecord::moves({ { root.join("dst\\tree"), root.join("src"), "tree" },
            { root.join("dst\\b.txt"), root.join("src"), "b.txt" } }));
}

TEST_F(FastMove, WhatItCannotBeSureOfGoesToTheEngine)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\Same.txt"), "first");
    test::write_file(root.join("other\\same.txt"), "second");
    test::write_file(root.join("src\\taken.txt"), "mine");
    test::write_file(root.join("dst\\taken.txt"), "theirs");
    auto const outcome
        = fast_move_items(prepare_engine_plan(FileOpKind::Move {
                              { root.join("src\\Same.txt"), root.join("other\\same.txt"), root.join("src\\taken.txt") },
                              root.join("dst") }),
            nullptr, nullptr);
    // The first of two names that differ in letter case is moved here; the second, like the
    // taken name, is the engine's, which leaves what is there and reports it.
    EXPECT_EQ(test::read_file(root.join("dst\\Same.txt")), "first");
    EXPECT_EQ(test::read_file(root.join("other\\same.txt")), "second");
    EXPECT_EQ(test::read_file(root.join("dst\\taken.txt")), "theirs");
    EXPECT_EQ(test::read_file(root.join("src\\taken.txt")), "mine");
    auto const* failures = outcome_failures(outcome);
    ASSERT_TRUE(failures);
    EXPECT_EQ(failures->size(), 2u);
    EXPECT_EQ(outcome.record.form(), UndoRecord::Form::Moves);
}

TEST_F(FastMove, AGroupWithOneSourceInsideAnotherGoesWholeToTheEngine)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\tree\\inner.txt"), "i");
    test::make_folder(root.join("dst"));
    FileOp request = prepare_engine_plan(
        FileOpKind::Move { { root.join("src\\tree"), root.join("src\\tree\\inner.txt") }, root.join("dst") });
    auto progress = std::make_shared<OpProgress>();
    auto const outcome = fast_move_items(request, nullptr, progress);
    // The engine moved the folder; the file inside it was gone by its turn, which is no failure.
    EXPECT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_TRUE(test::exists(root.join("dst\\tree\\inner.txt")));
}

TEST_F(FastMove, AnotherFileSystemIsTheEnginesToo)
{
    auto const other = test::test_drive('S');
    if (!other)
        GTEST_SKIP() << "drive S: (another file system) is not mapped in this run";
    ScratchFolder root(test::temp_folder());
    ScratchFolder there(*other);
    test::write_file(root.join("src\\a.txt"), "a");
    auto const outcome = fast_move_items(
        prepare_engine_plan(FileOpKind::Move { { root.join("src\\a.txt") }, there.path() }), nullptr, nullptr);
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_EQ(test::read_file(there.join("a.txt")), "a");
    EXPECT_FALSE(test::exists(root.join("src\\a.txt")));
}

TEST_F(FastMove, CancelKeepsWhatWasMovedAndHandsNothingOn)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\a.txt"), "a");
    test::write_file(root.join("src\\b.txt"), "b");
    test::write_file(root.join("src\\c.txt"), "c");
    test::make_folder(root.join("dst"));
    auto progress = std::make_shared<OpProgress>();
    progress->stop_requested = true;
    auto const outcome = fast_move_items(prepare_engine_plan(FileOpKind::Move {
                                             { root.join("src\\a.txt"), root.join("src\\b.txt") }, root.join("dst") }),
        nullptr, progress);
    EXPECT_TRUE(outcome.succeeded() && outcome.aborted);
    EXPECT_EQ(outcome.record, UndoRecord::nothing());
    EXPECT_TRUE(test::exists(root.join("src\\a.txt")));
}

TEST_F(FastMove, AShortNameMovesUnderItsStoredLongName)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\a long file name.txt"), "x");
    test::make_folder(root.join("dst"));
    wchar_t short_form[MAX_PATH];
    DWORD const length
        = GetShortPathNameW(to_wide_nul(root.join("src\\a long file name.txt")).c_str(), short_form, MAX_PATH);
    if (length == 0 || std::wstring_view(short_form, length).find(L'~') == std::wstring_view::npos)
        GTEST_SKIP() << "this volume has no short names";
    auto const outcome = fast_move_items(
        prepare_engine_plan(FileOpKind::Move { { to_utf8(std::wstring_view(short_form, length)) }, root.join("dst") }),
        nullptr, nullptr);
    ASSERT_TRUE(outcome.clean());
    EXPECT_TRUE(test::exists(root.join("dst\\a long file name.txt")));
    ASSERT_EQ(outcome.record.form(), UndoRecord::Form::Moves);
    EXPECT_EQ(outcome.record.moved_items()[0].name, "a long file name.txt");
}

} // namespace
} // namespace vumo::fileops
