#include "core/model/model.h"

#include "core/model/collate.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace vumo::core {
namespace {

Entry file(std::string_view name, uint64_t size = 0) { return new_entry(name, EntryKind::file(), size, 1, 0); }

std::vector<std::string> names(Listing const& listing)
{
    std::vector<std::string> out;
    for (auto const& entry : *listing.entries)
        out.push_back(entry.name.to_string());
    return out;
}

Listing loaded_listing(std::vector<Entry> entries, SortSettings sort = {})
{
    sort_entries(sort, entries);
    Listing listing;
    install_listing(listing, std::make_shared<EntryVector>(std::move(entries)), sort, true);
    return listing;
}

std::vector<Entry> numbered(size_t count)
{
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back(file("f" + std::to_string(i)));
    return entries;
}

class ListingTest : public testing::Test {
    ScopedCollationForTesting m_natural { false };
};

TEST_F(ListingTest, RefusesBatchesAboveTwoMillionEntryVisits)
{
    struct {
        size_t listed;
        size_t changes;
        BatchOutcome outcome;
    } const cases[] = {
        { 1000, 2000, BatchOutcome::Applied },
        { 1000, 2001, BatchOutcome::RelistNeeded },
        { 0, 2'000'000, BatchOutcome::Applied }, // an empty listing counts as one entry
        { 0, 2'000'001, BatchOutcome::RelistNeeded },
        { 100'000, 20, BatchOutcome::Applied },
        { 100'000, 21, BatchOutcome::RelistNeeded },
    };
    SharedString const absent("not listed");
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changes << " changes to " << c.listed);
        Listing listing = loaded_listing(numbered(c.listed));
        uint64_t const generation = listing.generation;
        ChangeBatch batch;
        batch.removed.assign(c.changes, absent);
        EXPECT_EQ(apply_listing_changes(listing, std::move(batch)), c.outcome);
        EXPECT_EQ(listing.entries->size(), c.listed);
        EXPECT_EQ(listing.generation, generation + (c.outcome == BatchOutcome::Applied ? 1 : 0));
    }
}

TEST_F(ListingTest, ReplacesAndMovesEntriesByName)
{
    SortSettings by_size;
    by_size.key = SortKey::Size;
    Listing listing = loaded_listing({ file("a", 1), file("b", 2), file("c", 3) }, by_size);
    auto const before = listing.entries;

    // b grows past c; d is new; a is gone; x was never listed.
    ChangeBatch batch;
    batch.upserts = { file("b", 10), file("d", 0) };
    batch.removed = { SharedString("a"), SharedString("x") };
    EXPECT_EQ(apply_listing_changes(listing, std::move(batch)), BatchOutcome::Applied);
    EXPECT_EQ(names(listing), (std::vector<std::string> { "d", "c", "b" }));
    EXPECT_EQ((*listing.entries)[2].size, 10u);

    // A reader that held the old vector still sees it unchanged.
    ASSERT_NE(before, listing.entries);
    EXPECT_EQ(before->size(), 3u);
    EXPECT_EQ((*before)[0].name, "a");
    EXPECT_EQ((*before)[1].size, 2u);
}

TEST_F(ListingTest, ChangesAVectorNobodyElseHoldsInPlace)
{
    Listing listing = loaded_listing(numbered(10));
    auto const* vector = listing.entries.get();
    ChangeBatch batch;
    batch.upserts = { file("f3", 7) };
    EXPECT_EQ(apply_listing_changes(listing, std::move(batch)), BatchOutcome::Applied);
    EXPECT_EQ(listing.entries.get(), vector);
}

TEST_F(ListingTest, SameNameRemovedAndAddedEndsAsOneEntryInItsNewPlace)
{
    SortSettings by_size;
    by_size.key = SortKey::Size;
    Listing listing = loaded_listing({ file("Report.txt", 1), file("b", 2), file("c", 3) }, by_size);
    ChangeBatch batch;
    batch.removed = { SharedString("Report.txt"), SharedString("report.TXT") };
    batch.upserts = { file("report.txt", 5), file("b", 4), file("report.txt", 2) };
    EXPECT_EQ(apply_listing_changes(listing, std::move(batch)), BatchOutcome::Applied);
    // Of the two upserts of one name the later stands.
    EXPECT_EQ(names(listing), (std::vector<std::string> { "report.txt", "c", "b" }));
    EXPECT_EQ(find_entry_by_name(*listing.entries, "report.txt").index, 0u);
    EXPECT_EQ((*listing.entries)[0].size, 2u);
}

TEST_F(ListingTest, UnknownRemovalChangesOnlyTheGeneration)
{
    Listing listing = loaded_listing(numbered(3));
    auto const before = names(listing);
    uint64_t const generation = listing.generation;
    ChangeBatch batch;
    batch.removed = { SharedString("F1"), SharedString("") };
    EXPECT_EQ(apply_listing_changes(listing, std::move(batch)), BatchOutcome::Applied);
    EXPECT_EQ(names(listing), before);
    EXPECT_EQ(listing.generation, generation + 1);
}

TEST_F(ListingTest, EntriesMadeWithoutNewEntryAreStillFoundByName)
{
    Entry bare;
    bare.name = SharedString("bare");
    ASSERT_EQ(bare.name_digest(), 0u);
    Listing listing = loaded_listing({ file("a"), bare, file("c") });
    ChangeBatch batch;
    batch.removed = { SharedString("bare") };
    batch.upserts = { file("a", 5) };
    EXPECT_EQ(apply_listing_changes(listing, std::move(batch)), BatchOutcome::Applied);
    EXPECT_EQ(names(listing), (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ((*listing.entries)[0].size, 5u);
}

TEST_F(ListingTest, BatchesWaitForACompleteListingAndReplayInOrder)
{
    Listing listing;
    ChangeBatch first, second;
    first.upserts = { file("new", 1) };
    second.upserts = { file("new", 9) };
    second.removed = { SharedString("old") };
    EXPECT_EQ(apply_listing_changes(listing, std::move(first)), BatchOutcome::Queued);
    EXPECT_EQ(apply_listing_changes(listing, std::move(second)), BatchOutcome::Queued);
    EXPECT_EQ(listing.generation, 0u);

    // A partial listing keeps the queue.
    std::vector<Entry> partial = { file("old") };
    EXPECT_EQ(install_listing(listing, std::make_shared<EntryVector>(partial), {}, false), BatchOutcome::Applied);
    EXPECT_EQ(listing.pending.size(), 2u);

    std::vector<Entry> complete = { file("kept"), file("old") };
    EXPECT_EQ(install_listing(listing, std::make_shared<EntryVector>(complete), {}, true), BatchOutcome::Applied);
    EXPECT_TRUE(listing.pending.empty());
    EXPECT_EQ(names(listing), (std::vector<std::string> { "kept", "new" }));
    EXPECT_EQ((*listing.entries)[1].size, 9u);
}

TEST_F(ListingTest, ATooLargeBatchInTheReplayDropsTheRest)
{
    Listing listing;
    ChangeBatch small, huge, after;
    small.upserts = { file("a") };
    huge.removed.assign(2'000'001, SharedString("x"));
    after.upserts = { file("b") };
    apply_listing_changes(listing, std::move(small));
    apply_listing_changes(listing, std::move(huge));
    apply_listing_changes(listing, std::move(after));
    EXPECT_EQ(install_listing(listing, nullptr, {}, true), BatchOutcome::RelistNeeded);
    EXPECT_TRUE(listing.pending.empty());
    EXPECT_EQ(names(listing), (std::vector<std::string> { "a" }));
}

// Random batches against a plain model of what the listing should hold: the entries stay sorted,
// unique, and hold the last facts of every name.
TEST_F(ListingTest, RandomBatchesKeepTheListingSortedAndExact)
{
    std::mt19937 random(11);
    SortSettings sort;
    sort.key = SortKey::Size;
    sort.ascending = false;
    std::map<std::string, uint64_t> expected;
    Listing listing = loaded_listing({}, sort);
    for (int round = 0; round < 200; ++round) {
        std::shared_ptr<EntryVector const> reader;
        if (round % 2 == 0)
            reader = listing.entries; // half of the time a reader holds the vector
        ChangeBatch batch;
        for (int i = 0, n = static_cast<int>(random() % 12); i < n; ++i) {
            std::string name = "n" + std::to_string(random() % 60);
            if (random() % 3 == 0) {
                batch.removed.push_back(SharedString(name));
                expected.erase(name);
            } else {
                uint64_t const size = random() % 5;
                batch.upserts.push_back(
                    random() % 4 == 0 ? new_entry(name, EntryKind::folder(), 0, 1, 0x10) : file(name, size));
            }
        }
        for (auto const& entry : batch.upserts)
            expected[entry.name.to_string()] = entry.size;
        ASSERT_EQ(apply_listing_changes(listing, std::move(batch)), BatchOutcome::Applied);
        ASSERT_EQ(listing.entries->size(), expected.size());
        TypeKeyCache const none;
        auto const& entries = *listing.entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(expected.at(entries[i].name.to_string()), entries[i].size);
            if (i > 0) {
                auto const order = compare_entries(
                    sort, entries[i - 1], entries[i], entries[i - 1].size, entries[i].size, 0, 0, none);
                ASSERT_TRUE(order < 0) << entries[i - 1].name.view() << " before " << entries[i].name.view();
            }
        }
    }
}

TEST(FindEntryByName, ExactBytesOnly)
{
    std::vector<Entry> const entries = { file("a"), file("B"), file("b") };
    EXPECT_EQ(find_entry_by_name(entries, "b").index, 2u);
    EXPECT_TRUE(find_entry_by_name(entries, "B").found);
    auto const missing = find_entry_by_name(entries, "c");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.index, 3u);
}

} // namespace
} // namespace vumo::core
