// Input the engine must refuse or report plainly, never crashing and never losing anything: names
// and paths past Windows' limits, paths just around the classic limit, names made by other systems
// that Windows cannot open, a source removed while the operation runs, and two operations on the
// same items at once.

#include "fileops/dispatch.h"
#include "fileops/engine.h"
#include "fileops/file_copy.h"
#include "fileops/runner.h"
#include "fileops/tests/tree_support.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

class BadInput : public testing::Test {
protected:
    void SetUp() override { set_engine_route_for_testing(EngineRoute::Plain); }
    void TearDown() override { set_engine_route_for_testing(std::nullopt); }
};

TEST_F(BadInput, NamesAndPathsPastTheLimits)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("a.txt"), "a");
    auto const start = test::snapshot(root.path());
    // A name of 256 UTF-16 units, and paths far past 32,767 units.
    std::string const long_name(256, 'n');
    std::string const huge = "C:\\" + std::string(40000, 'x');
    struct {
        FileOpKind kind;
    } const cases[] = {
        { FileOpKind::Rename { root.join("a.txt"), long_name } },
        { FileOpKind::Rename { huge, "b" } },
        { FileOpKind::Copy { { huge }, root.path() } },
        { FileOpKind::Copy { { root.join("a.txt") }, huge } },
        { FileOpKind::Move { { root.join("a.txt") }, huge } },
        { FileOpKind::Delete { { huge }, false } },
        { FileOpKind::NewFolder { root.path(), long_name } },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto const outcome = dispatch_fast_path(file_op_of(cases[i].kind), nullptr, std::make_shared<OpProgress>());
        EXPECT_EQ(test::snapshot(root.path()), start);
        EXPECT_TRUE(test::temporaries_below(root.path()).empty());
    }
}

TEST_F(BadInput, PathsAroundTheClassicLimit)
{
    // Targets of 259 units (the last a classic call takes), 260 and 261: a file, and a folder
    // whose file lands past the limit, each copied and moved.
    ScratchFolder root(test::temp_folder());
    for (size_t const length : { 259u, 260u, 261u }) {
        for (bool const move : { false, true }) {
            SCOPED_TRACE(fmt::format("{} units, {}", length, move ? "move" : "copy"));
            std::string const src = root.join(fmt::format("src{}{}", length, move ? "m" : "c"));
            test::write_file(src + "\\f.txt", "file bytes");
            test::write_file(src + "\\t\\in.txt", "inside");
            // A folder whose path makes "<folder>\f.txt" exactly `length` units.
            std::string folder = root.join(fmt::format("dst{}{}", length, move ? "m" : "c"));
            size_t const wanted = length - std::string_view("\\f.txt").size();
            while (wanted - folder.size() > 101)
                folder += "\\" + std::string(50, 'p');
            folder += "\\" + std::string(wanted - folder.size() - 1, 'q');
            ASSERT_EQ(folder.size() + 6, length);
            test::make_folder(folder);

            std::vector<std::string> const items = { src + "\\f.txt", src + "\\t" };
            FileOpKind kind = FileOpKind::Copy { items, folder };
            if (move)
                kind = FileOpKind::Move { items, folder };
            auto const outcome = dispatch_fast_path(file_op_of(kind), nullptr, std::make_shared<OpProgress>());
            ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
            EXPECT_EQ(test::read_file(folder + "\\f.txt"), "file bytes");
            EXPECT_EQ(test::read_file(folder + "\\t\\in.txt"), "inside");
            EXPECT_EQ(test::exists(src + "\\f.txt"), !move);
            EXPECT_EQ(test::exists(src + "\\t"), !move);
            EXPECT_TRUE(test::temporaries_below(folder).empty());
        }
    }
}

