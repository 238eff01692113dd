// Fast recycling into fixture bins: a scratch folder on the temporary folder's volume holds the
// user's bin folder, admitted with the usage and maximum a test chooses; the system's calls are
// the real ones except the admission, the shell's count and the copy engine (Wine's recycles into
// its own trash), which tests replace, and single steps a test stops or fails. After every run
// each item must be at its place with no record of it in the bin, or in the bin as one whole pair
// of record and entry: never an entry alone, never gone.

#include "fileops/fast_recycle.h"

#include "core/fs/local_paths.h"
#include "fileops/recycle_bin.h"
#include "fileops/recycle_record.h"
#include "fileops/recycle_undo.h"
#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

std::vector<std::string> names_in(std::string const& folder, std::string_view prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE const find = FindFirstFileW(to_wide_nul(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string const name = to_utf8(data.cFileName);
        if (name.starts_with(prefix))
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

struct Fixture {
    ScratchFolder scratch { test::temp_folder() };
    std::string sid = *process_user_sid();
    std::string bin = scratch.join("$Recycle.Bin\\" + sid);
    std::string place = scratch.join("items");
    std::map<std::string, std::string> items; // path to content ("<folder>" for a folder)
    std::vector<std::string> order;

    // The bin's facts at admission.
    BinAdmission admission = BinAdmission::Admitted;
    uint64_t count_before = 3;
    uint64_t usage = 0;
    uint32_t capacity_mib = 100;
    BinCountState count_state = BinCountState::Verified;
    BinCountCheck check = BinCountCheck::Counted;

    // What happened.
    std::mutex mutex;
    std::vector<std::string> engine_items;
    size_t engine_runs = 0;
    size_t checks = 0;
    std::vector<FileChange> removed;
    std::vector<std::string> notified_bins;
    SharedProgress progress = std::make_shared<OpProgress>();

    Fixture()
    {
        test::make_folder(bin);
        test::make_folder(place);
    }

    std::string add_file(std::string const& name, size_t size)
    {
        std::string const path = place + "\\" + name;
        items[path] = test::file_bytes(size, static_cast<uint32_t>(order.size() + 1));
        test::write_file(path, items[path]);
        order.push_back(path);
        return path;
    }
    std::string add_folder(std::string const& name)
    {
        std::string const path = place + "\\" + name;
        test::write_file(path + "\\inner.txt", "inside " + name);
        items[path] = "<folder>";
        order.push_back(path);
        return path;
    }

    FastRecycleSystem system()
    {
        auto system = FastRecycleSystem::system();
        system.enabled = [] { return true; };
        system.admit = [this](std::string_view, std::string_view) {
            VolumeBin volume;
            auto folder = open_user_bin_folder(scratch.path() + "\\", sid);
            EXPECT_TRUE(folder);
            if (!folder)
                return volume;
            volume.admission = admission;
            volume.count_before = count_before;
            volume.bin_folder = folder->path;
            volume.folder_handle = std::move(folder->handle);
            volume.usage = usage;
            volume.capacity_mib = capacity_mib;
            return volume;
        };
        system.count_state = [this] {
            std::lock_guard lock(mutex);
            return count_state;
        };
        system.mark_unreliable = [this] {
            std::lock_guard lock(mutex);
            count_state = BinCountState::NotCounted;
        };
        system.remember_counted = [this] {
            std::lock_guard lock(mutex);
            count_state = BinCountState::Verified;
        };
        system.check_counted = [this](std::string_view, std::string_view, uint64_t) {
            std::lock_guard lock(mutex);
            ++checks;
            return check;
        };
        system.too_big = [](std::string_view) { return false; };
        system.count_in = [](std::string_view, StagedItem const&, uint64_t) {};
        // Stands for Windows' recycle, leaving each item where it is so that the check sees it.
        system.engine = [this](FileOp const& request, HWND__*, SharedProgress const&) {
            std::lock_guard lock(mutex);
            ++engine_runs;
            for (auto const& item : request.kind.items())
                engine_items.push_back(item);
            return EngineOutcome::success();
        };
        system.notify = [this](std::vector<FileChange> const& changes, std::vector<std::string> const& bins) {
            std::lock_guard lock(mutex);
            removed.insert(removed.end(), changes.begin(), changes.end());
            notified_bins.insert(notified_bins.end(), bins.begin(), bins.end());
        };
        return system;
    }

    EngineOutcome recycle(FastRecycleSystem const& system)
    {
        return fast_recycle_items(file_op_of(FileOpKind::Delete { order, true }), nullptr, progress, system);
    }

    // Each item at its place with its content and no record of it, or in the bin as one whole
    // pair; gives the items in the bin.
    std::vector<std::string> check_each_item_whole()
    {
        std::map<std::string, std::string> recorded; // former path to the "$R" name
        for (auto const& name : names_in(bin, "$I")) {
            auto const bytes = test::read_file(bin + "\\" + name);
            EXPECT_TRUE(bytes) << name;
            if (!bytes)
                continue;
            auto const record = read_recycle_record(
                { reinterpret_cast<uint8_t const*>(bytes->data()), bytes->size() });
            EXPECT_TRUE(record) << name;
            if (!record)
                continue;
            EXPECT_FALSE(recorded.contains(record->item_path)) << "recorded twice: " << record->item_path;
            recorded[record->item_path] = "$R" + name.substr(2);
        }
        for (auto const& name : names_in(bin, "$R")) {
            bool const paired = std::any_of(
                recorded.begin(), recorded.end(), [&](auto const& entry) { return entry.second == name; });
            EXPECT_TRUE(paired) << "an entry without its record: " << name;
        }
        std::vector<std::string> in_bin;
        for (auto const& [path, content] : items) {
            SCOPED_TRACE(path);
            bool const at_place = test::exists(path);
            auto const found = recorded.find(path);
            EXPECT_NE(at_place, found != recorded.end()) << (at_place ? "also in the bin" : "gone");
            std::string const where = at_place ? path : found == recorded.end() ? "" : bin + "\\" + found->second;
            if (where.empty())
                continue;
            if (content == "<folder>")
                EXPECT_EQ(test::read_file(where + "\\inner.txt"), "inside " + std::string(core::last_component(path)));
            else
                EXPECT_EQ(test::read_file(where), content);
            if (!at_place)
                in_bin.push_back(path);
        }
        return in_bin;
    }
};

TEST(FastRecycle, ItemsGoIntoTheBinAsWholePairs)
{
    Fixture f;
    f.add_file("a.txt", 100);
    f.add_file("no extension", 10);
    f.add_file("empty.dat", 0);
    f.add_folder("folder.d");
    auto const outcome = f.recycle(f.system());
    EXPECT_TRUE(outcome.clean());
    EXPECT_EQ(f.check_each_item_whole(), (std::vector<std::string> { f.place + "\\a.txt", f.place + "\\empty.dat",
                                             f.place + "\\folder.d", f.place + "\\no extension" }));
    EXPECT_EQ(f.engine_runs, 0u);
    EXPECT_EQ(f.progress->items_done.load(), 4u);
    for (auto const& name : names_in(f.bin, "$R")) {
        bool const keeps_extension = name.ends_with(".txt") || name.ends_with(".dat") || name.ends_with(".d")
            || name.size() == 8;
        EXPECT_TRUE(keeps_extension) << name;
    }

    ASSERT_EQ(outcome.record.form(), UndoRecord::Form::Moves);
    auto const& moved = outcome.record.moved_items();
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[0].folder, f.place);
    EXPECT_EQ(moved[0].name, "a.txt");
    EXPECT_TRUE(moved[0].current.starts_with(f.bin + "\\$R"));
    EXPECT_EQ(f.removed.size(), 4u);
    EXPECT_EQ(f.notified_bins, std::vector<std::string> { f.bin });

    // Undone, every item is back and the bin holds nothing of them.
    EXPECT_TRUE(undo_from_recycle_bin(outcome.record, nullptr, nullptr).clean());
    EXPECT_TRUE(f.check_each_item_whole().empty());
    EXPECT_TRUE(names_in(f.bin, "$").empty());
}

// Stopped or failed at every step, the items stay whole.
TEST(FastRecycle, DataSafetyAtEveryStep)
{
    struct Case {
        char const* what;
        bool hold; // another process holds the second file open
        void (*arrange)(Fixture&, FastRecycleSystem&);
        size_t in_bin;
        std::vector<std::string> to_engine; // names
        bool aborted;
    };
    Case const cases[] = {
        { "a record written, the rename refused by a held file", true,
            [](Fixture&, FastRecycleSystem&) {}, 2, { "held.txt" }, false },
        { "stopped right after a rename", false,
            [](Fixture& f, FastRecycleSystem& s) {
                s.stage = [&f](std::string_view path, std::string_view folder, uint64_t size) {
                    auto staged = stage_recycled_item(path, folder, size);
                    f.progress->stop_requested.store(true);
                    return staged;
                };
            },
            1, {}, true },
        { "stopped between items", false,
            [](Fixture& f, FastRecycleSystem& s) {
                s.count_in = [&f](std::string_view, StagedItem const&, uint64_t) {
                    if (f.progress->items_done.load() == 1)
                        f.progress->stop_requested.store(true);
                };
            },
            2, {}, true },
        { "not counted by Windows: put back and left to the engine", false,
            [](Fixture& f, FastRecycleSystem&) {
                f.count_state = BinCountState::Unverified;
                f.admission = BinAdmission::CheckCount;
                f.check = BinCountCheck::NotCounted;
            },
            0, { "first.txt", "held.txt", "third.txt" }, false },
        { "an empty bin not counted yet: put back, the volume left to the engine", false,
            [](Fixture& f, FastRecycleSystem&) {
                f.count_state = BinCountState::Unverified;
                f.admission = BinAdmission::CheckCount;
                f.count_before = 0;
                f.check = BinCountCheck::EmptyNotCountedYet;
            },
            0, { "first.txt", "held.txt", "third.txt" }, false },
        { "not counted, and the way back taken meanwhile: it stays recycled", false,
            [](Fixture& f, FastRecycleSystem& s) {
                f.count_state = BinCountState::Unverified;
                f.admission = BinAdmission::CheckCount;
                f.check = BinCountCheck::NotCounted;
                s.check_counted = [&f](std::string_view, std::string_view, uint64_t) {
                    test::write_file(f.place + "\\first.txt", "a newcomer");
                    return BinCountCheck::NotCounted;
                };
            },
            1, { "held.txt", "third.txt" }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.add_file("first.txt", 50);
        std::string const held = f.add_file("held.txt", 60);
        f.add_file("third.txt", 70);
        auto system = f.system();
        c.arrange(f, system);
        std::optional<test::FileHolder> holder;
        if (c.hold) {
            holder.emplace(held);
            ASSERT_TRUE(holder->held());
        }
        auto const outcome = f.recycle(system);
        holder.reset();
        EXPECT_TRUE(outcome.succeeded());
        EXPECT_EQ(outcome.aborted, c.aborted);
        // A newcomer in an item's place is left untouched; the item is whole in the bin.
        if (test::read_file(f.place + "\\first.txt") == "a newcomer") {
            EXPECT_TRUE(DeleteFileW(to_wide_nul(f.place + "\\first.txt").c_str()));
        }
        EXPECT_EQ(f.check_each_item_whole().size(), c.in_bin);
        std::vector<std::string> to_engine;
        for (auto const& path : f.engine_items)
            to_engine.emplace_back(core::last_component(path));
        EXPECT_EQ(to_engine, c.to_engine);
        EXPECT_EQ(f.engine_runs, c.to_engine.empty() ? 0u : 1u);
        size_t const recorded
            = outcome.record.form() == UndoRecord::Form::Moves ? outcome.record.moved_items().size() : 0;
        EXPECT_EQ(recorded, c.in_bin);
        EXPECT_TRUE(names_in(f.bin, "$I").size() == names_in(f.bin, "$R").size());
    }
}

// The bin's maximum: nothing of the user's is ever deleted to make room.
TEST(FastRecycle, ABinsMaximum)
{
    struct {
        char const* what;
        uint32_t capacity_mib;
        uint64_t usage;
        std::vector<size_t> sizes;
        std::vector<char const*> outcome; // per item: "bin", "engine", "too big"
    } const cases[] = {
        { "two of 600 KiB into an empty bin of 1 MiB", 1, 0, { 600 << 10, 600 << 10 }, { "bin", "too big" } },
        { "2 MiB into a bin of 1 MiB", 1, 0, { 2 << 20 }, { "too big" } },
        { "a full bin, one file more", 1, 1 << 20, { 10 }, { "engine" } },
        { "maximum 0, an empty file into a bin that holds items", 0, 500, { 0 }, { "engine" } },
        { "maximum 0, a file of one byte", 0, 0, { 1 }, { "too big" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.capacity_mib = c.capacity_mib;
        f.usage = c.usage;
        test::write_file(f.bin + "\\$IOLDOLD.txt", write_recycle_record({ 500, 0x01DA'0000'0000'0000, "C:\\x\\old.txt" }));
        test::write_file(f.bin + "\\$ROLDOLD.txt", "the user's older item");
        for (size_t i = 0; i < c.sizes.size(); ++i)
            f.add_file(fmt::format("f{}.bin", i), c.sizes[i]);
        auto const outcome = f.recycle(f.system());
        auto const in_bin = f.check_each_item_whole();
        auto const* failures = outcome_failures(outcome);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            std::string const path = f.order[i];
            std::string_view const expected = c.outcome[i];
            bool const too_big = failures
                && std::any_of(failures->begin(), failures->end(), [&](ItemFailure const& failure) {
                       return failure.path == path && failure.reason == FailureReason::TooBigForBin;
                   });
            bool const engine = std::find(f.engine_items.begin(), f.engine_items.end(), path) != f.engine_items.end();
            bool const binned = std::find(in_bin.begin(), in_bin.end(), path) != in_bin.end();
            EXPECT_EQ(too_big, expected == "too big") << path;
            EXPECT_EQ(engine, expected == "engine") << path;
            EXPECT_EQ(binned, expected == "bin") << path;
        }
        EXPECT_EQ(test::read_file(f.bin + "\\$ROLDOLD.txt"), "the user's older item");
        EXPECT_TRUE(test::exists(f.bin + "\\$IOLDOLD.txt"));
    }
}

TEST(FastRecycle, WhatTheFastPathLeavesToWindows)
{
    struct {
        char const* what;
        void (*arrange)(Fixture&, FastRecycleSystem&);
    } const cases[] = {
        { "the setting off", [](Fixture&, FastRecycleSystem& s) { s.enabled = [] { return false; }; } },
        { "a recycle policy or no SID", [](Fixture&, FastRecycleSystem& s) { s.policy_sid = [] { return std::optional<std::string>(); }; } },
        { "Windows does not count moved items", [](Fixture& f, FastRecycleSystem&) { f.count_state = BinCountState::NotCounted; } },
        { "a refused volume", [](Fixture& f, FastRecycleSystem&) { f.admission = BinAdmission::Refused; } },
        { "a folder whose size cannot be walked",
            [](Fixture&, FastRecycleSystem& s) { s.content_size = [](std::string_view) { return std::optional<uint64_t>(); }; } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.add_file("a.txt", 10);
        f.add_folder("b");
        auto system = f.system();
        c.arrange(f, system);
        bool const folder_only = std::string_view(c.what).starts_with("a folder");
        auto const outcome = f.recycle(system);
        EXPECT_TRUE(outcome.clean());
        EXPECT_EQ(f.check_each_item_whole().size(), folder_only ? 1u : 0u);
        EXPECT_EQ(f.engine_runs, 1u);
        EXPECT_EQ(f.engine_items.size(), folder_only ? 1u : 2u);
    }

    // Too big by the shell's own rule, with the fast path off: a failure, not an engine run.
    Fixture f;
    f.add_file("big.iso", 10);
    auto system = f.system();
    system.enabled = [] { return false; };
    system.too_big = [](std::string_view) { return true; };
    auto const outcome = f.recycle(system);
    EXPECT_EQ(f.engine_runs, 0u);
    ASSERT_TRUE(outcome_failures(outcome));
    EXPECT_EQ(outcome_failures(outcome)->at(0).reason, FailureReason::TooBigForBin);
    EXPECT_TRUE(test::exists(f.order[0]));
}

// Two recycles of the same items at once: each item ends in the bin exactly once.
TEST(FastRecycle, TwoRecyclesOfTheSameItems)
{
    Fixture f;
    for (int i = 0; i < 40; ++i)
        f.add_file(fmt::format("f{}.txt", i), 20);
    auto const system = f.system();
    std::vector<Thread> threads;
    for (int t = 0; t < 2; ++t) {
        auto thread = Thread::spawn("recycle", [&](std::stop_token) { (void)f.recycle(system); });
        ASSERT_TRUE(thread);
        threads.push_back(std::move(*thread));
    }
    for (auto& thread : threads)
        thread.join();
    // What one found gone went to its engine, which leaves it: gone is gone, recycled once.
    EXPECT_EQ(f.check_each_item_whole().size(), 40u);
}

} // namespace
} // namespace vumo::fileops
