#include "core/index/persist.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vumo::core::index {
namespace {

GlobalIndex sample_index()
{
    GlobalIndex index;
    index.name_dedup.emplace();
    index.roots = { "C:\\", "D:\\" };
    index.journal_cursors = { Cursor { 7, 1234 }, std::nullopt };
    index.generation = 1'700'000'000;
    index.settings_fingerprint = 0x7FFFFFFF;
    index.skip_build_dirs = true;
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    push_entry(index, 0, "Users", kind::folder, 0, 100, 0);
    push_entry(index, 1, "中文.txt", 0, 0x1'0000'0000, 200, index_attributes(0x21));
    push_entry(index, 1, "big.iso", 0, 0xFFFFFFFF, 300, 0);
    push_entry(index, no_parent, "D:\\", kind::folder, 0, 0, 0);
    push_entry(index, 4, "Users", kind::folder | kind::not_indexed, 0, 0, 0);
    index.summary_entries.push(5);
    for (uint64_t v = 0; v < summary_value_count; ++v)
        index.summary_values.push(v * 1000);
    index.name_dedup.reset();
    return index;
}

std::vector<uint8_t> file_image(GlobalIndex const& index)
{
    std::vector<uint8_t> bytes;
    auto written = write_index_file(index, [&](std::span<uint8_t const> piece) -> Result<void> {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return {};
    });
    EXPECT_TRUE(written);
    return bytes;
}

Result<GlobalIndex> read_image(std::vector<uint8_t> bytes)
{
    return index_from_map(std::make_shared<BufferIndexMap>(std::move(bytes)));
}

template<class T> std::vector<T> elements(IndexColumn<T> const& column)
{
    return { column.as_slice().begin(), column.as_slice().end() };
}

void expect_same(GlobalIndex const& a, GlobalIndex const& b)
{
    EXPECT_EQ(elements(a.entries), elements(b.entries));
    EXPECT_EQ(elements(a.sizes), elements(b.sizes));
    EXPECT_EQ(elements(a.large_size_entries), elements(b.large_size_entries));
    EXPECT_EQ(elements(a.large_sizes), elements(b.large_sizes));
    EXPECT_EQ(elements(a.mtimes), elements(b.mtimes));
    EXPECT_EQ(elements(a.attributes), elements(b.attributes));
    EXPECT_EQ(elements(a.summary_entries), elements(b.summary_entries));
    EXPECT_EQ(elements(a.summary_values), elements(b.summary_values));
    EXPECT_EQ(elements(a.names), elements(b.names));
    EXPECT_EQ(elements(a.name_block_offsets), elements(b.name_block_offsets));
    EXPECT_EQ(a.roots, b.roots);
    EXPECT_EQ(a.journal_cursors, b.journal_cursors);
    EXPECT_EQ(a.name_record_count, b.name_record_count);
    EXPECT_EQ(a.generation, b.generation);
    EXPECT_EQ(a.settings_fingerprint, b.settings_fingerprint);
    EXPECT_EQ(a.skip_build_dirs, b.skip_build_dirs);
}

TEST(IndexFile, SavedIndexReadsBackMapped)
{
    auto const index = sample_index();
    auto const bytes = file_image(index);
    auto const loaded = read_image(bytes);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    expect_same(index, *loaded);
    EXPECT_TRUE(loaded->entries.is_mapped());
    EXPECT_TRUE(loaded->names.is_mapped());
    EXPECT_FALSE(loaded->child_lists);
    EXPECT_FALSE(loaded->name_dedup);
    EXPECT_EQ(entry_path(*loaded, 2), "C:\\Users\\中文.txt");
    EXPECT_EQ(entry_size(*loaded, 2), 0x1'0000'0000u);
    EXPECT_EQ(entry_size(*loaded, 3), 0xFFFFFFFFu);

    // Two roots of 3 bytes: 24 + 2 × 7 + 2 × 17 = 72, the counts end at 120 where names begin.
    auto const header = parse_index_file(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->section_offsets[0], 120u);
    for (auto offset : header->section_offsets)
        EXPECT_EQ(offset % 8, 0u);
}

TEST(IndexFile, EmptyIndexIs72Bytes)
{
    auto const bytes = file_image(GlobalIndex {});
    EXPECT_EQ(bytes.size(), 72u);
    auto const loaded = read_image(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entry_count(), 0u);
    EXPECT_TRUE(loaded->roots.empty());
}

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void put_u64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) { std::memcpy(bytes.data() + at, &value, 8); }

