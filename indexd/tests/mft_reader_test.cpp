#include "indexd/mft_reader.h"

#include "indexd/tests/mft_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vumo::indexd {
namespace {

using namespace vumo::indexd::testing;

constexpr uint64_t cluster = 4096;
constexpr uint64_t record_size = 1024;

std::vector<uint8_t> attribute_list_entry(uint32_t type, uint64_t start_vcn, uint64_t record)
{
    std::vector<uint8_t> entry(32, 0);
    store(entry, 0, type);
    store<uint16_t>(entry, 4, 32);
    store(entry, 8, start_vcn);
    store(entry, 16, record);
    return entry;
}

// A 64-cluster volume whose 16-record table is split in two: clusters 0-1 of the table at
// cluster 40, clusters 2-3 at cluster 10, so the second half lies before the first on disk.
// Record 5 is the root; records 16 and up are files named after their number.
struct FakeVolume {
    MemoryVolume volume { 64 * cluster };
    VolumeGeometry geometry { cluster, record_size, 512, 40, 16 * record_size };

    uint64_t table_offset(uint64_t record) const
    {
        uint64_t const byte = record * record_size;
        return byte < 2 * cluster ? 40 * cluster + byte : 10 * cluster + byte - 2 * cluster;
    }
    void put_record(uint64_t number, std::vector<uint8_t> const& bytes) { volume.put(table_offset(number), bytes); }

