#include "indexd/mft_records.h"

#include "indexd/tests/mft_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace vumo::indexd {
namespace {

using namespace vumo::indexd::testing;

constexpr uint64_t root = 5;

MftListing parse_records(std::vector<std::pair<uint64_t, std::vector<uint8_t>>> records, uint64_t limit = 1 << 20)
{
    MftListing listing;
    RecordSink sink { listing, 512, limit };
    for (auto& [number, bytes] : records)
        parse_mft_record(sink, number, bytes);
    return listing;
}

// The offset of a record's second attribute: after the first, which begins at 56.
size_t second_attribute(std::vector<uint8_t> const& record)
{
    uint32_t length = 0;
    std::memcpy(&length, record.data() + 56 + 4, 4);
    return 56 + length;
}

std::vector<std::string> names_of(MftListing const& listing)
{
    std::vector<std::string> out;
    for (auto const& entry : listing.names)
        out.emplace_back(listing.name_of(entry));
    return out;
}

TEST(MftFixups, AcceptOnlyWholeUntornRecords)
{
    auto const good = RecordBuilder().resident(attribute_file_name, file_name(root, u"a")).build();
    struct {
        char const* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint64_t sector;
        bool valid;
    } const cases[] = {
        { "intact", [](auto&) {}, 512, true },
        { "last sector torn", [](auto& r) { r[1023] ^= 1; }, 512, false },
        { "first sector torn", [](auto& r) { r[510] ^= 1; }, 512, false },
        { "not a file record", [](auto& r) { r[0] = 'B'; }, 512, false },
        { "sequence count 1", [](auto& r) { store<uint16_t>(r, 6, 1); }, 512, false },
        { "sequence covers more sectors than the record", [](auto& r) { store<uint16_t>(r, 6, 4); }, 512, false },
        { "sequence array past the end", [](auto& r) { store<uint16_t>(r, 4, 1020); }, 512, false },
        { "sector size below 2", [](auto&) {}, 1, false },
        { "sector larger than the record", [](auto&) {}, 4096, false },
        { "shorter than 8 bytes", [](auto& r) { r.resize(7); }, 512, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = good;
        c.damage(record);
        EXPECT_EQ(apply_fixups(record, c.sector), c.valid);
    }
    // The protected bytes come back: the name that crossed nothing is intact, and the sector
    // tails hold what was there before the sequence number replaced them.
    auto record = good;
    ASSERT_TRUE(apply_fixups(record, 512));
    EXPECT_EQ(record[510], 0);
    EXPECT_EQ(record[1022], 0);
}

TEST(MftDataRuns, DecodeValidAndRefuseMalformedPairs)
{
    using Runs = std::vector<DataRun>;
    struct {
        char const* what;
        std::vector<uint8_t> pairs;
        std::optional<Runs> expected;
    } const cases[] = {
        { "two runs, the second before the first on disk", mapping_pairs({ { 16, 100 }, { 8, -60 } }),
            Runs { { true, 100, 3, 16 }, { true, 40, 19, 8 } } },
        { "sparse run keeps the previous cluster", mapping_pairs({ { 4, 50 }, { 4, std::nullopt }, { 2, 10 } }),
            Runs { { true, 50, 3, 4 }, { false, 50, 7, 4 }, { true, 60, 11, 2 } } },
        { "no pairs", { 0 }, Runs {} },
        { "length field of 9 bytes", { 0x19, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 0 }, std::nullopt },
        { "length field of 0 bytes", { 0x10, 5, 0 }, std::nullopt },
        { "offset field of 9 bytes", { 0x91, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0 }, std::nullopt },
        { "zero run length", { 0x11, 0, 5, 0 }, std::nullopt },
        { "negative cluster position", mapping_pairs({ { 4, 10 }, { 4, -11 } }), std::nullopt },
        { "pair past the attribute's end", { 0x44, 1, 0, 0 }, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto attribute = non_resident_attribute(attribute_data, 3, 0, c.pairs);
        if (std::string_view(c.what) == "pair past the attribute's end")
            attribute.resize(64 + c.pairs.size());
        EXPECT_EQ(decode_data_runs(attribute), c.expected);
    }

    auto resident = non_resident_attribute(attribute_data, 0, 0, mapping_pairs({ { 1, 1 } }));
    resident[8] = 0;
    EXPECT_EQ(decode_data_runs(resident), std::nullopt);
    auto pairs_outside = non_resident_attribute(attribute_data, 0, 0, mapping_pairs({ { 1, 1 } }));
    store<uint16_t>(pairs_outside, 32, static_cast<uint16_t>(pairs_outside.size()));
    EXPECT_EQ(decode_data_runs(pairs_outside), std::nullopt);
    EXPECT_EQ(decode_data_runs(std::span(pairs_outside).first(33)), std::nullopt);
}

TEST(MftTimes, OnlyThirtyTwoBitSecondsSince1970)
{
    struct {
        uint64_t file_time;
        uint32_t seconds;
    } const cases[] = {
        { file_time_of_1970 - 1, 0 },
        { file_time_of_1970, 0 },
        { file_time_of_1970 + 10'000'000, 1 },
        { file_time_of_1970 + 4294967295ull * 10'000'000, 4294967295u }, // 2106-02-07 06:28:15
        { file_time_of_1970 + 4294967296ull * 10'000'000, 0 }, // 2106-02-07 06:28:16
        { 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file_time);
        EXPECT_EQ(unix_seconds_from_file_time(c.file_time), c.seconds);
    }
}

TEST(MftRecord, NamesEveryLinkOnceAndNeverTheShortName)
{
    auto file
        = RecordBuilder()
              .resident(attribute_standard_information, standard_information(file_time_of_1970 + 50'000'000, 0x20))
              .resident(attribute_file_name, file_name(root, u"Long Report.docx", 1))
              .resident(attribute_file_name, file_name(root, u"LONGRE~1.DOC", 2))
              .resident(attribute_file_name, file_name(40, u"report link", 0))
              .resident(attribute_file_name, file_name(40, u"report link", 1))
              .resident(attribute_file_name, file_name(41, u"both", 3))
              .resident(attribute_data, std::vector<uint8_t>(300, 'x'))
              .build();
    auto const listing = parse_records({ { 30, file } });
    EXPECT_EQ(names_of(listing), (std::vector<std::string> { "Long Report.docx", "report link", "both" }));
    ASSERT_EQ(listing.names.size(), 3u);
    EXPECT_EQ(listing.names[0].parent, root);
    EXPECT_EQ(listing.names[1].parent, 40u);
    EXPECT_EQ(listing.names[2].parent, 41u);
    for (auto const& entry : listing.names)
        EXPECT_EQ(entry.record, 30u);
    ASSERT_EQ(listing.records.size(), 31u);
    EXPECT_EQ(listing.records[30], (RecordFacts { 300, 5, 0x20, 0, record_flag::in_use | record_flag::has_size }));
    EXPECT_EQ(listing.records[29], RecordFacts {});
}

TEST(MftRecord, FoldersExtensionsAndRecordsThatLeaveNoTrace)
{
    auto const folder = RecordBuilder(0x3).resident(attribute_file_name, file_name(root, u"Docs")).build();
    auto const not_in_use = RecordBuilder(0x0).resident(attribute_file_name, file_name(root, u"gone")).build();
    auto torn = RecordBuilder().resident(attribute_file_name, file_name(root, u"torn")).build();
    torn[1022] ^= 0xFF;
    // A large file whose size and second name spilled into an extension record.
    auto const base = RecordBuilder().resident(attribute_file_name, file_name(root, u"big.iso")).build();
    auto const extension
        = RecordBuilder(0x1, 0x0003'0000'0000'0022ull)
              .raw(non_resident_attribute(attribute_data, 0, 5'000'000'000ull, mapping_pairs({ { 10, 100 } })))
              .resident(attribute_file_name, file_name(41, u"big link.iso"))
              .build();
    // An extension naming a base far past the table could make the tables grow without bound.
    auto const wild
        = RecordBuilder(0x1, 0x0000'0000'00FF'0000ull).resident(attribute_file_name, file_name(root, u"wild")).build();

    auto const listing = parse_records(
        { { 31, folder }, { 32, not_in_use }, { 33, torn }, { 34, base }, { 35, extension }, { 36, wild } }, 100);
    EXPECT_EQ(names_of(listing), (std::vector<std::string> { "Docs", "big.iso", "big link.iso" }));
    EXPECT_EQ(listing.names[2].record, 34u);
    ASSERT_EQ(listing.records.size(), 35u) << "records 35 and 36 credit others; 32 and 33 are skipped";
    EXPECT_EQ(listing.records[31].flags, record_flag::in_use | record_flag::directory);
    EXPECT_EQ(listing.records[31].attributes, 0x10u);
    EXPECT_EQ(listing.records[32], RecordFacts {});
    EXPECT_EQ(listing.records[33], RecordFacts {});
    EXPECT_EQ(listing.records[34].size, 5'000'000'000ull);
    EXPECT_EQ(listing.records[34].flags, record_flag::in_use | record_flag::has_size);
}

TEST(MftRecord, ReparseTagsNamedStreamsAndNames)
{
    constexpr uint32_t junction = 0xA0000003;
    constexpr uint32_t symlink = 0xA000000C;
    auto const tag_from_name
        = RecordBuilder(0x3).resident(attribute_file_name, file_name(root, u"Junction", 1, 0x400, junction)).build();
    std::vector<uint8_t> reparse(16, 0);
    store(reparse, 0, symlink);
    auto const attribute_replaces = RecordBuilder()
                                        .resident(attribute_file_name, file_name(root, u"link", 1, 0x400, junction))
                                        .resident(attribute_reparse_point, reparse)
                                        .build();
    auto const named_stream = RecordBuilder()
                                  .resident(attribute_file_name, file_name(root, u"with stream"))
                                  .resident(attribute_data, std::vector<uint8_t>(10, 1))
                                  .resident(attribute_data, std::vector<uint8_t>(99, 1), u"Zone.Identifier")
                                  .build();
    // Every plane: a character beyond the basic plane is one four-byte UTF-8 sequence, a lone
    // surrogate becomes U+FFFD.
    auto const planes
        = RecordBuilder()
              .resident(attribute_file_name, file_name(root, u"\u00e9\u4e2d\U0001F600\U000E0041"))
              .resident(attribute_file_name, file_name(41, std::u16string(u"a") + char16_t(0xD800) + u"b"))
              .resident(attribute_file_name, file_name(0x0000'0001'0000'0005ull, u"parent past 32 bits"))
              .resident(attribute_file_name, file_name(0xABCD'0000'0000'0005ull, u"sequence ignored"))
              .build();
    auto const listing
        = parse_records({ { 40, tag_from_name }, { 41, attribute_replaces }, { 42, named_stream }, { 43, planes } });
    EXPECT_EQ(listing.records[40].reparse_tag, junction);
    EXPECT_EQ(listing.records[41].reparse_tag, symlink);
    EXPECT_EQ(listing.records[42].size, 10u);
    EXPECT_EQ(names_of(listing),
        (std::vector<std::string> {
            "Junction", "link", "with stream", "\u00e9\u4e2d\U0001F600\U000E0041", "a\uFFFDb", "sequence ignored" }));
}

TEST(MftRecord, AttributesThatDoNotFitEndTheWalk)
{
    struct {
        char const* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::vector<std::string> names;
    } const cases[] = {
        { "intact", [](auto&) {}, { "first", "second" } },
        { "second attribute longer than the bytes in use",
            [](auto& r) { store<uint32_t>(r, second_attribute(r) + 4, 900); }, { "first" } },
        { "second attribute length below 24", [](auto& r) { store<uint32_t>(r, second_attribute(r) + 4, 16); },
            { "first" } },
        { "bytes in use past the record", [](auto& r) { store<uint32_t>(r, 24, 0xFFFFFFFF); }, { "first", "second" } },
        { "first attribute offset past the record", [](auto& r) { store<uint16_t>(r, 20, 1022); }, {} },
        { "value offset outside the attribute", [](auto& r) { store<uint16_t>(r, 56 + 20, 200); }, { "second" } },
        { "name length past the value", [](auto& r) { r[56 + 24 + 64] = 200; }, { "second" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = RecordBuilder()
                          .resident(attribute_file_name, file_name(root, u"first"))
                          .resident(attribute_file_name, file_name(root, u"second"))
                          .build();
        // Damage after the fixups would have been undone: apply them, damage, and protect again by
        // writing the tails back, so that only the damage is tested.
        ASSERT_TRUE(apply_fixups(record, 512));
        c.damage(record);
        for (size_t i = 1; i <= 2; ++i) {
            std::memcpy(record.data() + 48 + 2 * i, record.data() + i * 512 - 2, 2);
            store<uint16_t>(record, i * 512 - 2, 7);
        }
        EXPECT_EQ(names_of(parse_records({ { 50, record } })), c.names);
    }
}

// Damaged records of every kind are refused or read in part, never read past their end: each
// mutant lies in a buffer of exactly its size (a checked build reports any read beyond it).
TEST(MftRecord, RandomDamageStaysInsideTheRecord)
{
    auto const good = RecordBuilder(0x3, 0)
                          .resident(attribute_standard_information, standard_information(file_time_of_1970, 6))
                          .resident(attribute_file_name, file_name(root, u"some name"))
                          .raw(non_resident_attribute(attribute_data, 0, 4096, mapping_pairs({ { 1, 9 } })))
                          .build();
    std::mt19937 random(12345);
    MftListing listing;
    RecordSink sink { listing, 512, 1 << 16 };
    for (int round = 0; round < 20000; ++round) {
        auto record = good;
        if (round % 3 == 0)
            record.resize(random() % record.size());
        int const flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips && !record.empty(); ++i)
            record[random() % record.size()] = static_cast<uint8_t>(random());
        parse_mft_record(sink, round % 1000, record);
        for (auto const& attribute : record_attributes(record)) {
            if (attribute.bytes.size() >= 24 && attribute.bytes[8] != 0)
                (void)decode_data_runs(attribute.bytes);
        }
    }
    for (auto const& entry : listing.names)
        ASSERT_LE(uint64_t(entry.name_offset) + entry.name_len, listing.name_bytes.size());
}

} // namespace
} // namespace vumo::indexd
