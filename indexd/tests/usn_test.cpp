// Following a change journal: the bytes of one read parsed into records, records turned into the
// changed paths a client receives, and the follower's loop over a scripted journal and clock.

#include "indexd/usn.h"

#include "indexd/changes.h"
#include "indexd/usn_source.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <deque>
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

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A journal that answers each read and each waiting read from a script, on a clock of its own:
// sleeps and quiet waits move the clock on instead of taking time.
class FakeJournal final : public JournalSource {
public:
    struct Wake {
        WaitResult result;
        std::chrono::milliseconds after {};
    };

    Result<JournalInfo> info = JournalInfo { 7, 100, 100, JournalInfo::Versions { 2, 3 } };
    std::deque<JournalReadOutcome> reads; // after these: nothing new
    std::map<uint64_t, std::string> folders;
    std::optional<uint32_t> open_error;
    std::deque<Wake> wakes; // after these: quiet until the time-out
    size_t stop_after_reads = SIZE_MAX;
    Clock::duration stop_at = Clock::duration::max();

    Clock::time_point now {};
    std::vector<int64_t> read_from;
    std::vector<std::chrono::milliseconds> timeouts;
    std::vector<std::chrono::milliseconds> sleeps;
    bool closed = false;

    FollowEnvironment environment(bool stop_event)
    {
        FollowEnvironment environment;
        environment.stopping
            = [this] { return read_from.size() >= stop_after_reads || now.time_since_epoch() >= stop_at; };
        environment.stop_event = stop_event;
        environment.now = [this] { return now; };
        environment.sleep = [this](std::chrono::milliseconds pause) {
            sleeps.push_back(pause);
            now += pause;
        };
        return environment;
    }

    Result<JournalInfo> query() override { return info; }
    JournalReadOutcome read(uint64_t journal, int64_t from) override
    {
        EXPECT_EQ(journal, 7u);
        read_from.push_back(from);
        if (reads.empty())
            return JournalRead { from, {} };
        auto outcome = std::move(reads.front());
        reads.pop_front();
        return outcome;
    }
    std::optional<std::string> resolve_file_id(FileId const& id) override
    {
        auto const found = folders.find(id.low);
        if (found == folders.end())
            return std::nullopt;
        return found->second;
    }
    Result<void> open_waiting_reads() override
    {
        if (open_error)
            return Error::from_win32(*open_error, "CreateFileW");
        m_open = true;
        return {};
    }
    WaitResult wait_for_records(uint64_t, int64_t, std::chrono::milliseconds timeout) override
    {
        EXPECT_TRUE(m_open) << "a waiting read without its handle";
        timeouts.push_back(timeout);
        if (wakes.empty()) {
            now += timeout;
            return { WaitOutcome::Quiet };
        }
        auto const wake = wakes.front();
        wakes.pop_front();
        now += wake.after;
        return wake.result;
    }
    void close_waiting_reads() override
    {
        m_open = false;
        closed = true;
    }

private:
    bool m_open = false;
};

// The replies a follower writes, decoded, with the fake time of each; writes from the
// `fail_from`th on fail as a pipe whose client left.
class ReplyCapture final : public ByteStream {
public:
    explicit ReplyCapture(FakeJournal const& journal)
        : m_journal(journal)
    {
    }
    Result<size_t> read_some(std::span<char>) override { return size_t(0); }
    Result<size_t> write_some(std::string_view bytes) override
    {
        if (replies.size() >= fail_from)
            return Error::from_win32(ERROR_NO_DATA, "WriteFile");
        uint32_t length = 0;
        std::memcpy(&length, bytes.data(), 4);
        auto reply = decode_reply(bytes.substr(4, length));
        EXPECT_TRUE(reply);
        if (reply) {
            replies.push_back(std::move(*reply));
            sent_at.push_back(m_journal.now.time_since_epoch());
        }
        return bytes.size();
    }

    size_t fail_from = SIZE_MAX;
    std::vector<IndexdReply> replies;
    std::vector<Clock::duration> sent_at;

private:
    FakeJournal const& m_journal;
};

