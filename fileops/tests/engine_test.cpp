#include "fileops/engine.h"

#include "fileops/dispatch.h"
#include "fileops/file_copy.h"
#include "fileops/runner.h"
#include "fileops/tests/fake_file_operation.h"
#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

enum class Route { Plain, Engine };

char const* route_name(Route route) { return route == Route::Plain ? "plain" : "engine"; }

// Runs with one route for the length of a test: the plain route, or the copy engine played by the
// fake; the fake's log and its recycle folder are kept.
class RouteGuard {
public:
    RouteGuard(Route route, std::string recycle_folder, std::function<bool(size_t)> before_item = {})
    {
        if (route == Route::Plain)
            set_engine_route_for_testing(EngineRoute::Plain);
        else
            m_fake.emplace(test::FakeEngineOptions { std::move(recycle_folder), false, std::move(before_item) }, log);
    }
    ~RouteGuard()
    {
        if (!m_fake)
            set_engine_route_for_testing(std::nullopt);
    }
    test::FakeEngineLog log;

private:
    std::optional<test::FakeEngineGuard> m_fake;
};

// A source tree: a folder with files and a subfolder, and a loose file.
void make_fixture(ScratchFolder const& root)
{
    test::write_file(root.join("src\\tree\\a.txt"), test::file_bytes(100, 1));
    test::write_file(root.join("src\\tree\\b.bin"), test::file_bytes(5000, 2));
    test::write_file(root.join("src\\tree\\sub\\c.txt"), test::file_bytes(10, 3));
    test::write_file(root.join("src\\loose.txt"), test::file_bytes(300, 4));
    test::make_folder(root.join("dst"));
}

class Engine : public testing::TestWithParam<Route> { };

TEST_P(Engine, CopyMakesTheTreeAndRecordsWhatItMade)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const before = test::snapshot(root.join("src"));
    auto progress = std::make_shared<OpProgress>();
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Copy { { root.join("src\\tree"), root.join("src\\loose.txt") }, root.join("dst") }),
        nullptr, progress);
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_EQ(test::snapshot(root.join("dst")), before);
    EXPECT_EQ(test::snapshot(root.join("src")), before);
    EXPECT_EQ(outcome.record, UndoRecord::created({ root.join("dst\\tree"), root.join("dst\\loose.txt") }));
    EXPECT_GT(progress->items_done.load(), 0u);
    ASSERT_TRUE(test::undo(outcome.record));
    EXPECT_TRUE(test::snapshot(root.join("dst")).empty());
}

TEST_P(Engine, CopyIntoItsOwnFolderTakesAFreeName)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Copy { { root.join("src\\loose.txt"), root.join("src\\tree") }, root.join("src") }),
        nullptr, nullptr);
    ASSERT_TRUE(outcome.clean());
    EXPECT_EQ(test::read_file(root.join("src\\loose (2).txt")), test::file_bytes(300, 4));
    EXPECT_TRUE(test::exists(root.join("src\\tree (2)\\sub\\c.txt")));
    EXPECT_EQ(outcome.record, UndoRecord::created({ root.join("src\\loose (2).txt"), root.join("src\\tree (2)") }));
}

TEST_P(Engine, ATakenNameIsLeftAsItIsUnlessItsGuardMatches)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    test::write_file(root.join("dst\\loose.txt"), "theirs");
    RouteGuard route(GetParam(), root.join("bin"));
    FileOp plain = file_op_of(FileOpKind::Copy { { root.join("src\\loose.txt") }, root.join("dst") });
    plain.steps = { { root.join("src\\loose.txt"), root.join("dst"), StepAction::plain() } };
    auto const refused = perform_with_copy_engine(plain, nullptr, nullptr);
    auto const* failures = outcome_failures(refused);
    ASSERT_TRUE(failures);
    ASSERT_EQ(failures->size(), 1u);
    EXPECT_EQ((*failures)[0].reason, FailureReason::NameTaken);
    EXPECT_EQ(test::read_file(root.join("dst\\loose.txt")), "theirs");

    // Replacing: allowed while the existing file still has the facts the plan saw.
    WIN32_FILE_ATTRIBUTE_DATA data {};
    ASSERT_TRUE(GetFileAttributesExW(to_wide_nul(root.join("dst\\loose.txt")).c_str(), GetFileExInfoStandard, &data));
    uint64_t const time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    FileOp replace = plain;
    replace.steps[0].action = StepAction::replace();
    replace.replace_guards = { { root.join("dst\\loose.txt"), 6, time + 30'000'000 } }; // 3 s off: changed
    EXPECT_TRUE(outcome_failures(perform_with_copy_engine(replace, nullptr, nullptr)));
    EXPECT_EQ(test::read_file(root.join("dst\\loose.txt")), "theirs");
    replace.replace_guards = { { root.join("dst\\loose.txt"), 6, time } };
    auto const replaced = perform_with_copy_engine(replace, nullptr, nullptr);
    EXPECT_TRUE(replaced.clean()) << (replaced.error ? replaced.error->to_string() : "aborted");
    EXPECT_EQ(test::read_file(root.join("dst\\loose.txt")), test::file_bytes(300, 4));
}

