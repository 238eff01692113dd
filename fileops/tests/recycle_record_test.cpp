#include "fileops/recycle_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

std::vector<uint8_t> bytes_of(std::string const& text) { return { text.begin(), text.end() }; }

void put_u64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A record as another program may have left it: any version, any recorded path length, and
// UTF-16 units as given (unpaired surrogates and all).
std::vector<uint8_t> record_bytes(
    uint64_t version, uint64_t deleted, std::u16string const& units, std::optional<uint32_t> length = {})
{
    std::vector<uint8_t> out;
    put_u64(out, version);
    put_u64(out, 4096);
    put_u64(out, deleted);
    if (version == 2) {
        uint32_t const n = length.value_or(static_cast<uint32_t>(units.size() + 1));
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    for (char16_t const u : units) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

constexpr uint64_t a_time = 0x01DA'0000'0000'0000; // 2023

TEST(RecycleRecord, WrittenRecordsReadBack)
{
    for (auto const& record : {
             RecycleRecord { 12345, a_time, "C:\\Users\\me\\report.txt" },
             RecycleRecord { 0, std::nullopt, "\\\\server\\share\\folder" },
             RecycleRecord { ~0ull, unix_epoch_file_time, "D:\\\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x98\x80.txt" },
         }) {
        SCOPED_TRACE(record.item_path);
        auto const bytes = bytes_of(write_recycle_record(record));
        EXPECT_EQ(bytes[0], 2);
        EXPECT_EQ(read_recycle_record(bytes), record);
    }
}

TEST(RecycleRecord, PathAreasOfBothVersions)
{
    // Version 1: the fixed field of 260 units ends the path even without a NUL; what follows
    // offset 544 is not read.
    std::u16string const full(257, u'x');
    auto v1 = record_bytes(1, a_time, u"C:\\" + full);
    v1.resize(544);
    v1.insert(v1.end(), 56, 'y');
    auto const whole = read_recycle_record(v1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->item_path, "C:\\" + std::string(257, 'x'));
    EXPECT_EQ(whole->size, 4096u);

    // Version 2: a recorded length of 1,000,000 units ends at the end of the file; an odd last
    // byte is left out.
    auto v2 = record_bytes(2, a_time, u"C:\\a\\b.txt", 1'000'000);
    v2.resize(v2.size() - 2); // no NUL either
    v2.push_back('z');
    auto const long_length = read_recycle_record(v2);
    ASSERT_TRUE(long_length);
    EXPECT_EQ(long_length->item_path, "C:\\a\\b.txt");
    // A recorded length shorter than the text cuts it there.
    auto const cut = read_recycle_record(record_bytes(2, a_time, u"C:\\a\\b.txt", 6));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->item_path, "C:\\a\\b");
}

TEST(RecycleRecord, DeletionTimesBefore1970AreNotShown)
{
    struct {
        uint64_t file_time;
        bool shown;
    } const cases[] = {
        { 0, false },
        { unix_epoch_file_time - 1, false }, // 1969
        { unix_epoch_file_time, true },
        { a_time, true },
        { ~0ull, false }, // negative as a signed number
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file_time);
        auto const record = read_recycle_record(record_bytes(2, c.file_time, u"C:\\x"));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->deleted.has_value(), c.shown);
    }
}

