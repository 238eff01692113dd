#include "fileops/fast_copy.h"

#include "fileops/engine.h"
#include "fileops/tests/fake_file_operation.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

// Wine reports every drive as NTFS without named streams and cannot say whether it is solid-state,
// so the fast copy would refuse everything: the tests give the volumes the facts of a local SSD,
// and a CopyFile2 of their own.
class FastCopyFixture : public testing::Test {
protected:
    void SetUp() override
    {
        set_engine_route_for_testing(EngineRoute::Plain);
        system.volume_facts = [this](std::string_view root) -> std::optional<VolumeFacts> {
            if (!solid_state)
                return VolumeFacts { std::string(root), 0x00040000, false };
            return VolumeFacts { std::string(root), named_streams ? 0x00040000u : 0u, true };
        };
        system.free_bytes = [this](std::string_view) -> std::optional<uint64_t> { return free_bytes; };
        system.copy_file = [this](std::string_view source, std::string_view target, uint32_t flags,
                               std::function<bool(uint64_t)> const* chunk) -> int32_t {
            {
                std::lock_guard lock(calls_lock);
                calls.push_back({ std::string(source), flags, chunk != nullptr });
            }
            if (fail_with) {
                if (auto const hr = fail_with(source))
                    return hr;
            }
            auto const bytes = test::read_file(source);
            if (!bytes)
                return static_cast<int32_t>(0x80070002);
            if (test::exists(target))
                return static_cast<int32_t>(0x80070050);
            // Chunks of 1 MiB, as CopyFile2 reports them; a cancel deletes the partial target.
            if (chunk) {
                for (uint64_t done = 0; done < bytes->size(); done += 1024 * 1024) {
                    if (!(*chunk)(std::min<uint64_t>(done + 1024 * 1024, bytes->size())))
                        return static_cast<int32_t>(0x800704D3); // ERROR_REQUEST_ABORTED
                }
            }
            test::write_file(target, *bytes);
            return 0;
        };
        system.threads = 4;
        set_fast_copy_system_for_testing(system);
    }
    void TearDown() override
    {
        set_fast_copy_system_for_testing(std::nullopt);
        set_engine_route_for_testing(std::nullopt);
        set_fast_copy_enabled(true);
    }
    void reinstall() { set_fast_copy_system_for_testing(system); }

    struct Call {
        std::string source;
        uint32_t flags;
        bool with_routine;
    };
    FastCopySystem system;
    bool solid_state = true;
    bool named_streams = true;
    uint64_t free_bytes = 1ull << 40;
    std::function<int32_t(std::string_view)> fail_with;
    std::mutex calls_lock;
    std::vector<Call> calls;
};

TEST_F(FastCopyFixture, CopiesTreesAndRecordsThemInRequestOrder)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\tree\\a.txt"), test::file_bytes(100, 1));
    test::write_file(root.join("src\\tree\\deep\\b.bin"), test::file_bytes(2 * 1024 * 1024, 2));
    test::make_folder(root.join("src\\tree\\empty"));
    test::write_file(root.join("src\\z.txt"), test::file_bytes(10, 3));
    test::make_folder(root.join("dst"));
    auto const start = test::snapshot(root.join("src"));
    auto progress = std::make_shared<OpProgress>();
    auto const outcome = perform_fast_copy(
        prepare_engine_plan(FileOpKind::Copy { { root.join("src\\z.txt"), root.join("src\\tree") }, root.join("dst") }),
        nullptr, progress);
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_EQ(test::snapshot(root.join("dst")), start);
    EXPECT_EQ(outcome.record, UndoRecord::created({ root.join("dst\\z.txt"), root.join("dst\\tree") }));
    EXPECT_EQ(progress->bytes_done.load(), 2u * 1024 * 1024 + 110);
    EXPECT_EQ(progress->work_done.load(), progress->work_total.load());
    EXPECT_EQ(progress->bytes_total.load(), 2u * 1024 * 1024 + 110);
    // Only the file of 1 MiB or more had a progress routine; every copy refuses to overwrite.
    for (auto const& call : calls) {
        EXPECT_EQ(call.with_routine, call.source.ends_with("b.bin")) << call.source;
        EXPECT_TRUE(call.flags & copy_fail_if_exists);
    }
}

