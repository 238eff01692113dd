// Whatever stops an operation part-way (a cancel before, between files, inside a large file or
// while a folder is finished: its times set and, in a move, its source removed; a file another
// program holds, a read error, a full volume), every item ends in exactly one place,
// no final name holds partial content, no temporary is left, the failures name what was not done,
// and undoing the record restores the start. Each case runs through both routes: the plain one and
// the copy engine (played by the fake).

#include "core/fs/local_paths.h"
#include "fileops/engine.h"
#include "fileops/file_copy.h"
#include "fileops/runner.h"
#include "fileops/tests/fake_file_operation.h"
#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;
using test::TreeSnapshot;

enum class Op { Copy, MoveHere, MoveAway, Delete, Recycle };
enum class Stop { Before, BetweenFiles, InsideLargeFile, FolderDone, HeldFile, ReadError, FullVolume, FullDiskFake };
enum class Route { Plain, Engine };

char const* name_of(Op op)
{
    switch (op) {
    case Op::Copy:
        return "copy";
    case Op::MoveHere:
        return "move on one volume";
    case Op::MoveAway:
        return "move to another file system";
    case Op::Delete:
        return "delete for good";
    case Op::Recycle:
        return "recycle";
    }
    return "?";
}

char const* name_of(Stop stop)
{
    switch (stop) {
    case Stop::Before:
        return "cancel before";
    case Stop::BetweenFiles:
        return "cancel between files";
    case Stop::InsideLargeFile:
        return "cancel inside a large file";
    case Stop::FolderDone:
        return "cancel while a folder is finished";
    case Stop::HeldFile:
        return "a file held by another process";
    case Stop::ReadError:
        return "a read error";
    case Stop::FullVolume:
        return "an 8 MiB volume";
    case Stop::FullDiskFake:
        return "a full disk (fake)";
    }
    return "?";
}

constexpr size_t large_size = 6 * 1024 * 1024;

void make_tree(std::string const& src)
{
    for (int i = 0; i < 4; ++i)
        test::write_file(src + fmt::format("\\tree\\f{}.txt", i), test::file_bytes(8192, i + 1));
    test::write_file(src + "\\tree\\deeper\\large.bin", test::file_bytes(large_size, 10));
    test::write_file(src + "\\tree\\deeper\\second.bin", test::file_bytes(3 * 1024 * 1024, 11));
    test::write_file(src + "\\loose.txt", test::file_bytes(500, 12));
}

// Every file below `tree` lies at the same relative place, with the same bytes, as in `start`.
void expect_whole_files(TreeSnapshot const& tree, TreeSnapshot const& start, std::string_view where)
{
    for (auto const& [path, what] : tree) {
        if (what == "<folder>")
            continue;
        auto const found = start.find(path);
        ASSERT_NE(found, start.end()) << where << ": unexpected " << path;
        EXPECT_EQ(found->second, what) << where << ": partial or changed " << path;
    }
}

struct Case {
    Op op;
    Stop stop;
};

class DataSafety : public testing::TestWithParam<std::tuple<Case, Route>> { };

