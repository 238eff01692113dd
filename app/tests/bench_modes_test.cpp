#include "app/bench/bench_modes.h"

#include "app/bench/bench_list.h"
#include "app/bench/bench_report.h"
#include "app/tests/file_helpers.h"
#include "app/version.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vumo;
using namespace vumo::app;

TEST(BenchReport, FrameStatsTakeNearestRankQuantiles)
{
    struct {
        std::vector<double> samples;
        char const* expect;
    } const cases[] = {
        { {}, "n=0" },
        { { 16.666 }, "n=1 avg=16.67 p50=16.67 p95=16.67 p99=16.67 max=16.67" },
        // Index 0.5 * 3 = 1.5 rounds up to the third sample.
        { { 4, 2, 1, 3 }, "n=4 avg=2.50 p50=3.00 p95=4.00 p99=4.00 max=4.00" },
        // Twenty samples: p95 at 18.05 is the 19th, p99 at 18.81 the 20th.
        { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 },
            "n=20 avg=10.50 p50=11.00 p95=19.00 p99=20.00 max=20.00" },
        { { 0, -0.0, 0.004 }, "n=3 avg=0.00 p50=0.00 p95=0.00 p99=0.00 max=0.00" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expect);
        EXPECT_EQ(frame_stats(c.samples), c.expect);
    }
    // A NaN sorts last instead of upsetting the order of the others.
    std::vector<double> const with_nan { 3, std::numeric_limits<double>::quiet_NaN(), 1, 2 };
    EXPECT_EQ(frame_stats(with_nan).substr(0, 28), "n=4 avg=nan p50=3.00 p95=nan");
}

TEST(BenchReport, TextsAreExact)
{
    ListBenchReport report { 100'000, 1234.56, 78.04, 31.04, 52'428'800, 9'437'184, 0x6d8856b2ecc0511b };
    EXPECT_EQ(list_bench_text("0.12.1", report),
        "== vumo bench list 0.12.1\n"
        "items: 100000\n"
        "list_enumerate_ms: 1234.6\n"
        "list_sort_ms: 78.0\n"
        "list_sort_keys_ms: 31.0\n"
        "list_total_ms: 1312.6\n"
        "peak_working_set_bytes: 52428800\n"
        "start_working_set_bytes: 9437184\n"
        "order_digest: 6d8856b2ecc0511b\n");
    report.peak_working_set_bytes.reset();
    report.start_working_set_bytes.reset();
    report.order_digest = 0x2a;
    EXPECT_TRUE(list_bench_text("1", report)
                    .ends_with("\npeak_working_set_bytes: -1\nstart_working_set_bytes: -1\norder_digest: 000000000000002a\n"));

    struct {
        BenchError error;
        char const* text;
    } const errors[] = {
        { { BenchError::Kind::NoDrives, "", "" }, "no local fixed drives to index" },
        { { BenchError::Kind::CreateTempDir, "C:\\t\\vumo-bench-index-7", "Access is denied. (os error 5)" },
            "cannot create the temporary index folder C:\\t\\vumo-bench-index-7: Access is denied. (os error 5)" },
        { { BenchError::Kind::Write, "out.txt", "full" }, "cannot write out.txt: full" },
    };
    for (auto const& c : errors) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.to_string(), c.text);
    }
}

