#include "app/bench/pane_bench.h"

#include "app/tests/file_helpers.h"
#include "app/version.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vumo;
using namespace vumo::app;
using namespace std::chrono_literals;

namespace {

// A pane whose listing arrives at a chosen frame; it records what the benchmark asks of it.
class FakePane final : public BenchPane {
public:
    std::string location() const override { return "C:\\data"; }
    std::optional<uint64_t> listing_length() const override { return length; }
    std::optional<uint64_t> grid_columns() const override { return columns; }
    std::chrono::steady_clock::time_point start_instant() const override { return start; }
    std::optional<std::chrono::steady_clock::duration> first_frame() const override { return first; }
    std::optional<std::chrono::steady_clock::duration> first_full_listing() const override { return listed; }
    std::optional<ListingTimings> listing_timings() const override { return timings; }
    std::optional<uint64_t> media_loaded() const override { return media; }
    void scroll_to_top(uint64_t row) override { scrolled.push_back(row); }
    void request_redraw() override { ++redraws; }
    void request_animation_frame() override { ++frames_asked; }

    std::optional<uint64_t> length;
    std::optional<uint64_t> columns;
    std::chrono::steady_clock::time_point start {};
    std::optional<std::chrono::steady_clock::duration> first;
    std::optional<std::chrono::steady_clock::duration> listed;
    std::optional<ListingTimings> timings;
    std::optional<uint64_t> media;
    std::vector<uint64_t> scrolled;
    int redraws = 0;
    int frames_asked = 0;
};

BenchNow at(std::chrono::milliseconds since_start)
{
    return { std::chrono::steady_clock::time_point {} + since_start,
        std::chrono::system_clock::time_point {} + 1'700'000'000'000ms + since_start };
}

// Runs frames 16 ms apart; the listing (of `length` entries) is recorded at frame `listed_at`.
// Gives the frame at which the run finished, or -1.
int run(BenchState& state, FakePane& pane, uint64_t length, int listed_at, int frames = 50)
{
    int finished_at = -1;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame == listed_at) {
            pane.length = length;
            pane.listed = std::chrono::milliseconds(16 * frame);
        }
        bool const was_done = state.phase == BenchPhase::Done;
        bench_frame_step(state, pane, at(std::chrono::milliseconds(16 * frame)));
        if (!was_done && state.phase == BenchPhase::Done)
            finished_at = frame;
    }
    return finished_at;
}

std::vector<std::string> result_lines(vumo::test::LogCapture const& log)
{
    auto records = log.starting_with("bench results:\n");
    EXPECT_EQ(records.size(), 1u);
    if (records.empty())
        return {};
    EXPECT_EQ(records[0].target, "vumo_app::bench");
    std::vector<std::string> lines;
    std::string_view text = records[0].message;
    text.remove_prefix(std::string_view("bench results:\n").size());
    for (size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
        lines.emplace_back(text.substr(0, end));
    lines.emplace_back(text);
    return lines;
}

} // namespace