TEST(IndexFile, DamagedFilesAreRefused)
{
    auto const good = file_image(sample_index());
    auto const header = *parse_index_file(good);
    auto const& at = header.section_offsets;
    size_t const counts = 72; // after the header, two root records and two cursor records
    size_t const entries = at[1];
    size_t const large = at[4];
    using Change = std::function<void(std::vector<uint8_t>&)>;
    struct {
        char const* what;
        Change change;
    } const cases[] = {
        { "seven bytes", [](auto& b) { b.resize(7); } },
        { "another magic", [](auto& b) { b[7] = '9'; } },
        { "magic and 16 bytes", [](auto& b) { b.resize(16); } },
        { "one byte longer", [](auto& b) { b.push_back(0); } },
        { "one byte shorter", [](auto& b) { b.pop_back(); } },
        { "truncated in the names", [&](auto& b) { b.resize(at[0] + 5); } },
        { "root count past the end", [](auto& b) { put_u32(b, 20, 0xFFFFFFFF); } },
        { "root length past the end", [](auto& b) { put_u32(b, 24, 0x7FFFFFFF); } },
        { "root text not UTF-8", [](auto& b) { b[28] = 0xFF; } },
        { "names length past the end", [&](auto& b) { put_u64(b, counts, 1u << 30); } },
        { "entry count overflowing", [&](auto& b) { put_u64(b, counts + 8, 0x4000'0000'0000'0000); } },
        { "name record count off by one", [&](auto& b) { put_u64(b, counts + 24, header.name_record_count + 1); } },
        { "block count off", [&](auto& b) { put_u64(b, counts + 32, 2); } },
        { "parent equal to the entry count",
            [&](auto& b) { put_u32(b, entries + 8, kind::folder << 28 | uint32_t(header.entry_count)); } },
        { "name offset not a multiple of 4", [&](auto& b) { put_u32(b, entries + 12, 2); } },
        { "name offset inside a record", [&](auto& b) { put_u32(b, entries + 12, 4); } },
        { "name offset past the arena", [&](auto& b) { put_u32(b, entries + 12, 1u << 20); } },
        { "name length past its block", [&](auto& b) { b[at[0] + 5] = 120; } },
        { "name bytes not UTF-8", [&](auto& b) { b[at[0] + 6] = 0xFF; } },
        { "large sizes not ascending", [&](auto& b) { put_u32(b, large + 4, 2); } },
        { "large size entry past the entries", [&](auto& b) { put_u32(b, large + 4, 6); } },
        { "summary entry past the entries", [&](auto& b) { put_u32(b, at[8], 6); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.change(bytes);
        auto const loaded = read_image(bytes);
        ASSERT_FALSE(loaded);
        EXPECT_TRUE(is_index_format_error(loaded.error())) << loaded.error().to_string();
    }

    // What is not checked is taken as it stands: a cursor's present byte other than 1 is absent.
    auto bytes = good;
    bytes[24 + 2 * 7] = 2;
    auto const loaded = read_image(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->journal_cursors[0]);
}

TEST(IndexFile, NameBlocksHoldWholeCounts)
{
    GlobalIndex index;
    index.roots = { "C:\\" };
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
    for (int i = 0; i < 4097; ++i)
        push_entry(index, 0, "n" + std::to_string(i), 0, 0, 0, 0);
    auto const entries = index.entries.as_slice();
    auto const names = index.names.as_slice();
    std::vector<uint32_t> blocks = elements(index.name_block_offsets);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(validate_index_sections(entries, names, blocks, 4098));

    struct {
        char const* what;
        std::vector<uint32_t> blocks;
        uint64_t records;
    } const cases[] = {
        { "first block of 4095 records", { 0, index.entries[4095].name_offset }, 4098 },
        { "first block of 4097 records", { 0, index.entries[4097].name_offset }, 4098 },
        { "last block short of its count", blocks, 4099 },
        { "first offset not 0", { 4, blocks[1] }, 4098 },
        { "offsets not ascending", { blocks[1], blocks[1] }, 4098 },
        { "one block for two blocks' records", { 0 }, 4098 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(validate_index_sections(entries, names, c.blocks, c.records));
    }
    EXPECT_FALSE(validate_index_sections({}, names, {}, 0));
}

TEST(IndexFile, AlternateNames)
{
    struct {
        char const* path;
        char const* alternate;
        char const* temporary;
    } const cases[] = {
        { "C:\\data\\index.bin", "C:\\data\\index.alt.bin", "C:\\data\\index.tmp" },
        { "C:\\data\\index.alt.bin", "C:\\data\\index.alt.alt.bin", "C:\\data\\index.alt.tmp" },
        { "C:\\data\\index", "C:\\data\\index.alt", "C:\\data\\index.tmp" },
        { "C:\\data\\.index", "C:\\data\\.index.alt", "C:\\data\\.index.tmp" },
        { "index.bin", "index.alt.bin", "index.tmp" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(alternate_index_path(c.path), c.alternate);
        EXPECT_EQ(with_extension(c.path, "tmp"), c.temporary);
    }
}

TEST(IndexFile, WrittenAndMappedOnDisk)
{
    vumo::test::TempDir dir;
    std::string const path = dir.join("nested\\index.bin");
    auto const index = sample_index();
    ASSERT_TRUE(write_index_file_at(index, path));
    {
        auto const mapped = map_index_file(path);
        ASSERT_TRUE(mapped) << mapped.error().to_string();
        expect_same(index, *mapped);
        // The file can be replaced while an index is mapped from its old name's neighbour.
        ASSERT_TRUE(write_index_file_at(index, alternate_index_path(path)));
    }
    auto const missing = map_index_file(dir.join("none.bin"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().win32_code(), 2u);
    dir.write_file("short.bin", "VUMOIDX8");
    auto const short_file = map_index_file(dir.join("short.bin"));
    ASSERT_FALSE(short_file);
    EXPECT_TRUE(is_index_format_error(short_file.error()));
    dir.write_file("empty.bin", "");
    EXPECT_FALSE(map_index_file(dir.join("empty.bin")));
}

} // namespace
} // namespace vumo::core::index