TEST(BenchModes, OutputFileIsReplacedWholeOrTheFailureNamesIt)
{
    vumo::test::TempDir dir;
    auto const file = dir.join("report.txt");
    app::test::write_text(file, "an older and much longer report\n");
    ASSERT_TRUE(write_bench_out(to_wide_nul(file).c_str(), "items: 1\n\n"));
    EXPECT_EQ(app::test::read_text(file), "items: 1\n\n");

    // Without a path nothing is written and nothing fails.
    EXPECT_TRUE(write_bench_out(std::nullopt, "x"));

    auto const missing = dir.join("no such folder\\report.txt");
    auto const failed = write_bench_out(to_wide_nul(missing).c_str(), "x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, BenchError::Kind::Write);
    EXPECT_EQ(failed.error().path, missing);
    EXPECT_TRUE(failed.error().to_string().starts_with("cannot write " + missing + ": "));
    EXPECT_NE(failed.error().error.find("(os error 3)"), std::string::npos) << failed.error().error;
}

TEST(BenchModes, ListingCountsEveryItemAndFailsOnAMissingFolder)
{
    vumo::test::TempDir dir;
    for (int i = 0; i < 25; ++i)
        dir.write_file("f" + std::to_string(i) + ".txt", "");
    dir.write_file("sub\\inner.txt", "");
    auto const report = measure_listing(dir.path());
    ASSERT_TRUE(report) << report.error().to_string();
    EXPECT_EQ(report->items, 26u);
    EXPECT_GE(report->enumerate_ms, 0.0);
    EXPECT_GE(report->sort_ms, 0.0);
    ASSERT_TRUE(report->peak_working_set_bytes);
    EXPECT_GT(*report->peak_working_set_bytes, 0u);

    auto const missing = measure_listing(dir.join("gone"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), core::IoErrorKind::NotFound);
}

TEST(BenchModes, AFolderThatCannotBeMadeGivesItsWindowsError)
{
    vumo::test::TempDir dir;
    dir.write_file("taken", "a file where a folder should go");
    struct {
        std::string folder;
        uint32_t code;
    } const cases[] = {
        { dir.join("taken"), ERROR_ALREADY_EXISTS },
        { dir.join("taken\\below\\deeper"), ERROR_ALREADY_EXISTS },
        { dir.join("bad<name"), ERROR_INVALID_NAME },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        auto const result = run_list_bench(c.folder);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().win32_code(), c.code) << result.error().to_string();
    }
}

namespace {

// vumo.exe beside the test program, run to its end.
vumo::test::ChildRun run_vumo(std::wstring const& arguments)
{
    return vumo::test::run_child(vumo::test::command_line(vumo::test::program_beside_test(L"vumo.exe"), arguments));
}

} // namespace

TEST(BenchModes, CommandLineFailuresEndWithOneAndAnErrorLine)
{
    vumo::test::TempDir dir;
    dir.write_file("taken", "");
    auto const out = dir.join("report.txt");
    struct {
        char const* name;
        std::string arguments;
        std::string output;
        std::optional<std::string> report; // what the output file holds; none: not made
    } const cases[] = {
        { "list: the folder cannot be made", "--bench list \"" + dir.join("taken") + "\" --bench-out \"" + out + "\"",
            "error: " + core::IoError::from_os_code(ERROR_ALREADY_EXISTS).to_string() + "\n", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(to_wide_nul(out).c_str());
        auto const run = run_vumo(to_wide_nul(c.arguments).c_str());
        EXPECT_EQ(run.exit_code, 1u);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(app::test::read_text(out), c.report);
    }
}

TEST(BenchModes, IndexBenchmarkBuildsTheIndexOfTheFixedDrives)
{
    vumo::test::TempDir dir;
    auto const out = dir.join("report.txt");
    auto const run = run_vumo(to_wide_nul("--bench-out \"" + out + "\" --bench index"));
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    auto const header = fmt::format("Vumo {} index benchmark\n", version_text());
    ASSERT_TRUE(run.output.starts_with(header)) << run.output;
    // Every drive is walked here: Wine has no search service.
    EXPECT_NE(run.output.find("  C:\\  directory walk (search service not installed)\n"), std::string::npos);
    for (auto const* line : { "\n  items      ", "\n  time       ", "\n  index file " })
        EXPECT_NE(run.output.find(line), std::string::npos) << line;
    EXPECT_EQ(run.output.find("not saved"), std::string::npos);
    EXPECT_EQ(app::test::read_text(out), run.output + "\n");
}
