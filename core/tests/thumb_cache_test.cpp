#include "core/thumb_cache/thumb_cache.h"

#include "core/thumb_cache/cache_files.h"
#include "core/thumb_cache/thumb_cache_format.h"
#include "platform/testing/child_process.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vumo::core {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

MediaKey key_of(std::string path, uint32_t size = 256)
{
    return MediaKey { std::move(path), 5, std::nullopt, size, MediaKind::Thumbnail };
}

TEST(ThumbCacheFormat, KeyBytesFollowTheLayout)
{
    Bytes const key = thumb_cache_key(key_of("C:\\a.jpg"));
    Bytes expect = bytes_of("C:\\a.jpg");
    expect.push_back(0);
    expect.insert(expect.end(), 16, 0xFF);
    for (uint8_t b : { 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 })
        expect.push_back(b);
    EXPECT_EQ(key.size(), 37u);
    EXPECT_EQ(key, expect);

    // 1970-01-01 plus one second, in nanoseconds; a time before 1970 is all ones like none.
    MediaKey timed = key_of("x");
    timed.modified = 116'444'736'000'000'000 + 10'000'000;
    Bytes const with_time = thumb_cache_key(timed);
    EXPECT_EQ(Bytes(with_time.begin() + 2, with_time.begin() + 18),
        (Bytes { 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    timed.modified = 1;
    EXPECT_EQ(thumb_cache_key(timed), thumb_cache_key(key_of("x")));
}

TEST(ThumbCacheFormat, SegmentNames)
{
    EXPECT_EQ(thumb_segment_file_name(1), "thumbs-00000001.pack");
    EXPECT_EQ(thumb_segment_file_name(123456789), "thumbs-123456789.pack");
    struct {
        std::string_view name;
        std::optional<uint32_t> number;
    } const cases[] = {
        { "thumbs-00000001.pack", 1 },
        { "thumbs-7.pack", 7 },
        { "thumbs-+0007.pack", 7 },
        { "thumbs-4294967295.pack", 4294967295u },
        { "thumbs-4294967296.pack", std::nullopt },
        { "thumbs-.pack", std::nullopt },
        { "thumbs-+.pack", std::nullopt },
        { "thumbs--7.pack", std::nullopt },
        { "thumbs- 7.pack", std::nullopt },
        { "thumbs-7.pack.tmp", std::nullopt },
        { "Thumbs-7.pack", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_thumb_segment_file_name(c.name), c.number);
    }
}

TEST(ThumbCacheFormat, RecordsRefuseEveryChangedByte)
{
    Bytes const key = bytes_of("key");
    Bytes const data = bytes_of("data bytes");
    Bytes const record = encode_thumb_record(key, data);
    ASSERT_EQ(record.size(), 16u + key.size() + data.size());
    ASSERT_TRUE(is_valid_thumb_record(record));
    EXPECT_EQ(Bytes(thumb_record_key(record).begin(), thumb_record_key(record).end()), key);
    EXPECT_EQ(Bytes(thumb_record_data(record).begin(), thumb_record_data(record).end()), data);
    for (size_t i = 0; i < record.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes changed = record;
        changed[i] ^= 0x01;
        EXPECT_FALSE(is_valid_thumb_record(changed));
    }
    EXPECT_FALSE(is_valid_thumb_record(std::span(record).first(record.size() - 1)));
    EXPECT_TRUE(is_valid_thumb_record(encode_thumb_record({}, {})));
}

TEST(ThumbCacheFormat, IndexRoundTripAndRefusals)
{
    std::vector<ThumbIndexSegment> const segments { { 1, 100, 5 }, { 3, 16, 9 } };
    std::vector<ThumbIndexRecord> const entries { { 0xABCDEF, 1, 16, 84, 7 } };
    Bytes const image = write_thumb_index(segments, entries);
    ASSERT_EQ(image.size(), 32u + 20 * 2 + 28);
    auto const index = read_thumb_index(image);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->segments, segments);
    EXPECT_EQ(index->entries, entries);

    auto const empty = read_thumb_index(write_thumb_index({}, {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->segments.empty() && empty->entries.empty());

    // An entry count one above what the file holds, with a checksum that fits: refused whole.
    Bytes promising = image;
    promising.resize(promising.size() - 8);
    promising[16 + 40] = 2;
    uint64_t const checksum = fnv1a64(promising);
    for (int i = 0; i < 8; ++i)
        promising.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
    EXPECT_FALSE(read_thumb_index(promising));

    Bytes damaged = image;
    damaged[20] ^= 1;
    EXPECT_FALSE(read_thumb_index(damaged));
    EXPECT_FALSE(read_thumb_index(std::span(image).first(23)));
    Bytes wrong_magic = write_thumb_index(segments, entries);
    wrong_magic[7] = '2';
    EXPECT_FALSE(read_thumb_index(wrong_magic));
}

TEST(ThumbCacheFormat, TailScanStopsAtALengthOutOfRangeAndSkipsDamagedRecords)
{
    Bytes const first = encode_thumb_record(bytes_of("a"), bytes_of("one"));
    Bytes damaged = encode_thumb_record(bytes_of("b"), bytes_of("two"));
    damaged.back() ^= 0xFF;
    Bytes const third = encode_thumb_record(bytes_of("c"), bytes_of("three"));
    auto scan_of = [](Bytes const& file) {
        return scan_thumb_segment_tail(
            [&](uint64_t offset, std::span<uint8_t> buffer) {
                if (offset + buffer.size() > file.size())
                    return false;
                std::memcpy(buffer.data(), file.data() + offset, buffer.size());
                return true;
            },
            16, file.size());
    };

    Bytes file(16, 0);
    file.insert(file.end(), first.begin(), first.end());
    file.insert(file.end(), damaged.begin(), damaged.end());
    file.insert(file.end(), third.begin(), third.end());
    auto scan = scan_of(file);
    ASSERT_EQ(scan.records.size(), 2u);
    EXPECT_EQ(scan.records[0], (ThumbTailRecord { fnv1a64(bytes_of("a")), 16, uint32_t(first.size()) }));
    EXPECT_EQ(scan.records[1].offset, 16 + first.size() + damaged.size());
    EXPECT_EQ(scan.valid_end, file.size());

    for (uint32_t bad_length : { 11u, 16'777'217u }) {
        SCOPED_TRACE(bad_length);
        Bytes cut(16, 0);
        cut.insert(cut.end(), first.begin(), first.end());
        for (int i = 0; i < 4; ++i)
            cut.push_back(static_cast<uint8_t>(bad_length >> (8 * i)));
        cut.insert(cut.end(), third.begin(), third.end());
        scan = scan_of(cut);
        EXPECT_EQ(scan.records.size(), 1u);
        EXPECT_EQ(scan.valid_end, 16 + first.size());
    }

    // A record torn by a crash: its length passes the end of the file.
    Bytes torn(16, 0);
    torn.insert(torn.end(), first.begin(), first.end());
    torn.insert(torn.end(), third.begin(), third.end() - 3);
    scan = scan_of(torn);
    EXPECT_EQ(scan.records.size(), 1u);
    EXPECT_EQ(scan.valid_end, 16 + first.size());
}

std::optional<std::string> text(std::optional<Bytes> const& bytes)
{
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool file_exists(std::string const& path)
{
    return GetFileAttributesW(to_wide_nul(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(ThumbCacheStore, StoresAndFindsAgainAfterAReopen)
{
    test::TempDir dir;
    std::string const folder = dir.join("local\\thumbs");
    {
        ThumbCache cache(folder, 268'435'456);
        EXPECT_EQ(cache.size(), 0u);
        ASSERT_TRUE(cache.put(key_of("C:\\a.jpg"), bytes_of("first")));
        ASSERT_TRUE(cache.put(key_of("C:\\b.jpg"), bytes_of("bee")));
        ASSERT_TRUE(cache.put(key_of("C:\\a.jpg"), bytes_of("second")));
        EXPECT_EQ(text(cache.get(key_of("C:\\a.jpg"))), "second");
        EXPECT_EQ(text(cache.get(key_of("C:\\b.jpg"))), "bee");
        EXPECT_FALSE(cache.get(key_of("C:\\a.jpg", 96)));
        EXPECT_GT(cache.size(), 16u);
        EXPECT_TRUE(file_exists(dir.join("local\\thumbs\\thumbs-00000001.pack")));
        EXPECT_TRUE(file_exists(dir.join("local\\thumbs\\thumbs.lock")));
    }
    ThumbCache again(folder, 268'435'456);
    EXPECT_EQ(text(again.get(key_of("C:\\a.jpg"))), "second");
    EXPECT_EQ(text(again.get(key_of("C:\\b.jpg"))), "bee");
    // Found by the tail scan: three records, counted as changes until the next index save.
    EXPECT_EQ(again.dirty(), 3u);
}

TEST(ThumbCacheStore, AnIndexOlderThanTheLastStoreStillGivesTheLaterRecord)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    Bytes saved_index;
    {
        ThumbCache cache(folder, 268'435'456);
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE(cache.put(key_of(fmt::format("C:\\{}.jpg", i)), bytes_of("old")));
        EXPECT_EQ(cache.dirty(), 0u); // the 1024th store saved the index
        ASSERT_TRUE(file_exists(folder + "\\thumbs.index"));
        ASSERT_TRUE(cache.put(key_of("C:\\7.jpg"), bytes_of("new")));
    }
    ThumbCache again(folder, 268'435'456);
    EXPECT_EQ(text(again.get(key_of("C:\\7.jpg"))), "new");
    EXPECT_EQ(text(again.get(key_of("C:\\8.jpg"))), "old");
    EXPECT_EQ(again.dirty(), 1u);
}

TEST(ThumbCacheStore, AForeignRecordUnderTheSameHashIsAMiss)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    {
        ThumbCache cache(folder, 268'435'456);
        ASSERT_TRUE(cache.put(key_of("C:\\a.jpg"), bytes_of("aaa")));
    }
    // An index that files b's hash at a's record.
    Bytes const a_key = thumb_cache_key(key_of("C:\\a.jpg"));
    Bytes const b_key = thumb_cache_key(key_of("C:\\b.jpg"));
    uint32_t const length = uint32_t(16 + a_key.size() + 3);
    auto const image = write_thumb_index(std::vector<ThumbIndexSegment> { { 1, 16 + length, 2 } },
        std::vector<ThumbIndexRecord> { { fnv1a64(b_key), 1, 16, length, 3 } });
    {
        auto file = CacheFile::open(folder + "\\thumbs.index", CacheFile::Mode::CreateOrTruncate);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write_all_at(0, image));
    }
    ThumbCache again(folder, 268'435'456);
    EXPECT_FALSE(again.get(key_of("C:\\b.jpg")));
    // a's own hash is not in that index, and the segment is vouched for whole: no scan finds it.
    EXPECT_FALSE(again.get(key_of("C:\\a.jpg")));
}

TEST(ThumbCacheStore, DamagedIndexAndSegmentsAreSetAsideOrScanned)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    {
        ThumbCache cache(folder, 268'435'456);
        ASSERT_TRUE(cache.put(key_of("C:\\a.jpg"), bytes_of("aaa")));
        ASSERT_TRUE(cache.put(key_of("C:\\b.jpg"), bytes_of("bbb")));
    }
    dir.write_file("thumbs\\thumbs.index", "VUMTIDX1 but not a checksum");
    dir.write_file("thumbs\\thumbs-00000003.pack", "NOTASEG1........records");
    dir.write_file("thumbs\\thumbs.index.tmp", "half an index");
    ASSERT_TRUE(CreateDirectoryW(to_wide_nul(folder + "\\3f").c_str(), nullptr));
    dir.write_file("thumbs\\3f\\old.jpg", "x");
    // A torn record at the end of segment 1.
    {
        auto file = CacheFile::open(folder + "\\thumbs-00000001.pack", CacheFile::Mode::OpenExisting);
        ASSERT_TRUE(file);
        auto const length = file->length();
        ASSERT_TRUE(length);
        Bytes const torn = encode_thumb_record(bytes_of("k"), bytes_of("torn record"));
        ASSERT_TRUE(file->write_all_at(*length, std::span(torn).first(torn.size() - 4)));
    }
    {
        ThumbCache again(folder, 268'435'456);
        EXPECT_EQ(text(again.get(key_of("C:\\a.jpg"))), "aaa");
        EXPECT_EQ(text(again.get(key_of("C:\\b.jpg"))), "bbb");
        EXPECT_FALSE(file_exists(folder + "\\thumbs-00000003.pack"));
        EXPECT_FALSE(file_exists(folder + "\\thumbs.index.tmp"));
        // The next segment is numbered after the largest name found, even a refused one.
        ASSERT_TRUE(again.put(key_of("C:\\c.jpg"), Bytes(again.max_segment(), 'c')));
        EXPECT_TRUE(file_exists(folder + "\\thumbs-00000004.pack"));
    }
    auto const pack = read_whole_file(folder + "\\thumbs-00000001.pack", 1 << 20);
    ASSERT_TRUE(pack);
    Bytes const a_record = encode_thumb_record(thumb_cache_key(key_of("C:\\a.jpg")), bytes_of("aaa"));
    Bytes const b_record = encode_thumb_record(thumb_cache_key(key_of("C:\\b.jpg")), bytes_of("bbb"));
    EXPECT_EQ(pack->size(), 16 + a_record.size() + b_record.size()); // the torn tail was cut
}

TEST(ThumbCacheStore, RecordLimit)
{
    test::TempDir dir;
    ThumbCache cache(dir.join("thumbs"), 268'435'456);
    MediaKey const key = key_of("C:\\big.jpg");
    size_t const key_length = thumb_cache_key(key).size();
    test::LogCapture log;
    ASSERT_TRUE(cache.put(key, Bytes(16'777'216 - 12 - key_length, 'x')));
    auto const refused = cache.put(key, Bytes(16'777'216 - 12 - key_length + 1, 'x'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().context(), "too big");
    EXPECT_TRUE(!log.starting_with("thumbnail cache write: too big").empty());
    EXPECT_EQ(cache.get(key)->size(), 16'777'216 - 12 - key_length);
}

TEST(ThumbCacheStore, TrimDropsTheOldestSegmentsAndRescuesRecentlyUsedRecords)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    // A budget of 32 segments of 4 KiB; three records of 1,355 bytes fill a segment (4,081 bytes).
    ThumbCache cache(folder, 32 * 4096);
    ASSERT_EQ(cache.max_segment(), 4096u);
    Bytes const data(1300, 'p');
    auto name = [](int i) { return fmt::format("C:\\{:03}.jpg", i); };
    ASSERT_EQ(16 + thumb_cache_key(key_of(name(0))).size() + data.size(), 1355u);
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(cache.put(key_of(name(i)), data));
    // Stores over the budget start trims; after them the total is at most the budget less one
    // segment: 31 segments remain (10 to 40), holding the records 27 to 119.
    cache.join_background_work();
    cache.trim();
    EXPECT_EQ(cache.size(), 31u * 4081);
    EXPECT_FALSE(file_exists(folder + "\\thumbs-00000009.pack"));
    EXPECT_TRUE(file_exists(folder + "\\thumbs-00000010.pack"));
    EXPECT_FALSE(cache.get(key_of(name(26))));
    EXPECT_TRUE(cache.get(key_of(name(119))));

    // Record 27 is used now, after segment 11 was made; 28 is not. The fourth of four more stores
    // goes over the budget: segment 10 goes, 27 is copied forward and 28 is gone.
    ASSERT_TRUE(cache.get(key_of(name(27))));
    for (int i = 200; i < 204; ++i)
        ASSERT_TRUE(cache.put(key_of(name(i)), data));
    cache.join_background_work();
    EXPECT_FALSE(file_exists(folder + "\\thumbs-00000010.pack"));
    EXPECT_TRUE(cache.get(key_of(name(27))));
    EXPECT_FALSE(cache.get(key_of(name(28))));
    EXPECT_LE(cache.size(), 32u * 4096 - 4096);
}

TEST(ThumbCacheStore, ClearEmptiesTheFolderAndGoesOn)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    ThumbCache cache(folder, 268'435'456);
    for (int i = 0; i < 1030; ++i)
        ASSERT_TRUE(cache.put(key_of(fmt::format("C:\\{}.jpg", i)), bytes_of("x")));
    ASSERT_TRUE(file_exists(folder + "\\thumbs.index"));
    ASSERT_TRUE(cache.clear());
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(file_exists(folder + "\\thumbs.index"));
    EXPECT_FALSE(file_exists(folder + "\\thumbs-00000001.pack"));
    EXPECT_FALSE(cache.get(key_of("C:\\1.jpg")));
    ASSERT_TRUE(cache.put(key_of("C:\\1.jpg"), bytes_of("y")));
    EXPECT_EQ(text(cache.get(key_of("C:\\1.jpg"))), "y");
    EXPECT_TRUE(file_exists(folder + "\\thumbs-00000002.pack"));
}

// Helpers that run in a process of their own: the folder comes from the environment.
constexpr char const* helper_folder_variable = "VUMO_TEST_THUMB_FOLDER";

TEST(ThumbCacheHelper, DISABLED_StoreAThousandAndDie)
{
    char const* folder = std::getenv(helper_folder_variable);
    ASSERT_TRUE(folder);
    ThumbCache cache(folder, 268'435'456);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(cache.put(key_of(fmt::format("C:\\{}.jpg", i)), bytes_of(fmt::format("picture {}", i))));
    // No index save, no clean-up: the process ends as if killed.
    TerminateProcess(GetCurrentProcess(), 7);
}

TEST(ThumbCacheHelper, DISABLED_OpenWhileAnotherProcessHoldsIt)
{
    char const* folder = std::getenv(helper_folder_variable);
    ASSERT_TRUE(folder);
    test::LogCapture log;
    ThumbCache cache(folder, 268'435'456);
    auto const stored = cache.put(key_of("C:\\a.jpg"), bytes_of("other"));
    bool const refused = !stored && stored.error().context() == "cache folder not in use";
    bool const logged = !log.starting_with("thumbnail cache in use by another Vumo: thumbnails stay in memory").empty();
    bool const missed = !cache.get(key_of("C:\\a.jpg"));
    ExitProcess(refused && logged && missed ? 21 : 22);
}

// One of the helpers above in a process of its own, working in `folder`: its exit code.
uint32_t run_helper(std::wstring_view helper, std::string const& folder)
{
    test::ChildOptions options;
    options.environment.emplace_back(to_wide_nul(helper_folder_variable).c_str(), to_wide_nul(folder).c_str());
    return test::run_child(test::own_test_case(helper), std::chrono::seconds(60), options).exit_code;
}

TEST(ThumbCacheStore, RecordsOfAKilledProcessAreFoundByTheTailScan)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    ASSERT_EQ(run_helper(L"ThumbCacheHelper.DISABLED_StoreAThousandAndDie", folder), 7u);
    EXPECT_FALSE(file_exists(folder + "\\thumbs.index"));
    ThumbCache cache(folder, 268'435'456);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(text(cache.get(key_of(fmt::format("C:\\{}.jpg", i)))), fmt::format("picture {}", i));
    EXPECT_EQ(cache.dirty(), 1000u);
    for (int i = 0; i < 23; ++i)
        ASSERT_TRUE(cache.put(key_of(fmt::format("D:\\{}.jpg", i)), bytes_of("more")));
    EXPECT_FALSE(file_exists(folder + "\\thumbs.index"));
    ASSERT_TRUE(cache.put(key_of("D:\\last.jpg"), bytes_of("more")));
    EXPECT_TRUE(file_exists(folder + "\\thumbs.index"));
}

TEST(ThumbCacheStore, ASecondProcessFindsTheCacheInUse)
{
    test::TempDir dir;
    std::string const folder = dir.join("thumbs");
    ThumbCache cache(folder, 268'435'456);
    ASSERT_TRUE(cache.put(key_of("C:\\a.jpg"), bytes_of("mine")));
    EXPECT_EQ(run_helper(L"ThumbCacheHelper.DISABLED_OpenWhileAnotherProcessHoldsIt", folder), 21u);
    EXPECT_EQ(text(cache.get(key_of("C:\\a.jpg"))), "mine");
}

} // namespace
} // namespace vumo::core
