#include "app/bench/index_bench_folders.h"
#include "app/bench/index_bench_report.h"
#include "app/tests/file_helpers.h"
#include "platform/handle.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

using namespace vumo;
using namespace vumo::app;
using namespace std::chrono_literals;

TEST(IndexBenchReport, NumbersAreGroupedAndRounded)
{
    struct {
        uint64_t value;
        char const* grouped;
    } const counts[] = { { 0, "0" }, { 999, "999" }, { 1000, "1,000" }, { 1234567, "1,234,567" }, { 100000, "100,000" },
        { UINT64_MAX, "18,446,744,073,709,551,615" } };
    for (auto const& c : counts) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(group_thousands(c.value), c.grouped);
    }
    struct {
        uint64_t bytes;
        uint64_t mebibytes;
    } const sizes[]
        = { { 0, 0 }, { 524'287, 0 }, { 524'288, 1 }, { 1'048'576, 1 }, { 1'572'863, 1 }, { 1'572'864, 2 } };
    for (auto const& c : sizes) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(nearest_mebibytes(c.bytes), c.mebibytes);
    }
}

TEST(IndexBenchReport, TextLinesUpTheRootsAndHintsAtTheServiceOnce)
{
    using Kind = IndexMethod::Kind;
    IndexBenchReport report;
    report.volumes = {
        { "C:\\", 1, { Kind::WalkNoService, "" } },
        { "\\\\?\\Vol1", 0, { Kind::ServiceMft, "" } },
        { "E:\\", 0, { Kind::WalkNoService, "" } },
        { "F:\\", 0, { Kind::WalkMftFailed, "access denied" } },
        { "G:\\", 0, { Kind::WalkNoAnswer, "" } },
    };
    report.elapsed = 12'345ms;
    report.items = 1'234'567;
    report.peak_working_set = 524'288 * 3;
    report.working_set = 524'287;
    report.peak_private = 10 * 1'048'576;
    report.private_bytes = 9 * 1'048'576 + 524'288;
    report.index_file_bytes = 40 * 1'048'576;
    EXPECT_EQ(index_bench_text(report),
        "  C:\\       directory walk (search service not installed)\n"
        "  \\\\?\\Vol1  NTFS master file table (search service)\n"
        "  E:\\       directory walk (search service not installed)\n"
        "  F:\\       directory walk (master file table read failed: access denied)\n"
        "  G:\\       directory walk (not NTFS, or the search service didn't answer)\n"
        "  items      1,234,567\n"
        "  time       12.3 s\n"
        "  memory     peak 2 MB, after 0 MB (working set)\n"
        "  private    peak 10 MB, after 10 MB\n"
        "  index file 40 MB\n"
        "Settings \u203a Search \u203a Live updates installs the search service, which reads NTFS volumes from the "
        "master file table instead of walking them.\n");

    report.volumes = { { "C:\\", 0, { Kind::ServiceMft, "" } } };
    report.index_file_bytes.reset();
    EXPECT_EQ(index_bench_text(report),
        "  C:\\  NTFS master file table (search service)\n"
        "  items      1,234,567\n"
        "  time       12.3 s\n"
        "  memory     peak 2 MB, after 0 MB (working set)\n"
        "  private    peak 10 MB, after 10 MB\n"
        "  index file not saved\n");

    // A root of two-byte characters is padded by characters up to the longest root's bytes.
    report.volumes = { { "\xc3\xa9:", 0, { Kind::ServiceMft, "" } }, { "ABCD", 0, { Kind::ServiceMft, "" } } };
    EXPECT_TRUE(index_bench_text(report).starts_with("  \xc3\xa9:    NTFS"));
}

TEST(IndexBenchFolders, OnlyFoldersOfEndedRunsAreSwept)
{
    struct {
        char const* name;
        std::optional<uint32_t> process;
    } const names[] = {
        { "vumo-bench-index-42", 42 },
        { "vumo-bench-index-+42", 42 },
        { "vumo-bench-index-0042", 42 },
        { "vumo-bench-index-4294967295", UINT32_MAX },
        { "vumo-bench-index-4294967296", std::nullopt },
        { "vumo-bench-index-99999999999", std::nullopt },
        { "vumo-bench-index-42x", std::nullopt },
        { "vumo-bench-index--42", std::nullopt },
        { "vumo-bench-index-", std::nullopt },
        { "vumo-bench-index-+", std::nullopt },
        { "vumo-bench-list-42", std::nullopt },
    };
    for (auto const& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index_bench_folder_process(c.name), c.process);
    }

    vumo::test::TempDir temp;
    auto const own = "vumo-bench-index-" + std::to_string(GetCurrentProcessId());
    for (auto name : { "vumo-bench-index-+42", "vumo-bench-index-42x", "vumo-bench-index--42",
             "vumo-bench-index-99999999999", "vumo-bench-index-7", own.c_str() })
        temp.write_file(std::string(name) + "\\index.bin", "x");
    sweep_index_bench_folders(temp.path(), [](uint32_t id) { return id == 7 || id == GetCurrentProcessId(); });
    for (auto const& [name, kept] : std::vector<std::pair<std::string, bool>> { { "vumo-bench-index-+42", false },
             { "vumo-bench-index-42x", true }, { "vumo-bench-index--42", true },
             { "vumo-bench-index-99999999999", true }, { "vumo-bench-index-7", true }, { own, false } }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(app::test::exists(temp.join(name)), kept);
    }

    EXPECT_TRUE(process_is_running(GetCurrentProcessId()));
    EXPECT_FALSE(process_is_running(UINT32_MAX - 2));
}

TEST(IndexBenchFolders, RemovalWaitsForAHeldFileAndGivesUpWithAWarning)
{
    vumo::test::TempDir temp;
    vumo::test::LogCapture log("warn");
    temp.write_file("run\\deep\\index.bin", "x");
    auto open_unshared = [&] {
        return UniqueFile(CreateFileW(to_wide_nul(temp.join("run\\deep\\index.bin")).c_str(), GENERIC_READ, 0, nullptr,
            OPEN_EXISTING, 0, nullptr));
    };

    // Let go after a moment: a later attempt succeeds.
    {
        auto held = open_unshared();
        ASSERT_TRUE(held);
        std::thread release([&] {
            std::this_thread::sleep_for(250ms);
            held.reset();
        });
        remove_temp_dir_with_retry(temp.join("run"));
        release.join();
        EXPECT_FALSE(app::test::exists(temp.join("run")));
        EXPECT_TRUE(log.records().empty());
    }

    // Gone already: at once and without a word.
    auto const start = std::chrono::steady_clock::now();
    remove_temp_dir_with_retry(temp.join("run"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(log.records().empty());

    // Held throughout: thirty attempts, then a warning.
    temp.write_file("run\\deep\\index.bin", "x");
    auto held = open_unshared();
    ASSERT_TRUE(held);
    remove_temp_dir_with_retry(temp.join("run"));
    auto const warnings = log.starting_with("could not delete ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "could not delete " + temp.join("run"));
    EXPECT_EQ(warnings[0].target, "vumo_app::bench_index");
}