TEST_P(Engine, MoveWithinAVolumeAndBack)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const before = test::snapshot(root.path());
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Move { { root.join("src\\tree"), root.join("src\\loose.txt") }, root.join("dst") }),
        nullptr, nullptr);
    ASSERT_TRUE(outcome.clean());
    EXPECT_FALSE(test::exists(root.join("src\\tree")));
    EXPECT_TRUE(test::exists(root.join("dst\\tree\\sub\\c.txt")));
    ASSERT_EQ(outcome.record.form(), UndoRecord::Form::Moves);
    EXPECT_EQ(outcome.record.moved_items()[0], (MovedItem { root.join("dst\\tree"), root.join("src"), "tree" }));
    ASSERT_TRUE(test::undo(outcome.record));
    EXPECT_EQ(test::snapshot(root.path()), before);
}

TEST_P(Engine, MoveToAnotherFileSystemAndBack)
{
    auto const other = test::test_drive('S');
    if (!other)
        GTEST_SKIP() << "drive S: (another file system) is not mapped in this run";
    ScratchFolder root(test::temp_folder());
    ScratchFolder there(*other);
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const before = test::snapshot(root.join("src"));
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Move { { root.join("src\\tree"), root.join("src\\loose.txt") }, there.path() }), nullptr,
        nullptr);
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_EQ(test::snapshot(there.path()), before);
    EXPECT_TRUE(test::snapshot(root.join("src")).empty());
    ASSERT_TRUE(test::undo(outcome.record));
    EXPECT_EQ(test::snapshot(root.join("src")), before);
    EXPECT_TRUE(test::snapshot(there.path()).empty());
}

TEST_P(Engine, DeleteForGood)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto progress = std::make_shared<OpProgress>();
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Delete {
            { root.join("src\\tree"), root.join("src\\loose.txt"), root.join("src\\gone") }, false }),
        nullptr, progress);
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_TRUE(test::snapshot(root.join("src")).empty());
    EXPECT_EQ(outcome.record, UndoRecord::nothing());
}

TEST_P(Engine, RecycleKeepsTheItemsInTheBin)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    test::make_folder(root.join("bin"));
    RouteGuard route(GetParam(), root.join("bin"));
    auto const before = test::snapshot(root.join("src"));
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Delete { { root.join("src\\tree"), root.join("src\\loose.txt") }, true }), nullptr,
        std::make_shared<OpProgress>());
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_TRUE(test::snapshot(root.join("src")).empty());
    if (GetParam() == Route::Plain) {
        // The shell's own recycling cannot say where items went: nothing is offered for undo.
        EXPECT_EQ(outcome.record, UndoRecord::untracked());
    } else {
        ASSERT_EQ(outcome.record.form(), UndoRecord::Form::Moves);
        ASSERT_TRUE(test::undo(outcome.record));
        EXPECT_EQ(test::snapshot(root.join("src")), before);
    }
}

TEST_P(Engine, RenamesAndNewItems)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const renamed = perform_with_copy_engine(
        file_op_of(FileOpKind::Rename { root.join("src\\loose.txt"), "kept.txt" }), nullptr, nullptr);
    ASSERT_TRUE(renamed.clean());
    EXPECT_EQ(renamed.record, UndoRecord::moves({ { root.join("src\\kept.txt"), root.join("src"), "loose.txt" } }));

    auto const many = perform_with_copy_engine(
        file_op_of(FileOpKind::RenameMany {
            { { root.join("src\\tree\\a.txt"), "x.txt" }, { root.join("src\\tree\\b.bin"), "y.bin" } } }),
        nullptr, nullptr);
    ASSERT_TRUE(many.clean());
    EXPECT_TRUE(test::exists(root.join("src\\tree\\x.txt")) && test::exists(root.join("src\\tree\\y.bin")));

    // A rename onto a taken name fails and leaves both.
    auto const taken = perform_with_copy_engine(
        file_op_of(FileOpKind::Rename { root.join("src\\tree\\x.txt"), "y.bin" }), nullptr, nullptr);
    ASSERT_TRUE(outcome_failures(taken));
    EXPECT_EQ(test::read_file(root.join("src\\tree\\y.bin")), test::file_bytes(5000, 2));

    for (int i = 0; i < 2; ++i) {
        auto const made = perform_with_copy_engine(
            file_op_of(FileOpKind::NewFolder { root.join("dst"), "New folder" }), nullptr, nullptr);
        ASSERT_TRUE(made.clean());
    }
    EXPECT_TRUE(test::exists(root.join("dst\\New folder (2)")));
    auto const file
        = perform_with_copy_engine(file_op_of(FileOpKind::NewFile { root.join("dst"), "n.txt" }), nullptr, nullptr);
    EXPECT_EQ(file.record, UndoRecord::created({ root.join("dst\\n.txt") }));
}

