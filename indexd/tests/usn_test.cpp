// Following a change journal: the bytes of one read parsed into records, and records turned into
// the changed paths a client receives.

#include "indexd/usn.h"

#include "indexd/changes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace vumo::indexd {
namespace {

template<class T> void put(std::vector<std::byte>& bytes, size_t offset, T value)
{
    if (bytes.size() < offset + sizeof(T))
        bytes.resize(offset + sizeof(T));
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

struct RecordFields {
    uint16_t version = 2;
    FileId file;
    FileId parent;
    int64_t usn = 0;
    uint32_t reason = 0;
    uint32_t attributes = 0;
    std::u16string name;
};

// One record as the journal writes it, its length a multiple of 8.
std::vector<std::byte> record_bytes(RecordFields const& f)
{
    bool const v3 = f.version == 3;
    size_t const name_at = v3 ? 76 : 60;
    std::vector<std::byte> bytes(name_at);
    put<uint16_t>(bytes, 4, f.version);
    if (v3) {
        put(bytes, 8, f.file.low), put(bytes, 16, f.file.high);
        put(bytes, 24, f.parent.low), put(bytes, 32, f.parent.high);
        put(bytes, 40, f.usn), put(bytes, 56, f.reason), put(bytes, 68, f.attributes);
        put<uint16_t>(bytes, 72, static_cast<uint16_t>(f.name.size() * 2)), put<uint16_t>(bytes, 74, 76);
    } else {
        put(bytes, 8, f.file.low), put(bytes, 16, f.parent.low);
        put(bytes, 24, f.usn), put(bytes, 40, f.reason), put(bytes, 52, f.attributes);
        put<uint16_t>(bytes, 56, static_cast<uint16_t>(f.name.size() * 2)), put<uint16_t>(bytes, 58, 60);
    }
    for (char16_t const unit : f.name)
        put<uint16_t>(bytes, bytes.size(), unit);
    bytes.resize((bytes.size() + 7) / 8 * 8);
    put<uint32_t>(bytes, 0, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

std::vector<std::byte> read_bytes(int64_t next, std::vector<std::vector<std::byte>> const& records)
{
    std::vector<std::byte> bytes;
    put(bytes, 0, next);
    for (auto const& record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

TEST(JournalRead, ParsesBothRecordVersions)
{
    auto const v2 = record_bytes({ 2, { 41, 0 }, { 5, 0 }, 1000, 0x100, 0x20, u"a.txt" });
    // A name from beyond the basic plane, and an unpaired surrogate that must survive.
    auto const v3 = record_bytes({ 3, { 7, 9 }, { 5, 1 }, 1064, 0x2000, 0x10, u"\U0001F600\xD800" });
    auto const batch = parse_journal_batch(read_bytes(1200, { v2, v3 }));
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->next, 1200);
    ASSERT_EQ(batch->records.size(), 2u);
    EXPECT_EQ(batch->records[0], (JournalRecord { "a.txt", { 41, 0 }, { 5, 0 }, 1000, 0x100, 0x20 }));
    EXPECT_EQ(
        batch->records[1], (JournalRecord { "\xF0\x9F\x98\x80\xED\xA0\x80", { 7, 9 }, { 5, 1 }, 1064, 0x2000, 0x10 }));
}

TEST(JournalRead, MalformedReads)
{
    auto const good = record_bytes({ 2, { 1, 0 }, { 5, 0 }, 1, 0x1, 0, u"ok" });
    auto with = [](std::vector<std::byte> bytes, size_t offset, auto value) {
        put(bytes, offset, value);
        return bytes;
    };
    struct {
        char const* name;
        std::vector<std::byte> bytes;
        std::optional<size_t> records; // none: the journal counts as lost
    } const cases[] = {
        { "empty", {}, std::nullopt },
        { "seven bytes", std::vector<std::byte>(7), std::nullopt },
        { "position only", read_bytes(9, {}), 0 },
        { "over the read size", std::vector<std::byte>(journal_read_bytes + 8), std::nullopt },
        // A length that is not a multiple of 8, too short or past the end stops the parse there.
        { "odd length", read_bytes(9, { with(good, 0, uint32_t { 12 }), good }), 0 },
        { "length past the end", read_bytes(9, { good, with(good, 0, uint32_t { 4096 }) }), 1 },
        { "zero length", read_bytes(9, { good, with(good, 0, uint32_t { 0 }), good }), 1 },
        // A record's own faults skip only that record.
        { "version 4", read_bytes(9, { with(good, 4, uint16_t { 4 }), good }), 1 },
        { "odd name length", read_bytes(9, { with(good, 56, uint16_t { 3 }), good }), 1 },
        { "name outside", read_bytes(9, { with(good, 58, uint16_t { 62 }), good }), 1 },
        { "version 3 too short", read_bytes(9, { with(good, 4, uint16_t { 3 }), good }), 1 },
        { "trailing bytes",
            [&] {
                auto bytes = read_bytes(9, { good });
                bytes.resize(bytes.size() + 5);
                return bytes;
            }(),
            1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const batch = parse_journal_batch(c.bytes);
        ASSERT_EQ(batch.has_value(), c.records.has_value());
        if (batch) {
            EXPECT_EQ(batch->records.size(), *c.records);
        }
    }
}

// A volume whose folders are known by id; counts the lookups that reach it.
struct FakeVolume {
    std::map<uint64_t, std::string> folders;
    int lookups = 0;
    ResolveFileId resolver()
    {
        return [this](FileId const& id) -> std::optional<std::string> {
            ++lookups;
            auto const found = folders.find(id.low);
            if (found == folders.end())
                return std::nullopt;
            return found->second;
        };
    }
};

JournalRecord record(uint64_t parent, std::string name, uint32_t reason, uint32_t attributes = 0x20, uint64_t file = 0)
{
    return JournalRecord { std::move(name), { file, 0 }, { parent, 0 }, 0, reason, attributes };
}

TEST(JournalChanges, PathsMergedAndFiltered)
{
    FakeVolume volume;
    volume.folders = { { 5, "C:\\" }, { 30, "C:\\docs" }, { 40, "C:\\Users\\other\\secret" } };
    std::vector<JournalRecord> records;
    for (int i = 0; i < 12; ++i)
        records.push_back(record(30, "log.txt", 0x2)); // twelve writes to one file
    records.push_back(record(5, "new", 0x100, 0x10));
    records.push_back(record(30, "read-only", 0x8000));
    records.push_back(record(30, "opened", 0x80000000)); // a close alone changes nothing listed
    records.push_back(record(40, "mail.pst", 0x2)); // another user's profile
    records.push_back(record(99, "orphan", 0x100)); // a parent that cannot be found
    ClientScope const scope { "C:\\Users", "C:\\Users\\me" };
    ParentPathCache cache;
    auto const changes = changes_from_records(records, cache, volume.resolver(), scope);
    EXPECT_EQ(changes,
        (std::vector<Change> {
            { "C:\\docs\\log.txt", false }, { "C:\\new", false }, { "C:\\docs\\read-only", false } }));
    // Each parent asked for once, even the one that failed.
    EXPECT_EQ(volume.lookups, 4);
}

TEST(JournalChanges, FolderRenameRefreshesTheCache)
{
    FakeVolume volume;
    volume.folders = { { 5, "C:\\" }, { 10, "C:\\A" }, { 11, "C:\\A\\sub" }, { 20, "C:\\other" } };
    ParentPathCache cache;
    auto const resolve = volume.resolver();
    ClientScope const everything;
    // Known before the rename: the folder, a folder inside it, and one elsewhere.
    EXPECT_EQ(changes_from_records(std::vector { record(10, "x", 0x1), record(11, "y", 0x1), record(20, "z", 0x1) },
                  cache, resolve, everything)
                  .size(),
        3u);
    EXPECT_EQ(volume.lookups, 3);

    volume.folders = { { 5, "C:\\" }, { 10, "C:\\B" }, { 11, "C:\\B\\sub" }, { 20, "C:\\other" } };
    auto const renamed = changes_from_records(
        std::vector { record(5, "A", 0x1000, 0x10, 10), record(5, "B", 0x2000, 0x10, 10), record(11, "y", 0x2) }, cache,
        resolve, everything);
    EXPECT_EQ(renamed, (std::vector<Change> { { "C:\\A", false }, { "C:\\B", true }, { "C:\\B\\sub\\y", false } }));
    // The old paths under A were dropped and resolved afresh; C:\other stayed cached.
    auto const before = volume.lookups;
    (void)changes_from_records(std::vector { record(20, "z", 0x1) }, cache, resolve, everything);
    EXPECT_EQ(volume.lookups, before);

    // A rename whose old path is unknown empties the whole cache.
    (void)changes_from_records(std::vector { record(77, "gone", 0x1000, 0x10, 12) }, cache, resolve, everything);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(JournalChanges, CacheIsBounded)
{
    ParentPathCache cache;
    ResolveFileId const resolve = [](FileId const& id) { return std::optional(std::to_string(id.low)); };
    for (uint64_t i = 0; i < ParentPathCache::max_entries; ++i)
        (void)cache.lookup({ i, 0 }, resolve);
    EXPECT_EQ(cache.size(), ParentPathCache::max_entries);
    EXPECT_EQ(cache.lookup({ 1, 0 }, resolve), "1"); // a hit changes nothing
    EXPECT_EQ(cache.size(), ParentPathCache::max_entries);
    EXPECT_EQ(cache.lookup({ ParentPathCache::max_entries, 0 }, resolve), std::to_string(ParentPathCache::max_entries));
    EXPECT_EQ(cache.size(), 1u);
}

TEST(JournalChanges, JoinPath)
{
    EXPECT_EQ(join_path("C:\\", "a"), "C:\\a");
    EXPECT_EQ(join_path("C:\\a", "b"), "C:\\a\\b");
}

} // namespace
} // namespace vumo::indexd
