#include "core/index/name_search.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vumo::core::index {
namespace {

// C:\ with docs and pics; report.pdf twice (in docs and in pics), a hidden match, a Han name with
// its pinyin reading, a file too large for the size column, and a name that only a fuzzy pattern
// takes for "report".
struct Fixture {
    GlobalIndex index;

    Fixture()
    {
        auto add = [&](uint32_t parent, std::string_view name, uint8_t flags, uint64_t size, uint32_t mtime) {
            return push_entry(index, parent, name, flags, size, mtime, 0).entry;
        };
        add(no_parent, "C:\\", kind::folder, 0, 0); // 0
        add(0, "docs", kind::folder, 0, 0); // 1
        add(0, "pics", kind::folder, 0, 0); // 2
        add(1, "report.pdf", 0, 10, 1000); // 3
        add(1, "report_old.pdf", 0, 20, 3000); // 4
        add(2, "holiday.jpg", 0, 30, 2000); // 5
        add(1, "secret_report.pdf", kind::hidden, 40, 5000); // 6
        add(2, "notes.pdf", 0, 50, 4000); // 7
        add(2, "\xE4\xB8\xAD\xE5\x9B\xBD.txt", 0, 60, 0); // 8: 中国.txt
        add(0, "big.iso", kind::not_indexed, 5'000'000'000, 6000); // 9: offline
        add(2, "report.pdf", 0, 10, 1000); // 10
        add(1, "re_port.txt", 0, 70, 500); // 11
        index.roots = { "C:\\" };
    }
};

std::vector<std::string> paths_of(SearchOutcome const& outcome)
{
    std::vector<std::string> paths;
    for (SearchHit const& hit : outcome.hits)
        paths.push_back(hit.path);
    return paths;
}

SearchOutcome search(GlobalIndex const& index, std::string_view text, uint8_t mode = 0, uint64_t limit = 10)
{
    ParsedQuery query = parse_query(text, 0, 0);
    query.match_mode = mode;
    CallingThreadRunner runner;
    return scan_names_parallel(index, { .limit = limit, .query = query, .collect_all = true }, runner);
}

TEST(NameSearch, HitsAndTheirOrder)
{
    Fixture const f;
    using Paths = std::vector<std::string>;
    struct {
        std::string_view text;
        uint8_t mode;
        Paths expected;
        MatchList all_matches;
    } const cases[] = {
        // Equal names rank by entry number; the longer name after; the hidden one never.
        { "report", 0,
            { "C:\\docs\\report.pdf", "C:\\pics\\report.pdf", "C:\\docs\\report_old.pdf", "C:\\docs\\re_port.txt" },
            { 3, 4, 10, 11 } },
        // Exact words: the fuzzy-only name goes.
        { "report", 1, { "C:\\docs\\report.pdf", "C:\\pics\\report.pdf", "C:\\docs\\report_old.pdf" }, { 3, 4, 10 } },
        // Fuzzy without the exact ones: those are matches, never hits.
        { "report", 2, { "C:\\docs\\re_port.txt" }, { 3, 4, 10, 11 } },
        // A filter alone: the newest first.
        { "*.pdf", 0,
            { "C:\\pics\\notes.pdf", "C:\\docs\\report_old.pdf", "C:\\docs\\report.pdf", "C:\\pics\\report.pdf" },
            { 3, 4, 7, 10 } },
        // The folder part picks among the matches after ranking.
        { "docs\\ *.pdf", 0, { "C:\\docs\\report_old.pdf", "C:\\docs\\report.pdf" }, { 3, 4, 7, 10 } },
        { "pics\\report", 0, { "C:\\pics\\report.pdf" }, { 3, 4, 10, 11 } },
        // In mode 2 with a folder part, exact names in a matching folder are left out.
        { "docs\\report", 2, { "C:\\docs\\re_port.txt" }, { 3, 4, 10, 11 } },
        { "docs\\", 0, {}, {} },
        { "zhongguo", 0, { "C:\\pics\\\xE4\xB8\xAD\xE5\x9B\xBD.txt" }, { 8 } },
        { "xyzzy", 0, {}, {} },
        { "", 0, {}, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " mode " << int(c.mode));
        SearchOutcome const outcome = search(f.index, c.text, c.mode);
        EXPECT_EQ(paths_of(outcome), c.expected);
        EXPECT_FALSE(outcome.cancelled);
        if (c.expected.empty() && c.all_matches.empty())
            continue;
        ASSERT_TRUE(outcome.all_matches);
        EXPECT_EQ(*outcome.all_matches, c.all_matches);
    }
}

TEST(NameSearch, HitFields)
{
    Fixture const f;
    SearchOutcome const filtered = search(f.index, "*.pdf", 0, 1);
    ASSERT_EQ(filtered.hits.size(), 1u);
    EXPECT_EQ(filtered.hits[0].score, 4000u); // the modification time ranks entries without name text
    EXPECT_TRUE(filtered.hits[0].name_ranges.empty());

    SearchOutcome const big = search(f.index, "big", 0, 5);
    ASSERT_EQ(big.hits.size(), 1u);
    SearchHit const& hit = big.hits[0];
    EXPECT_EQ(hit.path, "C:\\big.iso");
    EXPECT_EQ(hit.size, 5'000'000'000u);
    EXPECT_EQ(hit.modified, file_time_of(6000));
    EXPECT_TRUE(hit.offline);
    EXPECT_FALSE(hit.is_folder);
    EXPECT_EQ(hit.name_ranges, (Ranges { { 0, 3 } }));

    SearchOutcome const han = search(f.index, "zhongguo");
    ASSERT_EQ(han.hits.size(), 1u);
    EXPECT_EQ(han.hits[0].name_ranges, (Ranges { { 0, 6 } })); // both characters, through the reading
    EXPECT_FALSE(han.hits[0].modified);

    SearchOutcome const folder = search(f.index, "docs");
    ASSERT_FALSE(folder.hits.empty());
    EXPECT_TRUE(folder.hits[0].is_folder);
}

TEST(NameSearch, LimitsCandidatesAndHiddenEntries)
{
    Fixture const f;
    // No hits at all, but every match is still listed.
    SearchOutcome const none = search(f.index, "report", 0, 0);
    EXPECT_TRUE(none.hits.empty());
    ASSERT_TRUE(none.all_matches);
    EXPECT_EQ(*none.all_matches, (MatchList { 3, 4, 10, 11 }));

    ParsedQuery const query = parse_query("report", 0, 0);
    CallingThreadRunner runner;
    std::vector<uint32_t> const candidates = { 10, 6, 5, 4, 4, 4'000'000 };
    SearchOutcome const narrowed = scan_names_parallel(
        f.index, { .candidates = candidates, .limit = 10, .query = query, .collect_all = true }, runner);
    EXPECT_EQ(paths_of(narrowed), (std::vector<std::string> { "C:\\pics\\report.pdf", "C:\\docs\\report_old.pdf" }));
    EXPECT_EQ(*narrowed.all_matches, (MatchList { 4, 10 }));

    SearchOutcome const with_hidden
        = scan_names_parallel(f.index, { .limit = 10, .query = query, .include_hidden = true }, runner);
    EXPECT_EQ(with_hidden.hits.size(), 5u);
    EXPECT_FALSE(with_hidden.all_matches);
}

// Runs the jobs one after another, setting the cancel flag before the given pass.
class CancellingRunner final : public SearchJobRunner {
public:
    CancellingRunner(std::atomic<bool>& flag, int cancel_at_pass)
        : m_flag(flag)
        , m_cancel_at(cancel_at_pass)
    {
    }
    void run(size_t jobs, SearchJob const& job) override
    {
        if (m_pass++ == m_cancel_at)
            m_flag = true;
        Matcher matcher;
        for (size_t i = 0; i < jobs; ++i)
            job(i, matcher);
    }

private:
    std::atomic<bool>& m_flag;
    int m_cancel_at;
    int m_pass = 0;
};

TEST(NameSearch, CancelledScansAnswerNothing)
{
    Fixture const f;
    // "report" has a name pass and a record pass: cancel during either.
    for (int pass : { 0, 1 }) {
        SCOPED_TRACE(pass);
        std::atomic<bool> cancel = false;
        CancellingRunner runner(cancel, pass);
        ParsedQuery const query = parse_query("report", 0, 0);
        SearchOutcome const outcome = scan_names_parallel(
            f.index, { .limit = 10, .cancel = &cancel, .query = query, .collect_all = true }, runner);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_TRUE(outcome.hits.empty());
        EXPECT_FALSE(outcome.all_matches);
    }
}

// Enough entries for several chunks and name blocks: many jobs on the pool must find what one job
// on the calling thread finds, and the map of matched names what matching entry by entry finds.
TEST(NameSearch, PoolAndNameMapAgreeWithOneJob)
{
    static char const* const words[] = { "report", "invoice", "holiday", "budget", "draft", "notes", "photo", "backup",
        "readme", "config", "\xE4\xB8\xAD\xE5\x9B\xBD", "\xE6\x96\x87\xE4\xBB\xB6" };
    static char const* const extensions[] = { "pdf", "txt", "jpg", "cpp", "zip" };
    GlobalIndex index;
    index.name_dedup.emplace();
    std::mt19937 random(7);
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    std::vector<uint32_t> folders = { 0 };
    while (index.entry_count() < 60'000) {
        uint32_t const parent = folders[random() % folders.size()];
        std::string name = std::string(words[random() % 12]) + (random() % 2 ? "_" : " ") + words[random() % 12];
        bool const folder = random() % 8 == 0;
        if (!folder)
            name += std::to_string(random() % 3000) + "." + extensions[random() % 5];
        uint8_t const flags = (folder ? kind::folder : 0) | (random() % 50 == 0 ? kind::hidden : 0);
        auto const added = push_entry(index, parent, name, flags, random() % 100'000, random() % 100'000, 0);
        if (folder)
            folders.push_back(added.entry);
    }
    ASSERT_GT(index.name_block_offsets.size(), 2u);

    std::vector<uint32_t> every(index.entry_count());
    for (uint32_t e = 0; e < every.size(); ++e)
        every[e] = e;
    struct {
        std::string_view text;
        uint8_t mode;
    } const cases[] = { { "rep", 0 }, { "re", 0 }, { "ep 12", 0 }, { "budget draft", 1 }, { "notes", 2 },
        { "*.pdf size:>50000", 0 }, { "zhongguo", 0 }, { "photo\\ readme", 0 }, { "backup\\ conf", 2 },
        { "folder: hol", 0 },
        // Filters on the name alone, answered once per distinct name: by extension (folders never
        // pass), by type with folders let through, and with a column filter beside them.
        { "*.pdf", 0 }, { "type:folder,pic", 0 }, { "type:doc size:<20000", 0 }, { "ext:zip;txt note", 0 },
        { "type:folder draft", 2 },
        // More matches than the candidates a folder part keeps: the best of the whole scan, however
        // the pass was split.
        { "budget_draft\\ re", 1 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedQuery query = parse_query(c.text, 0, 0);
        query.match_mode = c.mode;
        CallingThreadRunner one;
        SearchOutcome const alone
            = scan_names_parallel(index, { .limit = 40, .threads = 1, .query = query, .collect_all = true }, one);
        SearchOutcome const pooled
            = scan_names_parallel(index, { .limit = 40, .threads = 8, .query = query, .collect_all = true });
        SearchOutcome const listed = scan_names_parallel(
            index, { .candidates = every, .limit = 40, .threads = 3, .query = query, .collect_all = true });
        ASSERT_TRUE(alone.all_matches);
        EXPECT_FALSE(alone.all_matches->empty());
        EXPECT_EQ(pooled.hits, alone.hits);
        EXPECT_EQ(pooled.all_matches, alone.all_matches);
        EXPECT_EQ(listed.hits, alone.hits);
        EXPECT_EQ(listed.all_matches, alone.all_matches);
    }
}

// Once many names begin with a short fuzzy word, the scan leaves the other matching names
// unweighed and weighs one only when its entry could still be kept. Here every such name is a
// hidden entry's, so the hits are all names that match elsewhere: each must come with its true
// score and in the order a scan of every entry one by one gives.
TEST(NameSearch, NamesLeftUnweighedAreWeighedWhenTheyCanRank)
{
    GlobalIndex index;
    index.name_dedup.emplace();
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    for (int i = 0; i < 3 * static_cast<int>(records_per_block); ++i)
        push_entry(index, 0, fmt::format("report_{}.txt", i), kind::hidden, 0, 0, 0);
    for (std::string_view name : { "my report.txt", "prepare.txt", "r_e_p.txt", "Screenshot.png", "REPORT.txt" })
        push_entry(index, 0, name, 0, 0, 0, 0);
    ASSERT_GT(index.name_block_offsets.size(), 2u);
    std::vector<uint32_t> every(index.entry_count());
    for (uint32_t e = 0; e < every.size(); ++e)
        every[e] = e;
    for (bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "with hidden entries" : "without hidden entries");
        ParsedQuery const query = parse_query("rep", 0, 0);
        CallingThreadRunner one;
        SearchOutcome const mapped = scan_names_parallel(index,
            { .limit = 4, .threads = 1, .query = query, .include_hidden = hidden, .collect_all = true }, one);
        SearchOutcome const listed = scan_names_parallel(
            index, { .candidates = every, .limit = 4, .query = query, .include_hidden = hidden, .collect_all = true });
        EXPECT_EQ(mapped.hits, listed.hits);
        EXPECT_EQ(mapped.all_matches, listed.all_matches);
        if (!hidden) {
            EXPECT_EQ(paths_of(mapped),
                (std::vector<std::string> { "C:\\REPORT.txt", "C:\\my report.txt", "C:\\r_e_p.txt", "C:\\prepare.txt" }));
        }
    }
}

// Scans keep their lists for the next scan: one after a larger index, or with others at once,
// must find what it finds alone.
TEST(NameSearch, ScansAfterOrBesideOthersFindTheSame)
{
    // The large index's names lie where the small one has names that do not match.
    Fixture small;
    Fixture large;
    large.index = {};
    large.index.name_dedup.emplace();
    push_entry(large.index, no_parent, "D:\\", kind::folder, 0, 0, 0);
    for (uint32_t i = 0; i < 30'000; ++i)
        push_entry(large.index, 0, "report_" + std::to_string(i) + ".pdf", 0, i, i, 0);
    large.index.roots = { "D:\\" };
    auto const scan = [](GlobalIndex const& index) {
        ParsedQuery const query = parse_query("report", 0, 0);
        return scan_names_parallel(index, { .limit = 20, .threads = 8, .query = query, .collect_all = true });
    };
    SearchOutcome const first = scan(small.index);
    ASSERT_TRUE(first.all_matches);
    ASSERT_FALSE(first.all_matches->empty());
    SearchOutcome const larger = scan(large.index);
    ASSERT_TRUE(larger.all_matches);
    EXPECT_EQ(larger.all_matches->size(), 30'000u);
    SearchOutcome const after = scan(small.index);
    EXPECT_EQ(after.hits, first.hits);
    EXPECT_EQ(after.all_matches, first.all_matches);

    std::vector<SearchOutcome> beside(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < beside.size(); ++t)
        threads.emplace_back([&, t] { beside[t] = scan(t % 2 ? large.index : small.index); });
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < beside.size(); ++t) {
        SCOPED_TRACE(t);
        SearchOutcome const& alone = t % 2 ? larger : first;
        EXPECT_EQ(beside[t].hits, alone.hits);
        EXPECT_EQ(beside[t].all_matches, alone.all_matches);
    }
}

// Passes one after another, from several threads at once and from inside a job, as searches start
// them: each runs every job once and returns only when they have all finished.
TEST(SearchPool, PassesRunEveryJobOnceAndWaitForThem)
{
    SearchJobRunner& pool = search_pool();
    auto run_pass = [&](size_t jobs) {
        std::vector<std::atomic<int>> runs(jobs);
        pool.run(jobs, [&](size_t job, Matcher&) { runs[job].fetch_add(1); });
        for (size_t job = 0; job < jobs; ++job) {
            if (runs[job].load() != 1)
                return false;
        }
        return true;
    };
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int pass = 0; pass < 200; ++pass) {
                if (!run_pass(1 + (pass + t) % 12))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    std::atomic<int> inner_jobs = 0;
    pool.run(8, [&](size_t, Matcher&) { pool.run(3, [&](size_t, Matcher&) { ++inner_jobs; }); });
    EXPECT_EQ(inner_jobs.load(), 24);
}

TEST(NameSearch, SortHitsKeepsEqualScoresInOrder)
{
    std::vector<SearchHit> hits(4);
    uint32_t const scores[] = { 5, 9, 5, 9 };
    for (size_t i = 0; i < hits.size(); ++i) {
        hits[i].score = scores[i];
        hits[i].path = std::to_string(i);
    }
    sort_hits_by_score(hits);
    EXPECT_EQ(paths_of({ hits, std::nullopt, false }), (std::vector<std::string> { "1", "3", "0", "2" }));
}

} // namespace
} // namespace vumo::core::index