TEST_P(Engine, LongPathsAreRenamedAndMadeDirectly)
{
    ScratchFolder root(test::temp_folder());
    std::string deep = root.path();
    while (deep.size() < 280)
        deep += "\\" + std::string(30, 'd');
    test::write_file(deep + "\\old.txt", "x");
    RouteGuard route(GetParam(), root.join("bin"));
    auto const renamed
        = perform_with_copy_engine(file_op_of(FileOpKind::Rename { deep + "\\old.txt", "new.txt" }), nullptr, nullptr);
    ASSERT_TRUE(renamed.clean());
    EXPECT_TRUE(test::exists(deep + "\\new.txt"));
    EXPECT_EQ(renamed.record, UndoRecord::moves({ { deep + "\\new.txt", deep, "old.txt" } }));
    // Nothing went to the copy engine.
    EXPECT_TRUE(route.log.queued.empty());
    auto const made = perform_with_copy_engine(file_op_of(FileOpKind::NewFolder { deep, "made" }), nullptr, nullptr);
    EXPECT_EQ(made.record, UndoRecord::created({ deep + "\\made" }));
}

TEST_P(Engine, ADestinationInsideTheSourceIsRefusedBeforeAnyWrite)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const before = test::snapshot(root.path());
    for (auto const& kind : { FileOpKind(FileOpKind::Copy { { root.join("src\\tree") }, root.join("src\\tree\\sub") }),
             FileOpKind(FileOpKind::Move { { root.join("src\\tree") }, root.join("src\\tree") }) }) {
        auto const outcome = dispatch_fast_path(file_op_of(kind), nullptr, nullptr);
        ASSERT_TRUE(outcome_failures(outcome));
        EXPECT_EQ(test::snapshot(root.path()), before);
    }
}

TEST_P(Engine, AFolderIsNeverCopiedIntoItself)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    RouteGuard route(GetParam(), root.join("bin"));
    auto const before = test::snapshot(root.path());
    FileOp plan = file_op_of(FileOpKind::Copy { { root.join("src\\tree") }, root.join("src\\tree\\sub") });
    plan.steps = { { root.join("src\\tree"), root.join("src\\tree\\sub"), StepAction::plain() } };
    auto const outcome = perform_with_copy_engine(plan, nullptr, nullptr);
    EXPECT_TRUE(outcome_failures(outcome));
    EXPECT_EQ(test::snapshot(root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Routes, Engine, testing::Values(Route::Plain, Route::Engine),
    [](testing::TestParamInfo<Route> const& info) { return std::string(route_name(info.param)); });

TEST(EngineFlags, OfEachKind)
{
    auto copy = prepare_engine_plan(FileOpKind::Copy { { "C:\\a", "C:\\b", "C:\\c" }, "D:\\" });
    EXPECT_EQ(engine_flags(copy, false, false), 0x208u);
    copy.steps[1].action = StepAction::replace();
    EXPECT_EQ(engine_flags(copy, false, false), 0x210u);
    copy.steps[1].action = StepAction::plain();
    copy.no_confirmation = true;
    EXPECT_EQ(engine_flags(copy, false, false), 0x218u);
    auto const recycle = file_op_of(FileOpKind::Delete { { "C:\\a" }, true });
    EXPECT_EQ(engine_flags(recycle, false, false), 0x80040u);
    EXPECT_EQ(engine_flags(recycle, true, false), 0x10084654u);
    EXPECT_EQ(engine_flags(file_op_of(FileOpKind::Delete { { "C:\\a" }, false }), true, false), 0x10000614u);
    EXPECT_EQ(engine_flags(file_op_of(FileOpKind::Rename { "C:\\a", "b" }), false, true), 0x404u);
    EXPECT_EQ(engine_flags(file_op_of(FileOpKind::NewFolder { "C:\\", "n" }), false, false), 0x8u);
}

TEST(EngineRoute, ThePlainRouteCountsEachItemAndByteOnce)
{
    // A loose file above the size copied in chunks, a small one, and a folder with two files.
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    test::write_file(root.join("src\\large.bin"), test::file_bytes(2 * 1024 * 1024 + 5, 9));
    RouteGuard route(Route::Plain, root.join("bin"));
    for (bool const move : { false, true }) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::string const to = root.join(move ? "moved" : "dst");
        test::make_folder(to);
        std::vector<std::string> const items
            = { root.join("src\\large.bin"), root.join("src\\loose.txt"), root.join("src\\tree") };
        auto progress = std::make_shared<OpProgress>();
        // A move within the volume renames: no bytes are written.
        auto const outcome = perform_with_copy_engine(
            file_op_of(move ? FileOpKind(FileOpKind::Move { items, to }) : FileOpKind(FileOpKind::Copy { items, to })),
            nullptr, progress);
        ASSERT_TRUE(outcome.clean());
        EXPECT_EQ(progress->bytes_done.load(), move ? 0u : 2 * 1024 * 1024 + 5 + 300 + 100 + 5000 + 10);
        // Two loose files; the folder, its two files, its subfolder and the file in it (a
        // renamed folder counts once).
        EXPECT_EQ(progress->items_done.load(), move ? 3u : 7u);
    }
}

