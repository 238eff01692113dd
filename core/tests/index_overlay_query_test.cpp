#include "core/index/overlay_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vumo::core::index {
namespace {

// C:\docs holds two reports (one of them twice, as a damaged index might) and a picture.
GlobalIndex small_index()
{
    GlobalIndex index;
    index.roots = { "C:\\" };
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0); // 0
    push_entry(index, 0, "docs", kind::folder, 0, 0, 0); // 1
    push_entry(index, 1, "report.pdf", 0, 10, 1000, 0); // 2
    push_entry(index, 1, "report 2024.pdf", 0, 20, 2000, 0); // 3
    push_entry(index, 1, "report 2024.pdf", 0, 20, 2000, 0); // 4: the same path again
    push_entry(index, 0, "photo.jpg", 0, 30, 3000, 0); // 5
    return index;
}

std::vector<std::string> paths_of(std::optional<std::vector<SearchHit>> const& hits)
{
    std::vector<std::string> paths;
    for (SearchHit const& hit : hits.value())
        paths.push_back(hit.path);
    return paths;
}

struct Search {
    OverlaySearchState state;

    Search() { install_index(state.current_index, small_index()); }

    std::optional<std::vector<SearchHit>> operator()(std::string_view text, uint8_t mode = 0, uint64_t limit = 20)
    {
        return query_with_overlay(state, text, 1'700'000'000, 0, mode, limit, nullptr);
    }
    void change(std::string_view path, std::optional<EntryMeta> meta)
    {
        state.overlay.with_locked([&](IndexOverlay& overlay) { record_change(overlay, path, meta); });
    }
    std::optional<RefinementEntry> fuzzy_slot()
    {
        return state.refinement_cache.with_locked([](RefinementCache const& cache) { return cache.fuzzy_slot; });
    }
};

TEST(OverlayQuery, PlainQueriesAndTheirLists)
{
    struct {
        std::string_view text;
        bool refinable;
    } const cases[] = {
        { "report 2024", true },
        { "  report  ", true },
        { "   ", false },
        { "ext:pdf report", false },
        { "*.pdf", false },
        { "docs\\report", false },
        { "!old", false },
        { "rep$", false },
        { "a|b", false },
        { "'rep", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_refinable_query(c.text), c.refinable);
    }

    auto const index = std::make_shared<GlobalIndex const>();
    auto const other = std::make_shared<GlobalIndex const>();
    auto const list = std::make_shared<MatchList const>(MatchList { 1, 2 });
    std::optional<RefinementEntry> const slot = RefinementEntry { " report ", index, list };
    EXPECT_EQ(lookup_refinement(slot, index, "report 2024"), list);
    EXPECT_EQ(lookup_refinement(slot, index, "  report"), list);
    EXPECT_EQ(lookup_refinement(slot, index, "repo"), nullptr);
    EXPECT_EQ(lookup_refinement(slot, index, "invoice report"), nullptr);
    EXPECT_EQ(lookup_refinement(slot, other, "report 2024"), nullptr);
    EXPECT_EQ(lookup_refinement(std::nullopt, index, "report"), nullptr);
}

TEST(OverlayQuery, ALongerTextSearchesOnlyTheEarlierMatches)
{
    Search search;
    ASSERT_EQ(paths_of(search("report")).size(), 2u);
    auto const kept = search.fuzzy_slot();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->query_text, "report");
    EXPECT_EQ(*kept->candidates, (MatchList { 2, 3, 4 }));

    // A list without entries 3 and 4 stands for what "report" matched: "report 2024" must then
    // find nothing, since it only visits that list.
    auto const current = search.state.current_index.current();
    search.state.refinement_cache.with_locked([&](RefinementCache& cache) {
        cache.fuzzy_slot = RefinementEntry { "report", current, std::make_shared<MatchList const>(MatchList { 2 }) };
    });
    EXPECT_TRUE(paths_of(search(" report 2024")).empty());
    EXPECT_EQ(search.fuzzy_slot()->query_text, "report 2024");

    // Short words keep no list; a new index makes the old list useless.
    (void)search("re");
    EXPECT_EQ(search.fuzzy_slot()->query_text, "report 2024");
    search.state.refinement_cache.with_locked([&](RefinementCache& cache) {
        cache.fuzzy_slot = RefinementEntry { "report", current, std::make_shared<MatchList const>() };
    });
    install_index(search.state.current_index, small_index());
    EXPECT_EQ(paths_of(search("report 2024")), std::vector<std::string> { "C:\\docs\\report 2024.pdf" });
}