TEST(PaneBench, EachModeScrollsItsStepsAndFinishesOnce)
{
    struct {
        char const* name;
        BenchMode mode;
        uint64_t length;
        std::optional<uint64_t> columns;
        int finished_at;
        std::vector<uint64_t> scrolled;
    } const cases[] = {
        { "startup ends with the first full listing", BenchMode::Startup, 100, {}, 3, {} },
        { "scroll: 0, 40, 80, and done on 120", BenchMode::Scroll, 100, {}, 6, { 0, 40, 80 } },
        { "scroll ends on an empty listing at once", BenchMode::Scroll, 0, {}, 3, {} },
        // 9 entries in rows of 4 are 3 rows: rows 0 and 2, done on 4.
        { "grid rows, the last one partly filled", BenchMode::ScrollGrid, 9, 4, 5, { 0, 2 } },
        { "grid of zero columns counts one per row", BenchMode::ScrollGrid, 3, 0, 5, { 0, 2 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        vumo::test::LogCapture log("info");
        FakePane pane;
        pane.columns = c.columns;
        BenchState state;
        state.mode = c.mode;
        EXPECT_EQ(run(state, pane, c.length, 3), c.finished_at);
        EXPECT_EQ(pane.scrolled, c.scrolled);
        EXPECT_EQ(pane.redraws, 1);
        EXPECT_EQ(pane.frames_asked, 50); // also after the run
        EXPECT_EQ(log.starting_with("bench results:").size(), 1u);
        // The first frame gives no sample; after Done none is taken.
        EXPECT_EQ(state.loading_frames.size(), 3u);
        EXPECT_EQ(state.scroll_frames.size(), static_cast<size_t>(c.finished_at - 3));
    }
}

TEST(PaneBench, ResultsHoldTheReportAndTheFrameLines)
{
    vumo::test::LogCapture log("info");
    FakePane pane;
    pane.start = std::chrono::steady_clock::time_point {} - 100ms;
    pane.first = 40ms;
    pane.timings = ListingTimings { 12.34, 5.66, 18.0 };
    pane.media = 7;
    BenchState state;
    state.mode = BenchMode::Scroll;
    // Scroll frames of exactly 33.4 ms are not slow; 33.5 ms is.
    std::vector<double> const intervals { 10, 20, 30, 33.4, 33.5, 16 };
    double time = 0;
    for (size_t i = 0; i < intervals.size() + 1; ++i) {
        if (i == 1) {
            pane.length = 200;
            pane.listed = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double, std::milli>(time + 100));
        }
        bench_frame_step(state, pane,
            { std::chrono::steady_clock::time_point {}
                    + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double, std::milli>(time)),
                std::chrono::system_clock::time_point {} + 1'700'000'000'000ms });
        if (state.phase == BenchPhase::Scrolling)
            bench_rows_sample(state, 2ms);
        if (i < intervals.size())
            time += intervals[i];
    }
    // Rows 0, 40, 80, 120, 160, and the frame at 200 finishes.
    EXPECT_EQ(state.phase, BenchPhase::Done);
    EXPECT_EQ(pane.scrolled, (std::vector<uint64_t> { 0, 40, 80, 120, 160 }));
    bench_rows_sample(state, 5ms); // not after the run

    auto const unix_now = 1'700'000'000'000.0;
    double const since_start = 100 + time;
    std::vector<std::string> const expect {
        fmt::format("== vumo bench {}", version_text()),
        "path: C:\\data",
        "entries: 200",
        "first_frame_ms: 40.0",
        "first_listing_ms: 110.0",
        "list_enumerate_ms: 12.3",
        "list_sort_ms: 5.7",
        "list_total_ms: 18.0",
        fmt::format("first_frame_unix_ms: {:.1f}", unix_now - (since_start - 40)),
        fmt::format("first_listing_unix_ms: {:.1f}", unix_now - (since_start - 110)),
        "media_loaded: 7",
        "mode: Scroll",
        "loading_frames: n=1 avg=10.00 p50=10.00 p95=10.00 p99=10.00 max=10.00",
        "scroll_frames: n=5 avg=26.58 p50=30.00 p95=33.50 p99=33.50 max=33.50",
        "scroll_frames_over_33ms: 1",
        "rows_build_ms: n=5 avg=2.00 p50=2.00 p95=2.00 p99=2.00 max=2.00",
        "",
    };
    EXPECT_EQ(result_lines(log), expect);
}

TEST(PaneBench, StartupHasNoScrollLinesAndUnrecordedTimesAreMinusOne)
{
    FakePane pane;
    BenchState state;
    pane.listed = 5ms;
    auto const results = pane_bench_results(state, pane_bench_report(pane, at(10ms)));
    EXPECT_EQ(results,
        fmt::format("== vumo bench {}\npath: C:\\data\nentries: 0\nfirst_frame_ms: -1.0\nfirst_listing_ms: 5.0\n"
                    "list_enumerate_ms: 0.0\nlist_sort_ms: 0.0\nlist_total_ms: 0.0\nfirst_frame_unix_ms: -1.0\n"
                    "first_listing_unix_ms: {:.1f}\nmode: Startup\nloading_frames: n=0\n",
            version_text(), 1'700'000'000'005.0));

    state.mode = BenchMode::ScrollGrid;
    EXPECT_TRUE(pane_bench_results(state, "r")
                    .ends_with("mode: ScrollGrid\nloading_frames: n=0\nscroll_frames: n=0\nscroll_frames_over_33ms: "
                               "0\nrows_build_ms: n=0\n"));
}

TEST(PaneBench, ResultsGoToTheOutputFileOrTheFailureToTheLog)
{
    vumo::test::TempDir dir;
    auto const file = dir.join("bench.txt");
    struct {
        std::string path;
        bool written;
    } const cases[] = { { file, true }, { dir.join("missing\\bench.txt"), false } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        vumo::test::LogCapture log("info");
        FakePane pane;
        BenchState state;
        state.out_path = to_wide_nul(c.path).c_str();
        run(state, pane, 10, 1);
        auto const lines = result_lines(log);
        auto errors = log.starting_with("cannot write " + c.path + ": ");
        if (c.written) {
            auto const contents = app::test::read_text(c.path);
            ASSERT_TRUE(contents);
            EXPECT_TRUE(
                contents->ends_with("loading_frames: n=1 avg=16.00 p50=16.00 p95=16.00 p99=16.00 max=16.00\n\n"));
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].level, log::Level::Error);
            EXPECT_EQ(errors[0].target, "vumo_app::bench");
        }
    }
}