TEST_P(DataSafety, EveryItemInExactlyOnePlace)
{
    auto const [c, route] = GetParam();
    std::optional<std::string> target_root;
    if (c.op == Op::MoveAway || c.stop == Stop::FullVolume) {
        target_root = test::test_drive(c.stop == Stop::FullVolume ? 'T' : 'S');
        if (!target_root)
            GTEST_SKIP() << "the drive this case needs is not mapped in this run";
    }
    ScratchFolder root(test::temp_folder());
    std::optional<ScratchFolder> away;
    if (target_root)
        away.emplace(*target_root);
    std::string const src = root.join("src");
    std::string const dst = away ? away->path() : root.join("dst");
    make_tree(src);
    test::make_folder(dst);
    test::make_folder(root.join("bin"));
    TreeSnapshot const start = test::snapshot(src);

    auto progress = std::make_shared<OpProgress>();
    std::atomic<int> files_copied { 0 };
    CopyHooks hooks;
    hooks.routine_reports = c.stop == Stop::FullDiskFake;
    hooks.system_copy
        = [&](std::string_view from, std::string_view to, std::function<bool(uint64_t)> chunk) -> uint32_t {
        if (c.stop == Stop::FullDiskFake && files_copied.load() == 3)
            return ERROR_DISK_FULL;
        if (!CopyFileW(to_wide_nul(from).c_str(), to_wide_nul(to).c_str(), TRUE))
            return GetLastError();
        chunk(0);
        if (++files_copied == 2 && c.stop == Stop::BetweenFiles)
            progress->stop_requested = true;
        return 0;
    };
    hooks.read_fault = [&](std::string_view from, uint64_t offset) -> uint32_t {
        if (offset == 0 || !from.ends_with("large.bin"))
            return 0;
        if (c.stop == Stop::InsideLargeFile)
            progress->stop_requested = true;
        return c.stop == Stop::ReadError ? ERROR_CRC : 0;
    };
    hooks.folder_done = [&](std::string_view folder) {
        if (c.stop == Stop::FolderDone && folder.ends_with("deeper"))
            progress->stop_requested = true;
    };
    set_copy_hooks_for_testing(hooks);

    std::optional<test::FileHolder> holder;
    std::string const held = src + "\\tree\\f1.txt";
    if (c.stop == Stop::HeldFile) {
        holder.emplace(held);
        ASSERT_TRUE(holder->held());
    }
    if (c.stop == Stop::Before)
        progress->stop_requested = true;
    // Where no file is copied (a rename, a deletion), the stop lands between items when the
    // first is done; where it lands does not matter to what is checked.
    std::optional<Thread> watcher;
    if (c.stop == Stop::BetweenFiles && (c.op == Op::MoveHere || c.op == Op::Delete || c.op == Op::Recycle)) {
        watcher = *Thread::spawn("stop-watch", [&](std::stop_token token) {
            while (!token.stop_requested() && progress->items_done.load() == 0)
                Sleep(1);
            progress->stop_requested = true;
        });
    }

    std::optional<test::FakeEngineGuard> fake;
    test::FakeEngineLog log;
    if (route == Route::Engine)
        fake.emplace(test::FakeEngineOptions { root.join("bin"), false, {} }, log);
    else
        set_engine_route_for_testing(EngineRoute::Plain);

    std::vector<std::string> const items = { src + "\\tree", src + "\\loose.txt" };
    FileOpKind kind = FileOpKind::Copy { items, dst };
    if (c.op == Op::MoveHere || c.op == Op::MoveAway)
        kind = FileOpKind::Move { items, dst };
    if (c.op == Op::Delete || c.op == Op::Recycle)
        kind = FileOpKind::Delete { items, c.op == Op::Recycle };
    auto const outcome = perform_with_copy_engine(file_op_of(kind), nullptr, progress);

    if (watcher) {
        watcher->request_stop();
        watcher->join();
    }
    holder.reset();
    fake.reset();
    set_engine_route_for_testing(std::nullopt);
    set_copy_hooks_for_testing(std::nullopt);

    TreeSnapshot const after_src = test::snapshot(src);
    TreeSnapshot const after_dst = test::snapshot(dst);
    EXPECT_TRUE(test::temporaries_below(src).empty());
    EXPECT_TRUE(test::temporaries_below(dst).empty());
    expect_whole_files(after_src, start, "source");
    expect_whole_files(after_dst, start, "destination");

    switch (c.op) {
    case Op::Copy:
        EXPECT_EQ(after_src, start);
        break;
    case Op::MoveHere:
    case Op::MoveAway: {
        // Each file in exactly one of the two places.
        auto both = test::contents(after_src);
        for (auto const& [digest, count] : test::contents(after_dst))
            both[digest] += count;
        EXPECT_EQ(both, test::contents(start));
        break;
    }
    case Op::Delete:
    case Op::Recycle:
        break;
    }

    // Failures name what was not done.
    if (auto const* failures = outcome_failures(outcome)) {
        for (auto const& failure : *failures)
            EXPECT_TRUE(test::exists(failure.path) || failure.reason == FailureReason::DiskFull) << failure.path;
    }
    // A rename moves a held file with its folder, and the shell's recycling under Wine does not ask
    // about sharing; a copy, a move between file systems and a deletion must name it.
    if (c.stop == Stop::HeldFile && (c.op == Op::Copy || c.op == Op::MoveAway || c.op == Op::Delete)) {
        auto const* failures = outcome_failures(outcome);
        ASSERT_TRUE(failures) << "the held file was not reported";
        EXPECT_TRUE(std::any_of(failures->begin(), failures->end(),
            [&](ItemFailure const& f) { return f.path == held && f.reason == FailureReason::InUse; }));
        EXPECT_TRUE(test::exists(held));
    }
    if (c.stop == Stop::FolderDone) {
        // The stop is heard before the next item.
        EXPECT_TRUE(test::exists(src + "\\loose.txt"));
        EXPECT_FALSE(test::exists(dst + "\\loose.txt"));
    }
    if (c.stop == Stop::Before) {
        EXPECT_EQ(after_src, start);
        EXPECT_TRUE(test::contents(after_dst).empty());
    }

    // Undoing what was recorded restores the start.
    if (outcome.record.form() == UndoRecord::Form::Created || outcome.record.form() == UndoRecord::Form::Moves) {
        EXPECT_TRUE(test::undo(outcome.record));
        if (c.op != Op::Delete && c.op != Op::Recycle) {
            EXPECT_EQ(test::contents(test::snapshot(src)), test::contents(start));
            EXPECT_TRUE(test::contents(test::snapshot(dst)).empty());
        } else {
            // What was recycled is back; what was deleted for good stays gone.
            expect_whole_files(test::snapshot(src), start, "source after undo");
        }
    }
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    for (auto const op : { Op::Copy, Op::MoveHere, Op::MoveAway, Op::Delete, Op::Recycle }) {
        for (auto const stop : { Stop::Before, Stop::BetweenFiles, Stop::InsideLargeFile, Stop::FolderDone,
                 Stop::HeldFile, Stop::ReadError, Stop::FullVolume, Stop::FullDiskFake }) {
            // Only a copy, and a move to another file system, walk the tree file by file.
            bool const copies = op == Op::Copy || op == Op::MoveAway;
            if (!copies
                && (stop == Stop::InsideLargeFile || stop == Stop::FolderDone || stop == Stop::ReadError
                    || stop == Stop::FullVolume || stop == Stop::FullDiskFake))
                continue;
            if (op == Op::MoveAway && stop == Stop::FullVolume)
                continue; // the full volume is itself another file system: the copy case covers it
            list.push_back({ op, stop });
        }
    }
    return list;
}

INSTANTIATE_TEST_SUITE_P(Cases, DataSafety,
    testing::Combine(testing::ValuesIn(cases()), testing::Values(Route::Plain, Route::Engine)),
    [](testing::TestParamInfo<std::tuple<Case, Route>> const& info) {
        Case const c = std::get<0>(info.param);
        Route const route = std::get<1>(info.param);
        std::string name
            = fmt::format("{}_{}_{}", name_of(c.op), name_of(c.stop), route == Route::Plain ? "plain" : "engine");
        for (auto& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
} // namespace vumo::fileops