TEST(OverlayQuery, RecentChangesShowInTheHits)
{
    Search search;
    // The same path twice in the index is one hit.
    EXPECT_EQ(
        paths_of(search("report")), (std::vector<std::string> { "C:\\docs\\report.pdf", "C:\\docs\\report 2024.pdf" }));

    // A changed file is found with its new facts, once; a new one is found; a hidden one is not.
    search.change("C:\\docs\\report.pdf", EntryMeta { .size = 999, .modified = 5000 });
    search.change("C:/new/report draft.txt", EntryMeta { .size = 1, .modified = 4000 });
    search.change("C:\\new\\report secret.txt", EntryMeta { .hidden = true });
    auto const changed = search("report");
    EXPECT_EQ(paths_of(changed).size(), 3u);
    auto const report = std::ranges::find(*changed, std::string("C:\\docs\\report.pdf"), &SearchHit::path);
    ASSERT_NE(report, changed->end());
    EXPECT_EQ(report->size, 999u);
    EXPECT_EQ(report->modified, file_time_of(5000));
    EXPECT_EQ(report->name_ranges, (Ranges { { 0, 6 } }));
    EXPECT_NE(std::ranges::find(*changed, std::string("C:\\new\\report draft.txt"), &SearchHit::path), changed->end());

    // A removed folder hides what the index and the overlay hold below it.
    search.change("C:\\docs", std::nullopt);
    EXPECT_EQ(paths_of(search("report")), std::vector<std::string> { "C:\\new\\report draft.txt" });
    // The folder part is matched against the upsert's folder.
    EXPECT_EQ(paths_of(search("new\\draft")), std::vector<std::string> { "C:\\new\\report draft.txt" });
    EXPECT_TRUE(paths_of(search("docs\\draft")).empty());
}

TEST(OverlayQuery, FiltersAloneRankEverythingByTime)
{
    Search search;
    search.change("C:\\late.jpg", EntryMeta { .size = 5, .modified = 10'000'000'000 });
    search.change("C:\\early.jpg", EntryMeta { .size = 5, .modified = 0 });
    search.change("C:\\mid.jpg", EntryMeta { .size = 5, .modified = 3000 });
    auto const hits = search("*.jpg");
    // Equal times: the index's hit first.
    EXPECT_EQ(
        paths_of(hits), (std::vector<std::string> { "C:\\late.jpg", "C:\\photo.jpg", "C:\\mid.jpg", "C:\\early.jpg" }));
    EXPECT_EQ(hits->front().score, UINT32_MAX);
    EXPECT_FALSE(hits->back().modified);
    EXPECT_EQ(hits->back().score, 0u);
    EXPECT_EQ(paths_of(search("*.jpg", 0, 2)), (std::vector<std::string> { "C:\\late.jpg", "C:\\photo.jpg" }));
    // Mode 2 adds nothing of its own without name text.
    EXPECT_TRUE(paths_of(search("*.jpg", 2)).empty());
}

TEST(OverlayQuery, NoIndexOrACancelledScan)
{
    OverlaySearchState state;
    state.overlay.with_locked([](IndexOverlay& overlay) { record_change(overlay, "C:\\report.txt", EntryMeta {}); });
    auto const none = query_with_overlay(state, "report", 0, 0, 0, 10, nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // The fallback index answers while none is installed.
    state.fallback_index.with_locked(
        [](auto& fallback) { fallback = std::make_shared<GlobalIndex const>(small_index()); });
    EXPECT_EQ(paths_of(query_with_overlay(state, "photo", 0, 0, 0, 10, nullptr)),
        std::vector<std::string> { "C:\\photo.jpg" });

    std::atomic<bool> cancel = true;
    EXPECT_FALSE(query_with_overlay(state, "report", 0, 0, 0, 10, &cancel));
    // Nor does a cancelled scan keep its list.
    EXPECT_EQ(state.refinement_cache.with_locked(
                  [](RefinementCache const& cache) { return cache.fuzzy_slot.value().query_text; }),
        "photo");
}

} // namespace
} // namespace vumo::core::index