TEST_F(FastCopyFixture, RefusedItemsGoToTheEngineInTheSameOperation)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\a.txt"), "a");
    test::write_file(root.join("src\\B.txt"), "b");
    test::write_file(root.join("other\\b.txt"), "same name, other letter case");
    test::write_file(root.join("dst\\taken.txt"), "theirs");
    test::write_file(root.join("src\\taken.txt"), "mine");
    test::write_file(root.join("src\\kept.txt"), "kept");
    test::write_file(root.join("dst\\kept.txt"), "kept before");
    FileOp request = prepare_engine_plan(
        FileOpKind::Copy { { root.join("src\\a.txt"), root.join("src\\B.txt"), root.join("other\\b.txt"),
                               root.join("src\\taken.txt"), root.join("src\\kept.txt") },
            root.join("dst") });
    // The user answered "keep both" for kept.txt: a step with its new name, which only the engine does.
    request.steps[4].action = StepAction::named("kept (2).txt");
    auto const outcome = perform_fast_copy(request, nullptr, std::make_shared<OpProgress>());
    EXPECT_EQ(test::read_file(root.join("dst\\a.txt")), "a");
    EXPECT_EQ(test::read_file(root.join("dst\\B.txt")), "b");
    EXPECT_EQ(test::read_file(root.join("dst\\kept (2).txt")), "kept");
    EXPECT_EQ(calls.size(), 2u);
    // The refused names were taken at the destination; the engine leaves them and says so.
    EXPECT_EQ(test::read_file(root.join("dst\\taken.txt")), "theirs");
    auto const* failures = outcome_failures(outcome);
    ASSERT_TRUE(failures);
    ASSERT_EQ(failures->size(), 2u);
    EXPECT_EQ((*failures)[0].reason, FailureReason::NameTaken);
    EXPECT_EQ(outcome.record,
        UndoRecord::created({ root.join("dst\\a.txt"), root.join("dst\\B.txt"), root.join("dst\\kept (2).txt") }));
}

TEST_F(FastCopyFixture, VolumesWithoutTheFactsGoWholeToTheEngine)
{
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        solid_state = variant != 0;
        named_streams = variant != 1;
        free_bytes = variant == 2 ? 4096 : 1ull << 40;
        set_fast_copy_enabled(variant != 3);
        reinstall();
        calls.clear();
        ScratchFolder root(test::temp_folder());
        test::write_file(root.join("src\\a.txt"), "a");
        test::make_folder(root.join("dst"));
        auto const report = plan_fast_copy({ root.join("src\\a.txt") }, root.join("dst"), nullptr, fast_copy_enabled());
        EXPECT_TRUE(report.made.empty());
        ASSERT_EQ(report.refused.size(), 1u);
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(FastCopyFixture, ADestinationInsideTheSourceIsRefused)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\tree\\a.txt"), "a");
    test::make_folder(root.join("dst"));
    auto const report = plan_fast_copy({ root.join("src\\tree") }, root.join("src\\tree"), nullptr, true);
    EXPECT_EQ(report.refused.size(), 1u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FastCopyFixture, AFullDiskStopsEveryFurtherFileAndIsReported)
{
    ScratchFolder root(test::temp_folder());
    for (int i = 0; i < 10; ++i)
        test::write_file(root.join(fmt::format("src\\tree\\f{}.txt", i)), test::file_bytes(100, i));
    test::make_folder(root.join("dst"));
    system.threads = 1;
    std::atomic<int> seen { 0 };
    fail_with = [&](std::string_view) { return ++seen == 3 ? static_cast<int32_t>(0x80070070) : 0; };
    reinstall();
    auto const outcome
        = perform_fast_copy(prepare_engine_plan(FileOpKind::Copy { { root.join("src\\tree") }, root.join("dst") }),
            nullptr, std::make_shared<OpProgress>());
    auto const* failures = outcome_failures(outcome);
    ASSERT_TRUE(failures);
    ASSERT_EQ(failures->size(), 1u);
    EXPECT_EQ((*failures)[0].reason, FailureReason::DiskFull);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(test::temporaries_below(root.path()).empty());
}

TEST_F(FastCopyFixture, DeniedFilesAreHandedBackToTheEngine)
{
    ScratchFolder root(test::temp_folder());
    for (int i = 0; i < 20; ++i)
        test::write_file(root.join(fmt::format("src\\tree\\f{:02}.txt", i)), test::file_bytes(50, i));
    test::make_folder(root.join("dst"));
    fail_with
        = [](std::string_view source) { return source.ends_with("f03.txt") ? static_cast<int32_t>(0x80070005) : 0; };
    reinstall();
    auto const outcome
        = perform_fast_copy(prepare_engine_plan(FileOpKind::Copy { { root.join("src\\tree") }, root.join("dst") }),
            nullptr, std::make_shared<OpProgress>());
    ASSERT_TRUE(outcome.clean()) << (outcome.error ? outcome.error->to_string() : "aborted");
    EXPECT_EQ(test::snapshot(root.join("dst\\tree")), test::snapshot(root.join("src\\tree")));
    // The engine's copy lies inside the item the fast copy made: the record keeps the item only.
    EXPECT_EQ(outcome.record, UndoRecord::created({ root.join("dst\\tree") }));
}

TEST_F(FastCopyFixture, CancelInsideALargeFileLeavesNoPartialCopy)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("src\\large.bin"), test::file_bytes(5 * 1024 * 1024, 9));
    test::write_file(root.join("src\\small.txt"), "s");
    test::make_folder(root.join("dst"));
    auto progress = std::make_shared<OpProgress>();
    system.threads = 1;
    auto const copy = system.copy_file;
    system.copy_file = [&, copy](std::string_view source, std::string_view target, uint32_t flags,
                           std::function<bool(uint64_t)> const* chunk) -> int32_t {
        if (!chunk)
            return copy(source, target, flags, chunk);
        std::function<bool(uint64_t)> stopping = [&](uint64_t done) {
            if (done >= 2 * 1024 * 1024)
                progress->stop_requested = true;
            return (*chunk)(done);
        };
        return copy(source, target, flags, &stopping);
    };
    reinstall();
    auto const outcome = perform_fast_copy(
        prepare_engine_plan(
            FileOpKind::Copy { { root.join("src\\large.bin"), root.join("src\\small.txt") }, root.join("dst") }),
        nullptr, progress);
    EXPECT_TRUE(outcome.succeeded() && outcome.aborted);
    EXPECT_FALSE(test::exists(root.join("dst\\large.bin")));
    EXPECT_FALSE(test::exists(root.join("dst\\small.txt"))); // big files go first; nothing starts after a stop
    EXPECT_EQ(outcome.record, UndoRecord::nothing());
}