Result<void> follow(FakeJournal& journal, ReplyCapture& writer, Cursor cursor = { 7, 100 }, bool stop_event = false,
    ClientScope const& scope = {})
{
    return follow_journal(journal, journal.environment(stop_event), writer, "C:\\", cursor, scope);
}

JournalRead batch(int64_t next, std::vector<JournalRecord> records = {}) { return { next, std::move(records) }; }

TEST(JournalFollow, RejectsAJournalItCannotFollow)
{
    using Versions = JournalInfo::Versions;
    struct {
        char const* name;
        Result<JournalInfo> info;
        Cursor cursor;
        bool followed;
    } const cases[] = {
        { "query fails", Error::from_win32(50, "FSCTL_QUERY_USN_JOURNAL"), { 7, 100 }, false },
        { "records too old for it", JournalInfo { 7, 10, 100, Versions { 0, 1 } }, { 7, 100 }, false },
        { "records too new for it", JournalInfo { 7, 10, 100, Versions { 4, 4 } }, { 7, 100 }, false },
        { "another journal", JournalInfo { 8, 10, 100, Versions { 2, 3 } }, { 7, 100 }, false },
        { "cursor before the first record", JournalInfo { 7, 10, 100, Versions { 2, 3 } }, { 7, 9 }, false },
        { "cursor past the end", JournalInfo { 7, 10, 100, Versions { 2, 3 } }, { 7, 101 }, false },
        { "cursor at the first record", JournalInfo { 7, 10, 100, Versions { 2, 4 } }, { 7, 10 }, true },
        { "cursor at the end", JournalInfo { 7, 10, 100, Versions { 3, 3 } }, { 7, 100 }, true },
        { "versions not given", JournalInfo { 7, 10, 100, std::nullopt }, { 7, 50 }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJournal journal;
        journal.info = c.info;
        journal.stop_after_reads = 1;
        ReplyCapture writer(journal);
        EXPECT_TRUE(follow(journal, writer, c.cursor));
        if (c.followed) {
            EXPECT_EQ(writer.replies, (std::vector<IndexdReply> { reply::CaughtUp {} }));
            EXPECT_EQ(journal.read_from, (std::vector<int64_t> { c.cursor.usn }));
        } else {
            EXPECT_EQ(writer.replies, (std::vector<IndexdReply> { reply::Lost {} }));
            EXPECT_TRUE(journal.read_from.empty());
        }
    }
}

TEST(JournalFollow, BatchesBecomeChangesWithTheirCursor)
{
    FakeJournal journal;
    journal.folders = { { 5, "C:\\" }, { 30, "C:\\docs" }, { 40, "C:\\Users\\other" } };
    std::vector<JournalRecord> first(3, record(30, "a.txt", 0x2));
    first.push_back(record(40, "mail.pst", 0x2)); // another user's profile
    first.push_back(record(5, "A", 0x1000, 0x10, 10));
    first.push_back(record(5, "B", 0x2000, 0x10, 10));
    journal.reads = {
        batch(300, first),
        // Nothing this client may see: nothing sent, but following moves past it.
        batch(400, { record(40, "mail.pst", 0x2), record(30, "a.txt", 0x80000000) }),
        // Records too damaged to parse still move the position on.
        batch(450),
        batch(450),
        batch(500, { record(30, "b.txt", 0x100) }),
    };
    journal.stop_after_reads = 7;
    ReplyCapture writer(journal);
    EXPECT_TRUE(follow(journal, writer, { 7, 100 }, false, { "C:\\Users", "C:\\Users\\me" }));
    EXPECT_EQ(writer.replies,
        (std::vector<IndexdReply> {
            reply::Changes { { { "C:\\docs\\a.txt", false }, { "C:\\A", false }, { "C:\\B", true } }, { 7, 300 } },
            reply::CaughtUp {},
            // Caught up once only, however often the journal runs dry.
            reply::Changes { { { "C:\\docs\\b.txt", false } }, { 7, 500 } },
        }));
    EXPECT_EQ(journal.read_from, (std::vector<int64_t> { 100, 300, 400, 450, 450, 500, 500 }));
    // Records keep coming without a pause; only the dry reads sleep.
    EXPECT_EQ(journal.sleeps.size(), 3u);
}

TEST(JournalFollow, PollingKeepsTheClientAlive)
{
    FakeJournal journal;
    journal.stop_at = 25s;
    ReplyCapture writer(journal);
    EXPECT_TRUE(follow(journal, writer));
    EXPECT_EQ(writer.replies, (std::vector<IndexdReply> { reply::CaughtUp {}, reply::Ping {}, reply::Ping {} }));
    // Polled every 300 ms: the first 300 ms step at or past 10 s of silence sends the ping.
    EXPECT_EQ(writer.sent_at, (std::vector<Clock::duration> { 0ms, 10'200ms, 20'400ms }));
    EXPECT_TRUE(std::ranges::all_of(journal.sleeps, [](auto pause) { return pause == 300ms; }));
    EXPECT_TRUE(journal.timeouts.empty());
}

TEST(JournalFollow, WaitingReadsLastUntilTheKeepAlive)
{
    FakeJournal journal;
    // Woken just before the keep-alive is due with nothing to read: the rest is too short to wait
    // for, so the shortest wait is taken.
    journal.wakes = { { { WaitOutcome::Data }, 9'980ms } };
    journal.stop_after_reads = 4;
    ReplyCapture writer(journal);
    EXPECT_TRUE(follow(journal, writer, { 7, 100 }, true));
    EXPECT_EQ(writer.replies, (std::vector<IndexdReply> { reply::CaughtUp {}, reply::Ping {}, reply::Ping {} }));
    EXPECT_EQ(writer.sent_at, (std::vector<Clock::duration> { 0ms, 10'030ms, 20'030ms }));
    EXPECT_EQ(journal.timeouts, (std::vector<std::chrono::milliseconds> { 10'000ms, 50ms, 10'000ms, 10'000ms }));
    EXPECT_TRUE(journal.sleeps.empty());
    EXPECT_FALSE(journal.closed);
}

TEST(JournalFollow, WaitingReadsGiveWayToPolling)
{
    using Wake = FakeJournal::Wake;
    Wake const early { { WaitOutcome::Data } };
    Wake const failed { { WaitOutcome::Failed, ERROR_GEN_FAILURE } };
    struct {
        char const* name;
        std::optional<uint32_t> open_error;
        std::deque<Wake> wakes;
        std::deque<JournalReadOutcome> reads;
        size_t waits; // waiting reads that reached the journal
        size_t sleeps;
        bool closed;
        std::string_view log; // the record that says why polling took over
    } const cases[] = {
        { "cannot be made", ERROR_ACCESS_DENIED, {}, {}, 0, 8, false, "C:\\: no waiting reads, polling: " },
        { "wake early", std::nullopt, { early, early, early, early }, {}, 4, 4, true,
            "C:\\: waiting reads return early, polling" },
        { "keep failing", std::nullopt, { failed, failed, failed, failed }, {}, 4, 8, true,
            "C:\\: waiting reads keep failing, polling: " },
        // A read that could not be cancelled still runs: no other is started, and each attempt
        // counts as failed until polling takes over.
        { "stuck", std::nullopt, { { { WaitOutcome::Stuck, ERROR_ACCESS_DENIED } } }, {}, 1, 8, true,
            "C:\\: waiting reads keep failing, polling: " },
        // New records mean the wake-ups were not early after all.
        { "records between early wakes", std::nullopt, { early, early, early, early, early, early },
            { batch(100), batch(100), batch(100), batch(200, { record(5, "x", 0x2) }) }, 7, 0, false, {} },
        { "failures interrupted by a quiet wait", std::nullopt,
            { failed, failed, failed, { { WaitOutcome::Quiet } }, failed }, {}, 8, 4, false, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        FakeJournal journal;
        journal.folders = { { 5, "C:\\" } };
        journal.open_error = c.open_error;
        journal.wakes = c.wakes;
        journal.reads = c.reads;
        journal.stop_after_reads = 8;
        ReplyCapture writer(journal);
        EXPECT_TRUE(follow(journal, writer, { 7, 100 }, true));
        EXPECT_EQ(journal.timeouts.size(), c.waits);
        EXPECT_EQ(journal.sleeps.size(), c.sleeps);
        EXPECT_EQ(journal.closed, c.closed);
        auto const polling = log.starting_with("C:\\: ");
        if (c.log.empty()) {
            EXPECT_TRUE(polling.empty());
        } else {
            ASSERT_EQ(polling.size(), 1u);
            EXPECT_TRUE(polling[0].message.starts_with(c.log)) << polling[0].message;
            EXPECT_EQ(polling[0].target, "vumo_indexd::server");
        }
    }
}

TEST(JournalFollow, AStuckReadIsReportedOnce)
{
    test::LogCapture log;
    FakeJournal journal;
    journal.wakes = { { { WaitOutcome::Stuck, ERROR_ACCESS_DENIED } } };
    journal.stop_after_reads = 8;
    ReplyCapture writer(journal);
    EXPECT_TRUE(follow(journal, writer, { 7, 100 }, true));
    auto const stuck = log.starting_with("could not cancel a waiting journal read, leaving it running: ");
    ASSERT_EQ(stuck.size(), 1u);
    EXPECT_EQ(stuck[0].level, log::Level::Warn);
    EXPECT_EQ(stuck[0].target, "vumo_indexd::usn");
    EXPECT_NE(stuck[0].message.find("0x00000005"), std::string::npos);
    // The attempts after it fail as busy, and polling says so.
    auto const polling = log.starting_with("C:\\: waiting reads keep failing, polling: ");
    ASSERT_EQ(polling.size(), 1u);
    EXPECT_NE(polling[0].message.find("0x000000AA"), std::string::npos);
}

TEST(JournalFollow, EndsWhenTheJournalIsLostOrTheClientLeaves)
{
    std::vector<JournalRecord> const one { record(5, "x", 0x2) };
    struct {
        char const* name;
        std::deque<JournalReadOutcome> reads;
        size_t fail_from; // the first write that fails
        std::vector<IndexdReply> replies;
        std::optional<uint32_t> error; // the follower's error; none: it ended well
        size_t reads_done;
    } const cases[] = {
        { "journal gone", { batch(200, one), JournalGone {} }, SIZE_MAX,
            { reply::Changes { { { "C:\\x", false } }, { 7, 200 } }, reply::Lost {} }, std::nullopt, 2 },
        { "read fails", { batch(200, one), JournalFault { ERROR_GEN_FAILURE } }, SIZE_MAX,
            { reply::Changes { { { "C:\\x", false } }, { 7, 200 } }, reply::Lost {} }, ERROR_GEN_FAILURE, 2 },
        { "read fails and so does telling the client", { JournalFault { ERROR_GEN_FAILURE } }, 0, {}, ERROR_NO_DATA,
            1 },
        { "client leaves before changes", { batch(200, one) }, 0, {}, ERROR_NO_DATA, 1 },
        { "client leaves when caught up", {}, 0, {}, ERROR_NO_DATA, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJournal journal;
        journal.folders = { { 5, "C:\\" } };
        journal.reads = c.reads;
        journal.stop_after_reads = 10;
        ReplyCapture writer(journal);
        writer.fail_from = c.fail_from;
        auto const result = follow(journal, writer);
        EXPECT_EQ(writer.replies, c.replies);
        EXPECT_EQ(journal.read_from.size(), c.reads_done);
        ASSERT_EQ(result.has_value(), !c.error);
        if (c.error) {
            EXPECT_EQ(result.error().win32_code(), *c.error);
        }
    }
}

// The volume side on this machine: a volume that cannot be opened, or one whose journal cannot be
// read or is another one than the cursor's, is lost to the client before anything else.
TEST(JournalFollow, VolumeWithoutAFollowableJournal)
{
    for (std::string const volume : { "C:\\", "not a volume", "" }) {
        SCOPED_TRACE(volume);
        IndexdServer server({});
        FakeJournal clock;
        ReplyCapture writer(clock);
        EXPECT_TRUE(follow_usn_journal(server, writer, volume, { 0x5EED, 0 }, {}));
        EXPECT_EQ(writer.replies, (std::vector<IndexdReply> { reply::Lost {} }));
    }
}

} // namespace
} // namespace vumo::indexd