    explicit FakeVolume(uint64_t data_size = 16 * record_size)
    {
        put_record(0,
            RecordBuilder()
                .raw(non_resident_attribute(attribute_data, 0, data_size, mapping_pairs({ { 2, 40 }, { 2, -30 } })))
                .build());
        put_record(5, RecordBuilder(0x3).resident(attribute_file_name, file_name(5, u".")).build());
        for (uint64_t n = 6; n < 16; ++n) {
            std::u16string name = u"file-";
            name += char16_t(u'a' + n);
            put_record(n, RecordBuilder().resident(attribute_file_name, file_name(5, name)).build());
        }
    }
};

std::vector<std::string> names_of(MftListing const& listing)
{
    std::vector<std::string> out;
    for (auto const& entry : listing.names)
        out.emplace_back(listing.name_of(entry));
    return out;
}

TEST(MftChunkPlan, SizesFollowTheChunkAndRecordSizes)
{
    struct {
        uint64_t records, chunk_size;
        ChunkPlan plan;
    } const cases[] = {
        { 1'000'000, 0x100000, { 1024, 0x100000, 12, 977 } }, { 1'000'000, 0x400000, { 4096, 0x400000, 3, 245 } },
        { 100, 0x400000, { 100, 100 * 1024, 16, 1 } }, // smaller than one chunk: exactly its size
        { 10, 512, { 1, 1024, 16, 10 } }, // chunk smaller than a record
        { 0, 0x400000, { 1, 1024, 16, 0 } },
        { 100'000, 0x800000, { 8192, 0x800000, 2, 13 } }, // above 6 MiB: two buffers
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.records);
        EXPECT_EQ(plan_chunks(c.records, record_size, c.chunk_size), c.plan);
    }
}

TEST(MftChunkPlan, ElevatorSweepsForwardWithinItsWindow)
{
    using Positions = std::vector<std::optional<uint64_t>>;
    struct {
        char const* what;
        Positions positions;
        uint64_t window;
        std::vector<uint64_t> order;
    } const cases[] = {
        { "the window holds the head", { 900, 100, 500, 700 }, 3, { 1, 2, 0, 3 } },
        { "a chunk without a position comes last in its window", { std::nullopt, 300, 200 }, 3, { 2, 1, 0 } },
        { "equal positions: the lower index", { 50, 50, 10 }, 3, { 2, 0, 1 } },
        { "a window of one keeps table order", { 900, 100, 500 }, 1, { 0, 1, 2 } },
        { "nothing", {}, 3, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(elevator_order(c.positions, c.window), c.order);
    }
}

TEST(MftReadThroughRuns, SparseRunsAndTheEndOfTheRuns)
{
    MemoryVolume volume(16 * cluster);
    std::fill(volume.bytes.begin(), volume.bytes.end(), uint8_t(0xAB));
    volume.bytes[cluster + 10] = 7;
    std::vector<DataRun> const runs { { true, 5, 0, 1 }, { false, 5, 1, 2 }, { true, 1, 3, 2 } };

    std::vector<uint8_t> buffer(2 * cluster, 0xFF);
    volume.reads = 0;
    EXPECT_TRUE(read_through_runs(volume, cluster, runs, cluster, buffer));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(volume.reads.load(), 0) << "a sparse run reads nothing";

    // From the sparse run into vcn 3, which lies at cluster 1: a run placed before its own vcn.
    std::vector<uint8_t> crossing(30);
    EXPECT_TRUE(read_through_runs(volume, cluster, runs, 3 * cluster - 10, crossing));
    EXPECT_EQ(crossing[0], 0);
    EXPECT_EQ(crossing[9], 0);
    EXPECT_EQ(crossing[10], 0xAB);
    EXPECT_EQ(crossing[20], 7);

    std::vector<uint8_t> past(10);
    EXPECT_FALSE(read_through_runs(volume, cluster, runs, 5 * cluster - 5, past));
    EXPECT_FALSE(read_through_runs(volume, cluster, runs, 100 * cluster, past));
    EXPECT_FALSE(read_through_runs(volume, cluster, {}, 0, past));
    EXPECT_TRUE(read_through_runs(volume, cluster, {}, 0, {}));
}

TEST(MftParse, ReadsAFragmentedTableInRecordOrder)
{
    FakeVolume fake;
    // Two records per chunk: chunks 4 to 7 lie first on disk and arrive before chunk 0.
    auto const listing = parse_mft(fake.volume, fake.geometry, 2 * record_size, [] { return false; });
    ASSERT_TRUE(listing);
    std::vector<std::string> expected { "." };
    for (char c = 'g'; c <= 'p'; ++c)
        expected.push_back(std::string("file-") + c);
    EXPECT_EQ(names_of(*listing), expected);
    ASSERT_EQ(listing->records.size(), 16u);
    EXPECT_EQ(listing->records[5].flags, record_flag::in_use | record_flag::directory);
    EXPECT_EQ(listing->names.back().record, 15u);

    // A valid length below the table's size ends the table there.
    fake.geometry.mft_valid_length = 8 * record_size + 100;
    auto const shorter = parse_mft(fake.volume, fake.geometry, 0x400000, [] { return false; });
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->records.size(), 8u);
}

TEST(MftParse, FailuresReturnNothing)
{
    struct {
        char const* what;
        std::function<void(FakeVolume&)> damage;
    } const cases[] = {
        { "zero cluster size", [](FakeVolume& v) { v.geometry.bytes_per_cluster = 0; } },
        { "record size not a multiple of the sector", [](FakeVolume& v) { v.geometry.bytes_per_record = 1000; } },
        { "record 0 torn", [](FakeVolume& v) { v.volume.bytes[40 * cluster + 1023] ^= 1; } },
        { "table start past the volume", [](FakeVolume& v) { v.geometry.mft_start_lcn = 1000; } },
        { "a chunk that cannot be read, though later ones can",
            [](FakeVolume& v) { v.volume.failing = std::pair(40 * cluster + 2048, 40 * cluster + 2049); } },
        { "table size past its runs",
            [](FakeVolume& v) {
                v.put_record(0,
                    RecordBuilder()
                        .raw(non_resident_attribute(
                            attribute_data, 0, 64 * record_size, mapping_pairs({ { 2, 40 }, { 2, -30 } })))
                        .build());
                v.geometry.mft_valid_length = UINT64_MAX;
            } },
        { "bad runs in record 0",
            [](FakeVolume& v) {
                v.put_record(0,
                    RecordBuilder()
                        .raw(non_resident_attribute(
                            attribute_data, 0, 16 * record_size, { 0x19, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0 }))
                        .build());
            } },
        { "no size", [](FakeVolume& v) { v.put_record(0, RecordBuilder().build()); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeVolume fake;
        c.damage(fake);
        EXPECT_FALSE(parse_mft(fake.volume, fake.geometry, 2 * record_size, [] { return false; }));
    }
}

TEST(MftParse, StopAskedBeforeAChunk)
{
    FakeVolume fake;
    int asked = 0;
    EXPECT_FALSE(parse_mft(fake.volume, fake.geometry, 2 * record_size, [&] { return ++asked == 1; }));
    EXPECT_EQ(asked, 1);
    asked = 0;
    EXPECT_FALSE(parse_mft(fake.volume, fake.geometry, 2 * record_size, [&] { return ++asked == 5; }));
    EXPECT_EQ(asked, 5);
}

TEST(MftParse, EmptyTable)
{
    FakeVolume fake(0);
    auto const listing = parse_mft(fake.volume, fake.geometry, 0x400000, [] { return false; });
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->records.empty());
    EXPECT_TRUE(listing->names.empty());
    EXPECT_TRUE(listing->name_bytes.empty());
}

// A table whose extents spill into extension records that record 0's attribute list names; the
// same extent named by two of them counts once.
TEST(MftParse, ExtentsFromTheAttributeList)
{
    FakeVolume fake;
    std::vector<uint8_t> list = attribute_list_entry(attribute_data, 0, 0);
    for (auto const& more : { attribute_list_entry(attribute_standard_information, 0, 0),
             attribute_list_entry(attribute_data, 2, 3), attribute_list_entry(attribute_data, 2, 4) })
        list.insert(list.end(), more.begin(), more.end());
    fake.put_record(0,
        RecordBuilder()
            .resident(attribute_list, list)
            .raw(non_resident_attribute(attribute_data, 0, 16 * record_size, mapping_pairs({ { 2, 40 } })))
            .build());
    for (uint64_t extension : { 3, 4 }) {
        fake.put_record(extension,
            RecordBuilder(0x1, 0)
                .raw(non_resident_attribute(attribute_data, 2, 0, mapping_pairs({ { 2, 10 } })))
                .build());
    }

    auto const extent = locate_mft_runs(fake.volume, fake.geometry);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->runs, (std::vector<DataRun> { { true, 40, 0, 2 }, { true, 10, 2, 2 } }));
    EXPECT_EQ(extent->record_count, 16u);
    auto const listing = parse_mft(fake.volume, fake.geometry, 0x100000, [] { return false; });
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->names.back().record, 15u);

    // An extension record that cannot be read makes the table unreadable.
    fake.volume.bytes[fake.table_offset(4) + 511] ^= 1;
    EXPECT_FALSE(locate_mft_runs(fake.volume, fake.geometry));
}

} // namespace
} // namespace vumo::indexd