TEST(FastCopyOrder, BigFilesFirstThenSmallOnesInTurn)
{
    FastCopyPlan plan;
    plan.folders.resize(2);
    auto add = [&](Place place, size_t parent, uint64_t size) {
        plan.files.push_back({ place, parent, "f", 0, size });
    };
    add(Place::Inside, 0, 10); // 0
    add(Place::Inside, 0, 1024 * 1024); // 1: exactly 1 MiB is big
    add(Place::Inside, 1, 20); // 2
    add(Place::TopLevel, 0, 1024 * 1024 - 1); // 3: small
    add(Place::Inside, 0, 30); // 4
    add(Place::Inside, 1, 5 * 1024 * 1024); // 5
    add(Place::Inside, 1, 1024 * 1024); // 6: same size as 1, keeps plan order
    EXPECT_EQ(file_order(plan), (std::vector<size_t> { 5, 1, 6, 0, 2, 3, 4 }));
}

TEST(FastCopyOrder, MadePathsInRequestOrderWithTheEnginesInRefusedPlaces)
{
    FastCopyReport report;
    report.made = { { 0, "D:\\d\\a" }, { 2, "D:\\d\\c" } };
    report.refused = { { 1, "C:\\s\\b" }, { 3, "C:\\s\\e" } };
    auto const record
        = merge_made_paths(report, "D:\\d", UndoRecord::created({ "D:\\d\\b (2)", "D:\\elsewhere\\x", "D:\\d\\e" }));
    EXPECT_EQ(record, UndoRecord::created({ "D:\\d\\a", "D:\\d\\b (2)", "D:\\d\\c", "D:\\d\\e", "D:\\elsewhere\\x" }));
    EXPECT_EQ(merge_made_paths({}, "D:\\d", UndoRecord::nothing()), UndoRecord::nothing());
    auto const moves = UndoRecord::moves({ { "x", "y", "z" } });
    EXPECT_EQ(merge_made_paths({}, "D:\\d", moves), moves);
}

} // namespace
} // namespace vumo::fileops