TEST(RecycleRecord, UnreadableRecords)
{
    auto const good = record_bytes(2, a_time, u"C:\\x");
    std::vector<uint8_t> const short_of_header(good.begin(), good.begin() + 23);
    std::vector<uint8_t> const short_of_length(good.begin(), good.begin() + 27);
    struct {
        char const* what;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        { "empty", {} },
        { "23 bytes", short_of_header },
        { "version 2 of 27 bytes", short_of_length },
        { "version 3", record_bytes(3, a_time, u"C:\\x") },
        { "version 0", record_bytes(0, a_time, u"C:\\x") },
        { "only a drive root", record_bytes(2, a_time, u"C:\\") },
        { "empty path", record_bytes(1, a_time, u"") },
        { "no parent", record_bytes(2, a_time, u"name.txt") },
        { "lone high surrogate", record_bytes(2, a_time, u"C:\\a\xD800.txt") },
        { "lone low surrogate", record_bytes(1, a_time, u"C:\\a\xDC00") },
        { "high surrogate at the end", record_bytes(2, a_time, u"C:\\a\xD83D", 6) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(read_recycle_record(c.bytes));
    }
}

// Whether a bin may be written by the program is told from its records: a record Windows wrote
// in an older layout, or one that is damaged, must not pass for a current one.
TEST(RecycleRecord, LayoutsOfABinsRecords)
{
    auto const good = record_bytes(2, a_time, u"C:\\x");
    auto const without_nul = [&] {
        auto bytes = record_bytes(2, a_time, u"C:\\x", 4); // the recorded length ends before the NUL
        bytes.resize(bytes.size() - 2);
        return bytes;
    }();
    struct {
        char const* what;
        std::vector<uint8_t> bytes;
        RecordLayout layout;
    } const cases[] = {
        { "version 2", good, RecordLayout::Current },
        { "version 2, only the NUL", record_bytes(2, a_time, u""), RecordLayout::Current },
        { "version 1", record_bytes(1, a_time, u"C:\\x"), RecordLayout::Older },
        { "version 3", record_bytes(3, a_time, u"C:\\x"), RecordLayout::Older },
        { "7 bytes", { good.begin(), good.begin() + 7 }, RecordLayout::Damaged },
        { "version 2 of 27 bytes", { good.begin(), good.begin() + 27 }, RecordLayout::Damaged },
        { "path length 0", record_bytes(2, a_time, u"C:\\x", 0), RecordLayout::Damaged },
        { "path length 1,000,000", record_bytes(2, a_time, u"C:\\x", 1'000'000), RecordLayout::Damaged },
        { "path cut short", { good.begin(), good.end() - 1 }, RecordLayout::Damaged },
        { "last unit not NUL", without_nul, RecordLayout::Damaged },
        { "unpaired surrogate", record_bytes(2, a_time, u"C:\\a\xD800"), RecordLayout::Damaged },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recycle_record_layout(c.bytes), c.layout);
    }
}

TEST(RecycleRecord, DataPathsOfTheBin)
{
    struct {
        char const* path;
        bool data;
    } const cases[] = {
        { "C:\\$RECYCLE.BIN\\S-1-5-21-1-2-3-1001\\$RAB12CD.txt", true },
        { "D:\\$Recycle.Bin\\$RX", true },
        { "D:/$Recycle.Bin/$RX", true },
        { "\\\\?\\C:\\$Recycle.Bin\\S-1-5-18\\$R1", true },
        { "\\\\server\\share\\$Recycle.Bin\\$R1", true },
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$RAB12CD\\inner.txt", false }, // inside an item
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$R", false }, // no suffix
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$IAB12CD.txt", false }, // the record, not the item
        { "C:\\$Recycle.Bin\\other\\$R1", false }, // not a user's folder
        { "C:\\$Recycle.Bin\\S-1-5\\$r1", false }, // the mark is case-sensitive
        { "C:\\Recycle\\$R1", false },
        { "C:$Recycle.Bin\\$R1", false }, // no root
        { "$Recycle.Bin\\$R1", false }, // no prefix
        { "\\\\.\\C:\\$Recycle.Bin\\$R1", false }, // a device path
        { "\\\\?\\C:/$Recycle.Bin/$R1", false }, // verbatim paths separate with backslashes only
        // A component that is not valid Unicode does not count as a level.
        { "C:\\$Recycle.Bin\\S-1-5\\\xFF\\$R1", true },
        { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_recycled_data_path(c.path), c.data);
    }
}

} // namespace
} // namespace vumo::fileops
