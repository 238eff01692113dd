#include "core/index/storage.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vumo::core::index {
namespace {

std::vector<uint8_t> record_bytes(std::string_view name)
{
    GlobalIndex index;
    write_name_record(index, name);
    auto const slice = index.names.as_slice();
    return { slice.begin(), slice.end() };
}

std::string_view as_text(std::vector<uint8_t> const& bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

TEST(IndexNameRecord, LayoutOfShortAndLongNames)
{
    EXPECT_EQ(record_bytes(""), (std::vector<uint8_t> { 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(record_bytes("abc"), (std::vector<uint8_t> { 7, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0 }));
    // '.', '_', '-', ' ' and digits land in the fifth byte and bit 26.
    EXPECT_EQ(
        record_bytes("Z9._- "), (std::vector<uint8_t> { 0, 0, 0, 0x20 | 0x10, 0xF, 6, 'Z', '9', '.', '_', '-', ' ' }));

    struct {
        size_t length;
        std::vector<uint8_t> length_bytes;
    } const cases[] = {
        { 126, { 126 } },
        { 127, { 0x7F, 0x7F, 0x00 } },
        { 128, { 0x7F, 0x00, 0x01 } },
        { 16383, { 0x7F, 0x7F, 0x7F } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.length);
        auto const bytes = record_bytes(std::string(c.length, 'x'));
        std::vector<uint8_t> const head(bytes.begin() + 5, bytes.begin() + 5 + c.length_bytes.size());
        EXPECT_EQ(head, c.length_bytes);
        EXPECT_EQ(bytes.size() % 4, 0u);
        auto const view = read_name_record(bytes, 0);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->name, std::string(c.length, 'x'));
        EXPECT_EQ(view->next_offset, bytes.size());
    }
}

TEST(IndexNameRecord, HanNamesCarryTheirReadings)
{
    auto const bytes = record_bytes("中文.txt");
    EXPECT_EQ(bytes[4] & 0x10, 0x10);
    auto const view = read_name_record(bytes, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->name, "中文.txt");
    EXPECT_NE(view->mask & (1u << 27), 0u);
    auto const readings = split_readings(view->readings, view->reading_count);
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings.size(), view->reading_count);
    EXPECT_NE(std::find(readings.begin(), readings.end(), "zhongwen.txt"), readings.end());
    EXPECT_EQ(view->readings_mask & (1u << 27), 0u);
    EXPECT_EQ(view->readings_mask & char_mask("zhongwen.txt"), char_mask("zhongwen.txt"));
    // Every byte outside the texts stays below 0x80, so the arena is one valid UTF-8 text.
    EXPECT_TRUE(is_valid_utf8(as_text(bytes)));

    // Bytes of 0x80 and more without a reading: the mask says so, but no readings follow.
    auto const plain = record_bytes("Ärger");
    EXPECT_EQ(plain[4] & 0x10, 0);
    EXPECT_NE(char_mask("Ärger") & (1u << 27), 0u);
    EXPECT_EQ(read_name_record(plain, 0)->reading_count, 0);
}

TEST(IndexNameRecord, DamagedRecordsDoNotRead)
{
    std::vector<uint8_t> const good = record_bytes("abc");
    auto with = [&](size_t at, uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct {
        char const* what;
        std::vector<uint8_t> bytes;
        uint64_t offset;
    } const cases[] = {
        { "too short for the length byte", { 7, 0, 0, 0, 0 }, 0 },
        { "offset past the end", good, 16 },
        { "name runs past the end", with(5, 20), 0 },
        { "length byte of 0x80 or more", with(5, 0x80), 0 },
        { "long length form cut off", { 0, 0, 0, 0, 0, 0x7F, 1 }, 0 },
        { "long length form with a high byte", { 0, 0, 0, 0, 0, 0x7F, 0x81, 0, 'a', 0, 0, 0 }, 0 },
        { "name ends inside a character", { 0, 0, 0, 0, 0, 1, 0xC3, 0xA4 }, 0 },
        { "name starts inside a character", { 0, 0, 0, 0, 0, 1, 0xA4, 0 }, 0 },
        { "readings flag without a count", with(4, 0x10), 0 },
        { "reading count of 0x80", { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0, 0, 0 }, 0 },
        { "reading runs past the end", { 0, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 9, 'a' }, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(read_name_record(c.bytes, c.offset));
    }
    EXPECT_TRUE(read_name_record(good, 0));
}

TEST(IndexEntries, PushRefusesWhatDoesNotFit)
{
    GlobalIndex index;
    EXPECT_TRUE(push_entry(index, no_parent, std::string(16383, 'a'), kind::folder, 0, 0, 0).added);
    auto const refused = push_entry(index, 0, std::string(16384, 'a'), 0, 0, 0, 0);
    EXPECT_FALSE(refused.added);
    EXPECT_EQ(refused.entry, 1u);
    EXPECT_FALSE(push_entry(index, 0, "bad \xFF name", 0, 0, 0, 0).added);
    EXPECT_EQ(index.entry_count(), 1u);
    EXPECT_EQ(index.sizes.size(), 1u);
    EXPECT_EQ(index.name_record_count, 1u);
}

TEST(IndexEntries, SizesAndKinds)
{
    GlobalIndex index;
    struct {
        uint64_t size;
        bool in_side_table;
    } const cases[] = {
        { 0, false },
        { 0xFFFFFFFE, false },
        { 0xFFFFFFFF, true },
        { 0x123456789AB, true },
    };
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size);
        auto const pushed = push_entry(index, 0, "f", 0, c.size, 7, index_attributes(0x27));
        ASSERT_TRUE(pushed.added);
        EXPECT_EQ(index.sizes[pushed.entry] == large_size_mark, c.in_side_table);
        EXPECT_EQ(entry_size(index, pushed.entry), c.size);
    }
    EXPECT_EQ(index.large_size_entries.as_slice().size(), 2u);
    EXPECT_EQ(index.attributes[1], 0x0F);

    struct {
        EntryKind model;
        uint8_t flags;
    } const kinds[] = {
        { EntryKind::link(false), kind::link },
        { EntryKind::link(true), kind::link | kind::folder },
        { EntryKind::folder(), kind::folder },
        { EntryKind::file(), 0 },
    };
    for (auto const& k : kinds) {
        EXPECT_EQ(index_kind(k.model), k.flags);
        EXPECT_EQ(entry_kind_of(k.flags), k.model);
        EXPECT_EQ(entry_kind_of(k.flags | kind::hidden | kind::not_indexed), k.model);
    }
    EXPECT_TRUE((EntryRecord { 0x10000000, 0 }.is_indexed_folder()));
    EXPECT_TRUE((EntryRecord { 0x90000000, 0 }.is_unindexed_folder()));
    EXPECT_TRUE((EntryRecord { 0x80000000, 0 }.is_offline_file()));
    EXPECT_FALSE((EntryRecord { 0x50000000, 0 }.is_indexed_folder()));
}

TEST(IndexEntries, BuildSharesNamesAndMergeDoesNot)
{
    GlobalIndex index;
    index.name_dedup.emplace();
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    // Enough distinct names that the dedup table grows several times.
    for (int i = 0; i < 5000; ++i)
        push_entry(index, 0, "n" + std::to_string(i), 0, 0, 0, 0);
    // Making room up front keeps every name written so far.
    index.name_dedup->reserve(100'000);
    auto const a = push_entry(index, 0, "n42", 0, 1, 0, 0);
    auto const b = push_entry(index, 1, "n4999", 0, 1, 0, 0);
    EXPECT_EQ(index.entries[a.entry].name_offset, index.entries[43].name_offset);
    EXPECT_EQ(index.entries[b.entry].name_offset, index.entries[5000].name_offset);
    EXPECT_EQ(index.name_record_count, 5001u);
    // Two name blocks: records 0 and 4096.
    ASSERT_EQ(index.name_block_offsets.size(), 2u);
    EXPECT_EQ(index.name_block_offsets[0], 0u);
    EXPECT_EQ(read_name_record(index.names.as_slice(), index.name_block_offsets[1])->name, "n4095");

    index.name_dedup.reset();
    auto const c = push_entry(index, 0, "n42", 0, 1, 0, 0);
    EXPECT_NE(index.entries[c.entry].name_offset, index.entries[43].name_offset);
    EXPECT_EQ(entry_name(index, c.entry), "n42");
}

// A build shares a record only between names of exactly the same bytes, also past the one-byte
// length prefix.
TEST(IndexEntries, BuildSharesOnlyIdenticalNames)
{
    std::string const long_name(200, 'x');
    struct {
        std::string first;
        std::string second;
        bool shared;
    } const cases[] = {
        { long_name, long_name, true },
        { long_name, long_name.substr(0, 199) + "y", false },
        { long_name, long_name.substr(0, 199), false },
        { std::string(126, 'a'), std::string(126, 'a'), true },
        { std::string(126, 'a'), std::string(127, 'a'), false },
        { "報告.txt", "報告.txt", true },
        { "報告.txt", "報告.TXT", false },
        { "", "", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.second);
        GlobalIndex index;
        index.name_dedup.emplace();
        push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
        auto const a = push_entry(index, 0, c.first, 0, 0, 0, 0);
        auto const b = push_entry(index, 0, c.second, 0, 0, 0, 0);
        ASSERT_TRUE(a.added && b.added);
        EXPECT_EQ(index.entries[a.entry].name_offset == index.entries[b.entry].name_offset, c.shared);
        EXPECT_EQ(entry_name(index, b.entry), c.second);
    }
}

TEST(IndexEntries, UnreadableNamesReadEmpty)
{
    GlobalIndex index;
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    push_entry(index, 0, "Users", kind::folder, 0, 0, 0);
    index.entries.owned()[1].name_offset = 2;
    EXPECT_EQ(entry_name(index, 1), "");
    EXPECT_EQ(entry_path(index, 1), "C:\\");
    index.entries.owned()[1].name_offset = 4000;
    EXPECT_EQ(entry_name(index, 1), "");
    EXPECT_EQ(entry_name(index, 7), "");
}

TEST(IndexPaths, EntryPaths)
{
    GlobalIndex index;
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    push_entry(index, 0, "Users", kind::folder, 0, 0, 0);
    push_entry(index, 1, "ann", kind::folder, 0, 0, 0);
    push_entry(index, no_parent, "\\\\server\\share", kind::folder, 0, 0, 0);
    push_entry(index, 3, "doc.txt", 0, 0, 0, 0);
    struct {
        uint32_t entry;
        char const* path;
    } const cases[] = {
        { 0, "C:\\" },
        { 1, "C:\\Users" },
        { 2, "C:\\Users\\ann" },
        { 4, "\\\\server\\share\\doc.txt" },
        { 5, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(entry_path(index, c.entry), c.path);
    }
}

TEST(IndexPaths, ComponentsBelowARoot)
{
    using List = std::vector<std::string>;
    struct {
        char const* path;
        char const* root;
        std::optional<List> expect;
    } const cases[] = {
        { "C:\\", "C:\\", List {} },
        { "c:\\Users\\Ann", "C:\\", List { "Users", "Ann" } },
        { "C:/Users//Ann\\", "C:\\", List { "Users", "Ann" } },
        { "D:\\Users", "C:\\", std::nullopt },
        { "C:\\Users", "C:\\Users\\Ann", std::nullopt },
        { "C:\\ÄRGER\\x", "C:\\ärger", List { "x" } },
        { "C:\\Usersx", "C:\\Users", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(relative_components(c.path, c.root), c.expect);
    }
}

TEST(IndexPaths, ComponentsEqual)
{
    struct {
        char const* root_component;
        char const* other;
        bool equal;
    } const cases[] = {
        { "ÄRGER", "ärger", true },
        { "straße", "STRASSE", false },
        { "Users", "USERS", true },
        { "Users", "Üsers", false },
        { "ab", "abc", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.root_component);
        EXPECT_EQ(components_equal(c.root_component, c.other), c.equal);
    }
}

TEST(IndexColumns, MappedColumnTurnsOwnedOnFirstWrite)
{
    std::vector<uint8_t> bytes(16, 0);
    uint32_t const values[] = { 5, 6 };
    std::memcpy(bytes.data() + 8, values, sizeof values);
    auto map = std::make_shared<BufferIndexMap>(bytes);
    std::weak_ptr<IndexMap const> watch = map;
    auto column = IndexColumn<uint32_t>::mapped(std::move(map), 8, 2);
    EXPECT_TRUE(column.is_mapped());
    EXPECT_EQ(
        std::vector<uint32_t>(column.as_slice().begin(), column.as_slice().end()), (std::vector<uint32_t> { 5, 6 }));
    EXPECT_FALSE(watch.expired());
    column.push(7);
    EXPECT_FALSE(column.is_mapped());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(
        std::vector<uint32_t>(column.as_slice().begin(), column.as_slice().end()), (std::vector<uint32_t> { 5, 6, 7 }));
}

TEST(IndexTimes, SecondsAndFileTimes)
{
    EXPECT_EQ(file_time_of(0), 116'444'736'000'000'000);
    EXPECT_EQ(mtime_of(file_time_of(1'700'000'000)), 1'700'000'000u);
    EXPECT_EQ(mtime_of(std::nullopt), 0u);
    EXPECT_EQ(mtime_of(1), 0u);
    EXPECT_EQ(mtime_of(file_time_of(0xFFFFFFFF) + 10'000'000), 0xFFFFFFFFu);
}

} // namespace
} // namespace vumo::core::index