TEST(EngineRoute, AnEngineThatRefusesTheSinkLeavesNothingToUndo)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    test::FakeEngineLog log;
    test::FakeEngineGuard fake({ root.join("bin"), true, {} }, log);
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Copy { { root.join("src\\loose.txt") }, root.join("dst") }), nullptr, nullptr);
    EXPECT_TRUE(outcome.clean());
    EXPECT_EQ(outcome.record, UndoRecord::untracked());
    EXPECT_TRUE(test::exists(root.join("dst\\loose.txt")));
}

TEST(EngineRoute, RefusedItemsRunInTwoGroupsQuietly)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    test::write_file(root.join("dst\\loose.txt"), "old");
    test::write_file(root.join("dst\\a.txt"), "old a");
    WIN32_FILE_ATTRIBUTE_DATA data {};
    GetFileAttributesExW(to_wide_nul(root.join("dst\\loose.txt")).c_str(), GetFileExInfoStandard, &data);
    uint64_t const time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    test::FakeEngineLog log;
    test::FakeEngineGuard fake({ root.join("bin"), false, {} }, log);
    FileOp plan = file_op_of(FileOpKind::Copy { {}, root.join("dst") });
    plan.steps = { { root.join("src\\loose.txt"), root.join("dst"), StepAction::replace() },
        { root.join("src\\tree\\a.txt"), root.join("dst"), StepAction::named("a (2).txt") },
        { root.join("src\\tree\\b.bin"), root.join("dst"), StepAction::plain() } };
    plan.replace_guards = { { root.join("dst\\loose.txt"), 3, time } };
    auto const outcome = copy_refused_items_with_engine(plan, nullptr, std::make_shared<OpProgress>());
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    // The others first, then the replacement, which the second run's flags allow.
    ASSERT_EQ(log.queued.size(), 3u);
    EXPECT_TRUE(log.queued[2].starts_with("copy " + root.join("src\\loose.txt")));
    EXPECT_EQ(log.flags & 0x10u, 0x10u);
    EXPECT_TRUE(log.progress_dialog);
    EXPECT_EQ(test::read_file(root.join("dst\\loose.txt")), test::file_bytes(300, 4));
    EXPECT_EQ(test::read_file(root.join("dst\\a.txt")), "old a");
    EXPECT_EQ(test::read_file(root.join("dst\\a (2).txt")), test::file_bytes(100, 1));
    EXPECT_EQ(outcome.record,
        UndoRecord::created({ root.join("dst\\a (2).txt"), root.join("dst\\b.bin"), root.join("dst\\loose.txt") }));
}

TEST(EngineRoute, ACancelledFirstGroupStartsNoSecond)
{
    ScratchFolder root(test::temp_folder());
    make_fixture(root);
    test::write_file(root.join("dst\\loose.txt"), "old");
    test::FakeEngineLog log;
    test::FakeEngineGuard fake({ root.join("bin"), false, [](size_t) { return false; } }, log);
    FileOp plan = file_op_of(FileOpKind::Copy { {}, root.join("dst") });
    plan.steps = { { root.join("src\\loose.txt"), root.join("dst"), StepAction::replace() },
        { root.join("src\\tree\\a.txt"), root.join("dst"), StepAction::plain() } };
    auto const outcome = copy_refused_items_with_engine(plan, nullptr, nullptr);
    EXPECT_TRUE(outcome.succeeded() && outcome.aborted);
    EXPECT_EQ(test::read_file(root.join("dst\\loose.txt")), "old");
}

} // namespace
} // namespace vumo::fileops
