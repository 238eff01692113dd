#include "core/model/sort.h"

#include "core/model/collate.h"
#include "core/model/file_attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vumo::core {
namespace {

namespace attr = file_attribute;

constexpr FileTime unix_epoch = 116444736000000000;

// Noon UTC of a day counted from 1970-01-01, plus some seconds.
FileTime at_day(int64_t day, int64_t seconds = 43200) { return unix_epoch + (day * 86400 + seconds) * 10'000'000; }

Entry file(
    std::string_view name, uint64_t size = 0, std::optional<FileTime> modified = std::nullopt, uint32_t attributes = 0)
{
    return new_entry(name, EntryKind::file(), size, modified, attributes);
}

Entry folder(std::string_view name, std::optional<FileTime> modified = std::nullopt)
{
    return new_entry(name, EntryKind::folder(), 0, modified, attr::directory);
}

std::vector<std::string> names(std::span<Entry const> entries)
{
    std::vector<std::string> out;
    for (auto const& entry : entries)
        out.push_back(entry.name.to_string());
    return out;
}

std::vector<std::string> sorted_names(SortSettings const& settings, std::vector<Entry> entries)
{
    sort_entries(settings, entries);
    return names(entries);
}

TEST(NaturalCompare, OrdersNumbersByValueAndSymbolsBeforeDigitsBeforeLetters)
{
    struct {
        std::string_view a, b;
    } const less_than[] = {
        { "file2", "file10" }, { "file1", "file01" }, { "file01", "file2" },
        { "a1c", "a01b" }, // equal numbers: the longer run is greater and decides at once
        { "a-b", "a1" }, { "a1", "ab" },
        { "z", "\xC3\xA9" }, // é: bytes of 0x80 and above sort with the letters, by value
        { "", "a" }, { "abc", "abcd" }, { "0", "00" }, { "7", "007" }, { "x9", "x10" }, { "file 2", "file2" },
        { "99999999999999999999", "100000000000000000000" }, // no overflow on long runs
        { "B", "a" }, // case counts; callers fold first
    };
    for (auto const& c : less_than) {
        SCOPED_TRACE(std::string(c.a) + " < " + std::string(c.b));
        EXPECT_EQ(natural_compare(c.a, c.b), std::strong_ordering::less);
        EXPECT_EQ(natural_compare(c.b, c.a), std::strong_ordering::greater);
    }
    EXPECT_EQ(natural_compare("", ""), std::strong_ordering::equal);
    EXPECT_EQ(natural_compare("a10b", "a10b"), std::strong_ordering::equal);
}

TEST(EntryOrder, FolderPlacementFollowsDirectionAndChoice)
{
    std::vector<Entry> const entries = { file("b.txt"), folder("d"), file("a.txt"), folder("c"),
        new_entry("e", EntryKind::link(true), 0, {}, 0), new_entry("f.txt", EntryKind::link(false), 0, {}, 0) };
    ScopedCollationForTesting const natural(false);
    struct {
        char const* what;
        bool ascending;
        FolderPlacement placement;
        SortKey key;
        std::vector<std::string> order;
    } const cases[] = {
        { "first, ascending", true, FolderPlacement::First, SortKey::Name,
            { "c", "d", "e", "a.txt", "b.txt", "f.txt" } },
        { "first, descending", false, FolderPlacement::First, SortKey::Name,
            { "f.txt", "b.txt", "a.txt", "e", "d", "c" } },
        { "always first, descending", false, FolderPlacement::AlwaysFirst, SortKey::Name,
            { "e", "d", "c", "f.txt", "b.txt", "a.txt" } },
        { "type, descending", false, FolderPlacement::First, SortKey::Type,
            { "e", "d", "c", "f.txt", "b.txt", "a.txt" } },
        { "mixed, ascending", true, FolderPlacement::Mixed, SortKey::Name,
            { "a.txt", "b.txt", "c", "d", "e", "f.txt" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        SortSettings settings;
        settings.ascending = c.ascending;
        settings.set_folder_placement(c.placement);
        settings.key = c.key;
        EXPECT_EQ(sorted_names(settings, entries), c.order);
    }
}

TEST(EntryOrder, KeysAndTheirTies)
{
    ScopedCollationForTesting const natural(false);
    struct {
        char const* what;
        SortSettings settings;
        std::vector<Entry> entries;
        std::vector<std::string> order;
    } const cases[] = {
        { "absent time first ascending", { .key = SortKey::Modified }, { file("b", 0, 5), file("a"), file("c", 0, -3) },
            { "a", "c", "b" } },
        { "absent time last descending", { .ascending = false, .key = SortKey::Modified },
            { file("b", 0, 5), file("a"), file("c", 0, -3) }, { "b", "c", "a" } },
        { "size, names break ties", { .key = SortKey::Size }, { file("b", 10), file("a", 10), file("c", 1) },
            { "c", "a", "b" } },
        { "attributes, none first", { .key = SortKey::Attributes },
            { file("rha", 0, {}, attr::read_only | attr::hidden | attr::archive), file("plain", 0, {}, attr::normal),
                file("a", 0, {}, attr::archive), file("r", 0, {}, attr::read_only) },
            { "plain", "a", "r", "rha" } },
        { "extension, folders have none", { .folders_mixed = true, .key = SortKey::Extension },
            { file("x.zip"), folder("y.zip"), file("w.c"), file("v") }, { "v", "y.zip", "w.c", "x.zip" } },
        { "secondary descending under primary ascending",
            { .then_by = { ThenBy { false, SortKey::Size } }, .key = SortKey::Extension },
            { file("a.txt", 1), file("b.txt", 3), file("c.md", 2), file("d.txt", 2) },
            { "c.md", "b.txt", "d.txt", "a.txt" } },
        { "type: same types fall through to names", { .key = SortKey::Type },
            { file("b.txt"), file("a.TXT"), file("c.md"), folder("z"),
                new_entry("y", EntryKind::link(true), 0, {}, 0) },
            { "z", "y", "c.md", "a.TXT", "b.txt" } },
        { "names differing only in case", {}, { file("a"), file("A"), file("B") }, { "A", "a", "B" } },
        { "empty name first", {}, { file("a"), file(""), file("0") }, { "", "0", "a" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted_names(c.settings, c.entries), c.order);
    }
}

TEST(EntryOrder, NaturalNamesUseFoldedDisplayNames)
{
    ScopedCollationForTesting const natural(false);
    std::vector<Entry> const entries
        = { file("b"), entry_with_display_name(file("zzz"), SharedString("A shown name")), file("c") };
    EXPECT_EQ(sorted_names({}, entries), (std::vector<std::string> { "zzz", "b", "c" }));
}

std::optional<SharedString> reversed_keys(std::string_view text)
{
    return SharedString(std::string(text.rbegin(), text.rend()));
}

TEST(EntryOrder, LocaleKeysDecideNamesWhenOn)
{
    // Keys that reverse the text give an order natural comparison never would.
    ScopedCollationForTesting const fake(true, reversed_keys);
    std::vector<Entry> const entries = { file("ab"), file("ba"), file("ca") };
    EXPECT_EQ(sorted_names({}, entries), (std::vector<std::string> { "ba", "ca", "ab" }));
}

TEST(EntryOrder, RealLocaleOrderIsCaseBlindAndNumeric)
{
    ASSERT_TRUE(locale_collation_on());
    std::vector<Entry> const entries = { file("File10"), file("file2"), file("FILE1"), file("file1") };
    EXPECT_EQ(sorted_names({}, entries), (std::vector<std::string> { "FILE1", "file1", "file2", "File10" }));
}

TEST(DateBucket, GroupsRelativeToToday)
{
    int64_t const wednesday = 20250; // 2025-06-11
    struct {
        char const* what;
        int64_t today;
        std::optional<FileTime> time;
        DateBucket bucket;
        int64_t year;
        int64_t utc_offset = 0;
    } const cases[] = {
        { "no time", wednesday, std::nullopt, DateBucket::Unknown, 0 },
        { "tomorrow", wednesday, at_day(20251), DateBucket::Future, 2025 },
        { "today", wednesday, at_day(20250), DateBucket::Today, 2025 },
        { "yesterday", wednesday, at_day(20249), DateBucket::Yesterday, 2025 },
        { "monday of this week", wednesday, at_day(20248), DateBucket::ThisWeek, 2025 },
        { "sunday before", wednesday, at_day(20247), DateBucket::LastWeek, 2025 },
        { "monday a week before", wednesday, at_day(20241), DateBucket::LastWeek, 2025 },
        { "first of the month", wednesday, at_day(20240), DateBucket::ThisMonth, 2025 },
        { "last of last month", wednesday, at_day(20239), DateBucket::LastMonth, 2025 },
        { "january", wednesday, at_day(20098), DateBucket::ThisYear, 2025 },
        { "last year", wednesday, at_day(20088), DateBucket::EarlierYear, 2024 },
        { "sunday before a monday", 20248, at_day(20247), DateBucket::Yesterday, 2025 },
        { "december from mid january", 20467, at_day(20453), DateBucket::LastMonth, 2025 },
        { "december 31 in the week of january 2", 20455, at_day(20453), DateBucket::ThisWeek, 2025 },
        { "late evening UTC is today an hour east", wednesday, at_day(20249, 86400 - 1800), DateBucket::Today, 2025,
            3600 },
        { "a unit before 1970 truncates to 1970", 0, unix_epoch - 1, DateBucket::Today, 1970 },
        { "a day before 1970", 0, unix_epoch - 864'000'000'001, DateBucket::Yesterday, 1969 },
        { "the earliest time", wednesday, INT64_MIN, DateBucket::EarlierYear, -27627 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const got = date_bucket(c.today, c.utc_offset, c.time);
        EXPECT_EQ(got.bucket, c.bucket);
        EXPECT_EQ(got.year, c.year);
    }
    EXPECT_EQ(date_bucket_header_key(DateBucket::LastWeek), "group.last_week");
}

// Sorting with date groups merges two presorted runs by bucket; it must give exactly the order
// of the full comparison.
TEST(DateBucket, GroupedSortEqualsTheFullComparison)
{
    ScopedCollationForTesting const natural(false);
    std::mt19937 random(7);
    std::vector<Entry> entries;
    for (int i = 0; i < 400; ++i) {
        std::optional<FileTime> time;
        if (random() % 10 != 0)
            time = at_day(20250 - static_cast<int64_t>(random() % 800) + 2, static_cast<int64_t>(random() % 86400));
        std::string const name = "n" + std::to_string(random() % 1000) + "_" + std::to_string(i);
        entries.push_back(random() % 3 == 0 ? folder(name, time) : file(name, random() % 50, time));
        entries.back().created = time;
    }
    for (bool ascending : { true, false }) {
        for (auto key : { SortKey::Modified, SortKey::Created }) {
            for (auto placement : { FolderPlacement::First, FolderPlacement::AlwaysFirst }) {
                SortSettings settings;
                settings.key = key;
                settings.ascending = ascending;
                settings.set_folder_placement(placement);
                settings.date_groups = DateGroups { 20250, 7200 };
                settings.then_by[0] = ThenBy { false, SortKey::Size };
                auto expected = entries;
                TypeKeyCache const none;
                std::sort(expected.begin(), expected.end(), [&](Entry const& a, Entry const& b) {
                    return compare_entries(settings, a, b, a.size, b.size, 0, 0, none) < 0;
                });
                auto got = entries;
                sort_entries(settings, got);
                ASSERT_EQ(names(got), names(expected)) << ascending << " " << int(key) << " " << int(placement);
            }
        }
    }
}

TEST(Resort, TakesFolderSizesFromTheMapAndKeepsKeys)
{
    ScopedCollationForTesting const fake(true, reversed_keys);
    std::vector<Entry> const entries = { folder("big"), folder("unknown"), file("mid", 50), folder("small") };
    for (auto const& entry : entries)
        ensure_collation_key(entry);
    NameValues const sizes = { { SharedString("big"), 100 }, { SharedString("small"), 10 } };
    SortSettings settings;
    settings.key = SortKey::Size;
    settings.folders_mixed = true;
    auto const sorted = resort_listing(settings, entries, &sizes, nullptr);
    EXPECT_EQ(names(sorted), (std::vector<std::string> { "unknown", "small", "mid", "big" }));
    EXPECT_EQ(sorted[0].collation_key.view().data(), entries[1].collation_key.view().data());
    EXPECT_EQ(names(entries), (std::vector<std::string> { "big", "unknown", "mid", "small" }));

    // The map does not count unless a key is Size.
    settings.key = SortKey::Name;
    EXPECT_EQ(names(resort_listing(settings, entries, &sizes, nullptr)),
        (std::vector<std::string> { "mid", "big", "small", "unknown" })); // by reversed text: dim, gib, llams, nwonknu

    NameValues const dimensions = { { SharedString("mid"), 4 }, { SharedString("small"), 2 } };
    settings.key = SortKey::Dimensions;
    EXPECT_EQ(names(resort_listing(settings, entries, nullptr, &dimensions)),
        (std::vector<std::string> { "big", "unknown", "small", "mid" }));
}

TEST(SortSettings, NamesOfKeysAndPlacements)
{
    for (int i = 0; i < 8; ++i) {
        auto const key = static_cast<SortKey>(i);
        EXPECT_EQ(sort_key_from_name(sort_key_name(key)), key);
    }
    EXPECT_EQ(sort_key_name(SortKey::Dimensions), "dimensions");
    EXPECT_FALSE(sort_key_from_name("Name"));
    EXPECT_EQ(folder_placement_from_name("always_first"), FolderPlacement::AlwaysFirst);
    EXPECT_FALSE(folder_placement_from_name(""));
}

} // namespace
} // namespace vumo::core

namespace vumo::core {
namespace {

// Names built to share long prefixes, digit runs with leading zeros, case and non-ASCII bytes,
// so that sorting by name must fall back to the full comparison often.
std::vector<Entry> tricky_names(std::mt19937& random, size_t count)
{
    static constexpr std::string_view pieces[] = { "0", "00", "1", "01", "9", "10", "a", "A", "b", "-", " ", ".",
        "\xC3\xA9", "\xC3\x89", "img_", "IMG_", "~", "z", "12345678901234567890" };
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        for (int k = 0, n = 1 + static_cast<int>(random() % 8); k < n; ++k)
            name += pieces[random() % std::size(pieces)];
        name += "#" + std::to_string(i); // unique
        if (random() % 50 == 0)
            name.insert(0, 300, 'x'); // a lead longer than the sort's windows reach
        Entry entry = random() % 4 == 0 ? folder(name) : file(name, random() % 3);
        if (random() % 10 == 0)
            entry = entry_with_display_name(entry, SharedString(std::string(pieces[random() % std::size(pieces)])));
        entries.push_back(std::move(entry));
    }
    return entries;
}

TEST(EntryOrder, SortByNameEqualsTheFullComparison)
{
    std::mt19937 random(5);
    auto const entries = tricky_names(random, 3000);
    for (bool locale : { false, true }) {
        ScopedCollationForTesting const collation(locale, locale ? reversed_keys : nullptr);
        for (bool ascending : { true, false }) {
            for (auto placement : { FolderPlacement::First, FolderPlacement::AlwaysFirst, FolderPlacement::Mixed }) {
                SortSettings settings;
                settings.ascending = ascending;
                settings.set_folder_placement(placement);
                auto expected = entries;
                TypeKeyCache const none;
                std::sort(expected.begin(), expected.end(), [&](Entry const& a, Entry const& b) {
                    return compare_entries(settings, a, b, a.size, b.size, 0, 0, none) < 0;
                });
                auto got = entries;
                sort_entries(settings, got);
                ASSERT_EQ(names(got), names(expected)) << locale << ascending << int(placement);
            }
        }
    }
}

} // namespace
} // namespace vumo::core