TEST_F(BadInput, ASourceRemovedWhileTheOperationRuns)
{
    // Another program removes items while they wait their turn: the next item while the first is
    // copied, and, inside a folder the walk has listed, the file it has not reached yet.
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\a.txt"), "a");
    test::write_file(root.join("src\\b.txt"), "b");
    test::write_file(root.join("src\\tree\\x.txt"), "x");
    test::write_file(root.join("src\\tree\\y.txt"), "y");
    test::make_folder(root.join("dst"));
    std::string removed_inside;
    CopyHooks hooks;
    hooks.system_copy = [&](std::string_view from, std::string_view to, std::function<bool(uint64_t)>) -> uint32_t {
        if (from.ends_with("a.txt"))
            DeleteFileW(to_wide_nul(root.join("src\\b.txt")).c_str());
        if (removed_inside.empty() && from.find("\\tree\\") != std::string_view::npos) {
            removed_inside = root.join(from.ends_with("x.txt") ? "src\\tree\\y.txt" : "src\\tree\\x.txt");
            DeleteFileW(to_wide_nul(removed_inside).c_str());
        }
        return CopyFileW(to_wide_nul(from).c_str(), to_wide_nul(to).c_str(), TRUE) ? 0 : GetLastError();
    };
    set_copy_hooks_for_testing(hooks);
    auto const outcome = perform_with_copy_engine(
        file_op_of(FileOpKind::Copy {
            { root.join("src\\a.txt"), root.join("src\\b.txt"), root.join("src\\tree") }, root.join("dst") }),
        nullptr, std::make_shared<OpProgress>());
    set_copy_hooks_for_testing(std::nullopt);

    EXPECT_EQ(test::read_file(root.join("dst\\a.txt")), "a");
    EXPECT_FALSE(test::exists(root.join("dst\\b.txt")));
    ASSERT_FALSE(removed_inside.empty());
    bool const x_removed = removed_inside.ends_with("x.txt");
    EXPECT_EQ(test::read_file(root.join(x_removed ? "dst\\tree\\y.txt" : "dst\\tree\\x.txt")), x_removed ? "y" : "x");
    EXPECT_FALSE(test::exists(root.join(x_removed ? "dst\\tree\\x.txt" : "dst\\tree\\y.txt")));
    EXPECT_TRUE(test::temporaries_below(root.path()).empty());
    // What went before its turn, an item or a file inside one, was not there to copy: no failure.
    EXPECT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
}

TEST_F(BadInput, NamesWindowsCannotOpenAreReportedAndKept)
{
    auto const other = test::test_drive('S');
    if (!other)
        GTEST_SKIP() << "drive S: with its fixture is not mapped in this run";
    ScratchFolder root(test::temp_folder());
    std::string const copied = *other + "bad-names-1";
    std::string const deleted = *other + "bad-names-2";
    auto const before = test::snapshot(copied);
    ASSERT_FALSE(before.empty());

    auto const copy = dispatch_fast_path(file_op_of(FileOpKind::Copy { { copied }, root.path() }), nullptr, nullptr);
    EXPECT_EQ(test::snapshot(copied), before);
    EXPECT_TRUE(test::temporaries_below(root.path()).empty());
    EXPECT_EQ(test::read_file(root.join("bad-names-1\\fine.txt")), "bytes of fine.txt");
    // Whatever could not be copied is named; nothing copied is partial.
    for (auto const& [path, what] : test::snapshot(root.join("bad-names-1")))
        EXPECT_EQ(before.at(path), what) << path;
    if (test::snapshot(root.join("bad-names-1")).size() < before.size()) {
        EXPECT_TRUE(outcome_failures(copy));
    }

    auto const removal = dispatch_fast_path(file_op_of(FileOpKind::Delete { { deleted }, false }), nullptr, nullptr);
    auto const left = test::snapshot(deleted);
    if (!left.empty()) {
        EXPECT_TRUE(outcome_failures(removal)) << "items stayed without a failure";
    }
}

TEST_F(BadInput, TwoOperationsOnTheSameItemsAtOnce)
{
    ScratchFolder root(test::temp_folder());
    for (int i = 0; i < 40; ++i)
        test::write_file(root.join(fmt::format("src\\f{:02}.txt", i)), test::file_bytes(2000, i));
    test::make_folder(root.join("one"));
    test::make_folder(root.join("two"));
    auto const start = test::contents(test::snapshot(root.join("src")));
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(root.join(fmt::format("src\\f{:02}.txt", i)));
    // The same items moved to two places at once: each file ends in exactly one place.
    auto run = [&](std::string dest) {
        return [items, dest](std::stop_token) {
            (void)perform_with_copy_engine(file_op_of(FileOpKind::Move { items, dest }), nullptr, nullptr);
        };
    };
    auto first = Thread::spawn("move-one", run(root.join("one")));
    auto second = Thread::spawn("move-two", run(root.join("two")));
    ASSERT_TRUE(first && second);
    first->join();
    second->join();
    auto all = test::contents(test::snapshot(root.join("src")));
    for (auto const* place : { "one", "two" })
        for (auto const& [digest, count] : test::contents(test::snapshot(root.join(place))))
            all[digest] += count;
    EXPECT_EQ(all, start);
    EXPECT_TRUE(test::temporaries_below(root.path()).empty());
}

} // namespace
} // namespace vumo::fileops
