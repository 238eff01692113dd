#include "core/watch/change_records.h"

#include "platform/testing/log_capture.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <stdexcept>

using namespace vumo;
using namespace vumo::core;
namespace layout = vumo::core::change_record;

namespace {

// Record buffers built by hand, little-endian, as the system lays them out.
class RecordBuffer {
public:
    // Appends a record at the next 4-byte boundary and returns its offset; its next-entry offset
    // is left 0 until link() or set_u32() sets it.
    size_t add_plain(std::wstring_view name)
    {
        size_t const at = begin_record(layout::plain_name + name.size() * 2);
        set_u32(at + layout::plain_name_length, static_cast<uint32_t>(name.size() * 2));
        put_name(at + layout::plain_name, name);
        return at;
    }

    struct Extended {
        uint32_t action = layout::added;
        std::wstring name = L"a.txt";
        uint64_t created = 100, modified = 200, size = 0;
        uint32_t attributes = 0x20, reparse_tag = 0;
    };
    size_t add_extended(Extended const& r)
    {
        size_t const at = begin_record(layout::extended_name + r.name.size() * 2);
        set_u32(at + layout::extended_action, r.action);
        set_u64(at + layout::extended_creation_time, r.created);
        set_u64(at + layout::extended_modification_time, r.modified);
        set_u64(at + layout::extended_file_size, r.size);
        set_u32(at + layout::extended_attributes, r.attributes);
        set_u32(at + layout::extended_reparse_tag, r.reparse_tag);
        set_u32(at + layout::extended_name_length, static_cast<uint32_t>(r.name.size() * 2));
        put_name(at + layout::extended_name, r.name);
        return at;
    }

    // Points every record at the one after it (the last keeps 0).
    void link()
    {
        for (size_t k = 0; k + 1 < m_starts.size(); ++k)
            set_u32(m_starts[k], static_cast<uint32_t>(m_starts[k + 1] - m_starts[k]));
    }

    void set_u32(size_t at, uint32_t value)
    {
        for (int k = 0; k < 4; ++k)
            m_bytes[at + k] = std::byte((value >> (8 * k)) & 0xFF);
    }
    void set_u64(size_t at, uint64_t value)
    {
        set_u32(at, static_cast<uint32_t>(value));
        set_u32(at + 4, static_cast<uint32_t>(value >> 32));
    }
    void truncate(size_t size) { m_bytes.resize(size); }
    std::vector<std::byte> const& bytes() const { return m_bytes; }

private:
    size_t begin_record(size_t length)
    {
        size_t const at = (m_bytes.size() + 3) & ~size_t(3);
        m_bytes.resize(at + length);
        m_starts.push_back(at);
        return at;
    }
    void put_name(size_t at, std::wstring_view name)
    {
        for (size_t k = 0; k < name.size(); ++k) {
            m_bytes[at + 2 * k] = std::byte(name[k] & 0xFF);
            m_bytes[at + 2 * k + 1] = std::byte((name[k] >> 8) & 0xFF);
        }
    }

