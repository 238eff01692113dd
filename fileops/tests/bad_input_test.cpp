// Input the engine must refuse or report plainly, never crashing and never losing anything: names
// and paths past Windows' limits, names made by other systems that Windows cannot open, and two
// operations on the same items at once.

#include "fileops/dispatch.h"
#include "fileops/engine.h"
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