    std::vector<std::byte> m_bytes;
    std::vector<size_t> m_starts;
};

// A copy of the bytes that ends exactly where an inaccessible page begins, so that a read past
// the end of the buffer crashes the test instead of passing unnoticed.
class GuardedCopy {
public:
    explicit GuardedCopy(std::vector<std::byte> const& bytes)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t const page = info.dwPageSize;
        size_t const data_pages = (bytes.size() + page - 1) / page + 1;
        m_size = (data_pages + 1) * page;
        m_base = static_cast<std::byte*>(VirtualAlloc(nullptr, m_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(m_base + data_pages * page, page, PAGE_NOACCESS, &old);
        m_data = m_base + data_pages * page - bytes.size();
        if (!bytes.empty())
            std::memcpy(m_data, bytes.data(), bytes.size());
        m_span = { m_data, bytes.size() };
    }
    ~GuardedCopy() { VirtualFree(m_base, 0, MEM_RELEASE); }
    std::span<std::byte const> span() const { return m_span; }

private:
    std::byte* m_base = nullptr;
    std::byte* m_data = nullptr;
    size_t m_size = 0;
    std::span<std::byte const> m_span;
};

std::vector<std::string> plain(std::string_view folder, RecordBuffer const& buffer)
{
    GuardedCopy const copy(buffer.bytes());
    return parse_plain_records(folder, copy.span());
}

Result<std::vector<FolderChange>> extended(std::string_view folder, RecordBuffer const& buffer)
{
    GuardedCopy const copy(buffer.bytes());
    return parse_extended_records(folder, copy.span());
}

using Paths = std::vector<std::string>;

} // namespace

TEST(PlainChangeRecords, GiveFullPathsInRecordOrder)
{
    RecordBuffer b;
    b.add_plain(L"old.txt");
    b.add_plain(L"new.txt");
    b.add_plain(L"\u65E5\u672C.txt");
    // A lone surrogate stays in the path, so that the item can be opened by it.
    b.add_plain(std::wstring { 'x', wchar_t(0xD800) });
    b.link();
    EXPECT_EQ(plain("C:\\w", b),
        (Paths { "C:\\w\\old.txt", "C:\\w\\new.txt", "C:\\w\\\xE6\x97\xA5\xE6\x9C\xAC.txt", "C:\\w\\x\xED\xA0\x80" }));
    // The watched folder is joined as the caller wrote it.
    EXPECT_EQ(plain("C:\\", b).front(), "C:\\old.txt");
}

TEST(PlainChangeRecords, ARecordThatDoesNotFitEndsTheList)
{
    // Two records: "one" at 0 (12 + 6 bytes, next at 20) and "two" at 20, 38 bytes in all.
    constexpr size_t second = 20;
    struct Case {
        char const* name;
        void (*damage)(RecordBuffer&);
        Paths paths;
    } const cases[] = {
        { "whole buffer", [](RecordBuffer&) {}, { "w\\one", "w\\two" } },
        { "second header cut", [](RecordBuffer& b) { b.truncate(second + 8); }, { "w\\one" } },
        { "second name cut", [](RecordBuffer& b) { b.truncate(second + 12 + 3); }, { "w\\one" } },
        { "first header cut", [](RecordBuffer& b) { b.truncate(11); }, {} },
        { "empty buffer", [](RecordBuffer& b) { b.truncate(0); }, {} },
        { "name length past the end", [](RecordBuffer& b) { b.set_u32(second + 8, 0xFFFFFFFF); }, { "w\\one" } },
        { "next offset outside the buffer", [](RecordBuffer& b) { b.set_u32(0, 0x7FFFFFF0); }, { "w\\one" } },
        { "next offset near 4 GiB", [](RecordBuffer& b) { b.set_u32(0, 0xFFFFFFFF); }, { "w\\one" } },
        { "next offset to the last byte", [](RecordBuffer& b) { b.set_u32(0, 37); }, { "w\\one" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBuffer b;
        b.add_plain(L"one");
        b.add_plain(L"two");
        b.link();
        c.damage(b);
        EXPECT_EQ(plain("w", b), c.paths);
    }
}

TEST(ExtendedChangeRecords, CarryTheItemsFactsWhereTheyCan)
{
    using E = RecordBuffer::Extended;
    constexpr uint32_t dir = 0x10, reparse = 0x400, archive = 0x20;
    RecordBuffer b;
    b.add_extended(E { .action = layout::added, .name = L"Report.PDF", .created = 5, .modified = 7, .size = 1234 });
    b.add_extended(E { .action = layout::modified, .name = L"sub", .size = 99, .attributes = dir });
    b.add_extended(E { .action = layout::renamed_old_name, .name = L"before" });
    b.add_extended(E { .action = layout::renamed_new_name, .name = L"after", .size = 1, .attributes = archive });
    b.add_extended(E { .action = layout::removed, .name = L"gone" });
    b.add_extended(E { .name = L"junction", .size = 50, .attributes = dir | reparse, .reparse_tag = 0xA0000003 });
    b.add_extended(E { .name = L"filelink", .size = 50, .attributes = reparse, .reparse_tag = 0xA000000C });
    // A cloud placeholder's tag is no name surrogate: a plain file with its size.
    b.add_extended(E { .name = L"cloud", .size = 50, .attributes = reparse | archive, .reparse_tag = 0x9000001A });
    b.add_extended(E { .name = L"no-facts", .attributes = 0 });
    b.add_extended(E { .name = L"PROGRA~1", .attributes = dir });
    b.add_extended(E { .name = L"negative-times", .created = uint64_t(-1), .modified = 0x8000000000000000 });
    b.add_extended(E { .name = std::wstring { 'b', wchar_t(0xDC00), 'd' } });
    b.link();

    auto const changes = extended("C:\\w", b);
    ASSERT_TRUE(changes) << changes.error().to_string();
    struct Expect {
        FolderChange::Kind kind;
        char const* path;
        char const* name = nullptr; // Upserts only
        EntryKind entry_kind = EntryKind::file();
        uint64_t size = 0;
    };
    using K = FolderChange::Kind;
    Expect const expected[] = {
        { K::Upsert, "C:\\w\\Report.PDF", "Report.PDF", EntryKind::file(), 1234 },
        { K::Upsert, "C:\\w\\sub", "sub", EntryKind::folder(), 0 },
        { K::Removed, "C:\\w\\before" },
        { K::Upsert, "C:\\w\\after", "after", EntryKind::file(), 1 },
        { K::Removed, "C:\\w\\gone" },
        { K::Upsert, "C:\\w\\junction", "junction", EntryKind::link(true), 0 },
        { K::Upsert, "C:\\w\\filelink", "filelink", EntryKind::link(false), 0 },
        { K::Upsert, "C:\\w\\cloud", "cloud", EntryKind::file(), 50 },
        { K::NeedsStat, "C:\\w\\no-facts" },
        { K::NeedsStat, "C:\\w\\PROGRA~1" },
        { K::Upsert, "C:\\w\\negative-times", "negative-times", EntryKind::file(), 0 },
        { K::Upsert,
            "C:\\w\\b\xED\xB0\x80"
            "d",
            "b\xEF\xBF\xBD"
            "d",
            EntryKind::file(), 0 },
    };
    ASSERT_EQ(changes->size(), std::size(expected));
    for (size_t k = 0; k < changes->size(); ++k) {
        auto const& change = (*changes)[k];
        auto const& want = expected[k];
        SCOPED_TRACE(want.path);
        EXPECT_EQ(change.kind, want.kind);
        EXPECT_EQ(change.path, want.path);
        ASSERT_EQ(change.entry.has_value(), want.kind == K::Upsert);
        if (!change.entry)
            continue;
        EXPECT_EQ(change.entry->name, want.name);
        EXPECT_EQ(change.entry->kind, want.entry_kind);
        EXPECT_EQ(change.entry->size, want.size);
    }
    auto const& first = *(*changes)[0].entry;
    EXPECT_EQ(first.created, FileTime(5));
    EXPECT_EQ(first.modified, FileTime(7));
    EXPECT_EQ(first.attributes, 0x20u);
    EXPECT_EQ(first.folded_name(), "report.pdf");
    auto const& negative = *(*changes)[10].entry;
    EXPECT_FALSE(negative.created);
    EXPECT_FALSE(negative.modified);
}

TEST(ExtendedChangeRecords, OneBadRecordMakesTheWholeBufferUnreadable)
{
    // Two records: "one" at 0 (84 + 6 bytes, next at 92) and "two" at 92.
    constexpr size_t second = 92;
    struct Case {
        char const* name;
        void (*damage)(RecordBuffer&);
        char const* why;
    } const cases[] = {
        { "empty buffer", [](RecordBuffer& b) { b.truncate(0); }, "fixed part" },
        { "first fixed part cut", [](RecordBuffer& b) { b.truncate(83); }, "fixed part" },
        { "second fixed part cut", [](RecordBuffer& b) { b.truncate(second + 40); }, "fixed part" },
        { "second name cut", [](RecordBuffer& b) { b.truncate(second + 84 + 5); }, "does not fit" },
        { "name length past the end", [](RecordBuffer& b) { b.set_u32(second + 80, 0xFFFFFFFE); }, "does not fit" },
        { "next offset outside the buffer", [](RecordBuffer& b) { b.set_u32(0, 0x10000); }, "fixed part" },
        { "next offset near 4 GiB", [](RecordBuffer& b) { b.set_u32(0, 0xFFFFFFFC); }, "fixed part" },
        { "next offset not a multiple of 4", [](RecordBuffer& b) { b.set_u32(0, 94); }, "next offset" },
        { "next offset shorter than the name", [](RecordBuffer& b) { b.set_u32(0, 88); }, "next offset" },
        { "action 0", [](RecordBuffer& b) { b.set_u32(second + 4, 0); }, "action" },
        { "action 6", [](RecordBuffer& b) { b.set_u32(4, 6); }, "action" },
        { "odd name length", [](RecordBuffer& b) { b.set_u32(second + 80, 5); }, "odd" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBuffer b;
        b.add_extended({ .name = L"one" });
        b.add_extended({ .name = L"two" });
        b.link();
        c.damage(b);
        auto const changes = extended("C:\\w", b);
        ASSERT_FALSE(changes);
        EXPECT_EQ(changes.error().kind(), ErrorKind::InvalidInput);
        EXPECT_NE(changes.error().to_string().find(c.why), std::string::npos) << changes.error().to_string();
    }
}

TEST(WatchReportDelivery, ConvertsToWhatTheCallbackTakes)
{
    auto const changes = [] {
        std::vector<FolderChange> list;
        list.push_back(FolderChange::removed("C:\\w\\a"));
        list.push_back(FolderChange::needs_stat("C:\\w\\b"));
        return WatchReport::of_changes(std::move(list));
    };
    auto const paths = [] { return WatchReport::of_paths({ "C:\\w\\a", "C:\\w\\b" }); };

    std::vector<WatchReport> got;
    WatchCallback const callback = [&](WatchReport report) { got.push_back(std::move(report)); };

    // Wanting changes: paths become NeedsStat; changes and the overflow notice pass as they are.
    deliver_watch_report(callback, true, "C:\\w", paths());
    deliver_watch_report(callback, true, "C:\\w", changes());
    deliver_watch_report(callback, true, "C:\\w", WatchReport::overflow());
    // Wanting paths: changes become their paths, whatever happened to the items.
    deliver_watch_report(callback, false, "C:\\w", changes());
    deliver_watch_report(callback, false, "C:\\w", paths());
    // An empty list is still delivered.
    deliver_watch_report(callback, false, "C:\\w", WatchReport::of_paths({}));

    ASSERT_EQ(got.size(), 6u);
    ASSERT_TRUE(got[0].changes());
    ASSERT_EQ(got[0].changes()->size(), 2u);
    EXPECT_EQ((*got[0].changes())[1].kind, FolderChange::Kind::NeedsStat);
    EXPECT_EQ((*got[0].changes())[1].path, "C:\\w\\b");
    ASSERT_TRUE(got[1].changes());
    EXPECT_EQ((*got[1].changes())[0].kind, FolderChange::Kind::Removed);
    EXPECT_TRUE(got[2].is_overflow());
    ASSERT_TRUE(got[3].paths());
    EXPECT_EQ(*got[3].paths(), (Paths { "C:\\w\\a", "C:\\w\\b" }));
    ASSERT_TRUE(got[4].paths());
    EXPECT_EQ(got[4].paths()->size(), 2u);
    ASSERT_TRUE(got[5].paths());
    EXPECT_TRUE(got[5].paths()->empty());
}

TEST(WatchReportDelivery, ACallbackThatThrowsIsLoggedAndCalledAgain)
{
    test::LogCapture const log;
    int calls = 0;
    WatchCallback const callback = [&](WatchReport) {
        if (++calls == 1)
            throw std::runtime_error("boom");
    };
    deliver_watch_report(callback, true, "C:\\watched", WatchReport::overflow());
    deliver_watch_report(callback, true, "C:\\watched", WatchReport::overflow());
    EXPECT_EQ(calls, 2);
    auto const lines = log.starting_with("folder watch handler panicked");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "folder watch handler panicked: C:\\watched");
    EXPECT_EQ(lines[0].level, log::Level::Error);
    EXPECT_EQ(lines[0].target, "vumo_core::winfs");
}
