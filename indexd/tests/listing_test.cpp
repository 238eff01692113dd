#include "indexd/listing.h"

#include "platform/environment.h"
#include "platform/testing/log_capture.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace vumo::indexd {
namespace {

// A parsed table made by hand: the root (record 5) and the file system's own records below 24.
class Table {
public:
    Table()
    {
        listing.records.resize(first_user_record);
        listing.records[mft_root_record] = { 0, 0, 0x16, 0, record_flag::in_use | record_flag::directory };
        listing.records[0] = { 0, 0, 0x6, 0, record_flag::in_use };
        name(0, mft_root_record, "$MFT");
        name(mft_root_record, mft_root_record, ".");
    }
    uint32_t add(uint32_t parent, std::string_view text, bool folder, uint64_t size = 0, uint32_t attributes = 0,
        uint32_t tag = 0)
    {
        auto const record = static_cast<uint32_t>(listing.records.size());
        uint8_t const flags = record_flag::in_use | (folder ? record_flag::directory : 0);
        listing.records.push_back({ size, 1000 + record, attributes | (folder ? 0x10u : 0u), tag, flags });
        name(record, parent, text);
        return record;
    }
    void name(uint32_t record, uint32_t parent, std::string_view text)
    {
        listing.names.push_back(
            { parent, record, static_cast<uint32_t>(listing.name_bytes.size()), static_cast<uint16_t>(text.size()) });
        listing.name_bytes += text;
    }

    MftListing listing;
};

// The replies a listing writes, decoded; a write can be made to fail or to run a hook.
class ReplyCapture final : public ByteStream {
public:
    Result<size_t> read_some(std::span<char>) override { return size_t(0); }
    Result<size_t> write_some(std::string_view bytes) override
    {
        if (fail_writes)
            return Error::from_win32(ERROR_NO_DATA, "WriteFile");
        m_bytes += bytes;
        if (on_write)
            on_write();
        return bytes.size();
    }
    std::vector<IndexdReply> replies() const
    {
        std::vector<IndexdReply> out;
        for (size_t at = 0; at + 4 <= m_bytes.size();) {
            uint32_t length = 0;
            std::memcpy(&length, m_bytes.data() + at, 4);
            auto reply = decode_reply(std::string_view(m_bytes).substr(at + 4, length));
            EXPECT_TRUE(reply);
            if (reply)
                out.push_back(std::move(*reply));
            at += 4 + length;
        }
        return out;
    }
    std::vector<Listed> records() const
    {
        std::vector<Listed> out;
        for (auto const& reply : replies()) {
            if (auto const* listing = std::get_if<reply::Listing>(&reply))
                out.insert(out.end(), listing->records.begin(), listing->records.end());
        }
        return out;
    }

    bool fail_writes = false;
    std::function<void()> on_write;

private:
    std::string m_bytes;
};

MftOpener opener_of(MftListing const& listing)
{
    return [listing](std::string_view, bool, StopProbe const&) -> Result<MftListing, MftError> { return listing; };
}

StopProbe const never_stop = [] { return false; };

std::vector<IndexdReply> list(IndexdServer& server, MftListing const& listing, ClientScope const& scope = {})
{
    ReplyCapture capture;
    EXPECT_TRUE(list_volume_for_client(server, capture, "C:\\", false, scope, never_stop, opener_of(listing)));
    return capture.replies();
}

// Each record's full path, from the parent positions of the records sent before it.
std::vector<std::string> paths_of(std::vector<Listed> const& records, std::string const& root = "C:")
{
    std::vector<std::string> paths;
    for (auto const& record : records) {
        std::string const parent = record.parent == listed_in_root ? root : paths.at(record.parent);
        paths.push_back(parent + "\\" + record.name);
    }
    return paths;
}

TEST(VolumeListing, FolderByFolderFromTheRoot)
{
    IndexdServer server({});
    Table table;
    uint32_t const docs = table.add(mft_root_record, "Docs", true);
    uint32_t const file = table.add(mft_root_record, "a.txt", false, 10);
    table.add(docs, "b.txt", false, 20);
    uint32_t const inner = table.add(docs, "Inner", true);
    table.name(file, docs, "a link.txt");
    table.add(inner, "c.txt", false, 30);
    uint32_t const gone = table.add(mft_root_record, "deleted.txt", false);
    table.listing.records[gone].flags = 0;
    table.name(inner, inner, "self");

    auto const replies = list(server, table.listing);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], IndexdReply { reply::ListDone {} });
    auto const records = std::get<reply::Listing>(replies[0]).records;
    EXPECT_EQ(paths_of(records),
        (std::vector<std::string> { "C:\\Docs", "C:\\a.txt", "C:\\Docs\\b.txt", "C:\\Docs\\Inner",
            "C:\\Docs\\a link.txt", "C:\\Docs\\Inner\\c.txt" }));
    EXPECT_EQ(records[1], (Listed { listed_in_root, "a.txt", 0, 10, 1000 + file, false }));
    EXPECT_EQ(records[3].attributes, 0x10u);
    EXPECT_EQ(records[3].size, 0u);
    EXPECT_EQ(records[4].size, 10u);
}

TEST(VolumeListing, WhichFoldersAreEntered)
{
    IndexdServer server({});
    Table table;
    struct {
        char const* name;
        bool folder;
        uint32_t attributes;
        uint32_t tag;
        bool link;
        bool entered;
    } const cases[] = {
        { "Junction", true, 0x400, 0xA0000003, true, false },
        { "Symlink folder", true, 0x400, 0xA000000C, true, false },
        { "Deduplicated", true, 0x400, 0x80000013, false, true },
        { "Reparse without tag, with children", true, 0x400, 0, false, true },
        { "Reparse without tag, empty", true, 0x400, 0, true, false },
        { "$Recycle.Bin", true, 0x16, 0, false, false },
        { "System Volume Information", true, 0x6, 0, false, false },
        { "Hidden and system", true, 0x6, 0, false, false },
        { "Hidden only", true, 0x2, 0, false, true },
        { "File link", false, 0x400, 0, true, false },
    };
    for (auto const& c : cases) {
        uint32_t const record = table.add(mft_root_record, c.name, c.folder, 0, c.attributes, c.tag);
        if (c.folder && std::string_view(c.name) != "Reparse without tag, empty")
            table.add(record, "inside", false);
    }
    ReplyCapture capture;
    ASSERT_TRUE(list_volume_for_client(server, capture, "C:\\", false, {}, never_stop, opener_of(table.listing)));
    auto const sent = capture.records();
    auto const paths = paths_of(sent);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(sent[i].link, cases[i].link);
        bool const entered
            = std::find(paths.begin(), paths.end(), std::string("C:\\") + cases[i].name + "\\inside") != paths.end();
        EXPECT_EQ(entered, cases[i].entered);
    }
}

TEST(VolumeListing, OtherUsersProfilesAreListedButNotEntered)
{
    IndexdServer server({});
    Table table;
    uint32_t const users = table.add(mft_root_record, "Users", true);
    for (char const* user : { "alice", "bob", "Public" }) {
        uint32_t const profile = table.add(users, user, true);
        uint32_t const documents = table.add(profile, "Documents", true);
        table.add(documents, "notes.txt", false);
    }
    ClientScope const scope { "C:\\Users", "C:\\Users\\bob" };
    ReplyCapture capture;
    ASSERT_TRUE(list_volume_for_client(server, capture, "C:\\", false, scope, never_stop, opener_of(table.listing)));
    auto const paths = paths_of(capture.records());
    EXPECT_EQ(paths,
        (std::vector<std::string> { "C:\\Users", "C:\\Users\\alice", "C:\\Users\\bob", "C:\\Users\\Public",
            "C:\\Users\\bob\\Documents", "C:\\Users\\Public\\Documents", "C:\\Users\\bob\\Documents\\notes.txt",
            "C:\\Users\\Public\\Documents\\notes.txt" }));
}

TEST(VolumeListing, BatchesCloseByCountOrBytes)
{
    IndexdServer server({});
    struct {
        size_t items;
        size_t name_length;
        std::vector<size_t> batches;
    } const cases[] = {
        { 120000, 8, { 50000, 50000, 20000 } },
        { 40000, 200, { 36158, 3842 } },
        { 0, 8, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.items);
        Table table;
        std::string name(c.name_length, 'n');
        for (size_t i = 0; i < c.items; ++i) {
            std::snprintf(name.data(), name.size(), "%07zu", i);
            name[7] = 'n';
            table.add(mft_root_record, name, false);
        }
        auto const replies = list(server, table.listing);
        ASSERT_EQ(replies.size(), c.batches.size() + 1);
        for (size_t i = 0; i < c.batches.size(); ++i)
            EXPECT_EQ(std::get<reply::Listing>(replies[i]).records.size(), c.batches[i]);
        EXPECT_EQ(replies.back(), IndexdReply { reply::ListDone {} });
    }
}

TEST(VolumeListing, FailuresStopsAndLostClients)
{
    IndexdServer server({});
    Table table;
    for (int i = 0; i < 60000; ++i)
        table.add(mft_root_record, "item " + std::to_string(i), false);

    {
        test::LogCapture log("info");
        ReplyCapture capture;
        MftOpener const unreadable = [](std::string_view, bool, StopProbe const&) -> Result<MftListing, MftError> {
            return std::unexpected(MftError { MftError::Kind::Unreadable, {} });
        };
        ASSERT_TRUE(list_volume_for_client(server, capture, "D:\\", true, {}, never_stop, unreadable));
        EXPECT_EQ(capture.replies(), std::vector<IndexdReply> { reply::ListFailed { "cannot read the MFT" } });
        auto const lines = log.records();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "D:\\: cannot list the MFT: cannot read the MFT");
        EXPECT_EQ(lines[0].target, "vumo_indexd::server");
    }
    {
        // The client went away: the first send fails and nothing more is tried.
        ReplyCapture capture;
        capture.fail_writes = true;
        auto const result
            = list_volume_for_client(server, capture, "C:\\", false, {}, never_stop, opener_of(table.listing));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().win32_code(), uint32_t(ERROR_NO_DATA));
    }
    {
        // The service stops while the first batch goes out: the listing ends with success and
        // without ListDone, so the client cannot take the volume for complete.
        ReplyCapture capture;
        capture.on_write = [&] { server.request_stop(); };
        ASSERT_TRUE(list_volume_for_client(server, capture, "C:\\", false, {}, never_stop, opener_of(table.listing)));
        auto const replies = capture.replies();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(std::get<reply::Listing>(replies[0]).records.size(), 50000u);
    }
}

TEST(VolumeListing, OneListingAtATime)
{
    IndexdServer server({});
    Table table;
    table.add(mft_root_record, "a", false);
    std::mutex lock;
    std::condition_variable changed;
    bool first_reading = false, release_first = false, second_opened = false;
    MftOpener const first_open = [&](std::string_view, bool, StopProbe const&) -> Result<MftListing, MftError> {
        std::unique_lock held(lock);
        first_reading = true;
        changed.notify_all();
        changed.wait(held, [&] { return release_first; });
        return table.listing;
    };
    MftOpener const second_open = [&](std::string_view, bool, StopProbe const&) -> Result<MftListing, MftError> {
        std::lock_guard held(lock);
        second_opened = true;
        return table.listing;
    };
    ReplyCapture first_capture, second_capture;
    std::thread first(
        [&] { (void)list_volume_for_client(server, first_capture, "C:\\", false, {}, never_stop, first_open); });
    {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return first_reading; });
    }
    std::thread second(
        [&] { (void)list_volume_for_client(server, second_capture, "C:\\", false, {}, never_stop, second_open); });
    // However long the second waits, it does not read while the first listing runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard held(lock);
        EXPECT_FALSE(second_opened);
        release_first = true;
    }
    changed.notify_all();
    first.join();
    second.join();
    EXPECT_TRUE(second_opened);
    EXPECT_EQ(second_capture.replies().back(), IndexdReply { reply::ListDone {} });
}

// The image ntfs-3g made, listed as a client sees it: everything but what lies inside the recycle
// bin and the hidden system folder, the junction as a link.
TEST(VolumeListing, AnNtfs3gImage)
{
    std::string folder = executable_path();
    for (int up = 0; up < 2; ++up)
        folder = folder.substr(0, folder.rfind('\\'));
    folder += "\\test-images\\ntfs";
    std::ifstream manifest_file(std::filesystem::path(to_wide_nul(folder + "\\mixed.manifest").c_str()));
    if (!manifest_file)
        GTEST_SKIP() << "no NTFS images (ntfs-3g missing where the tests were set up)";
    std::multiset<std::string> expected;
    for (std::string line; std::getline(manifest_file, line);) {
        if (!line.starts_with("$RECYCLE.BIN\\") && !line.starts_with("Hidden System\\"))
            expected.insert("E:\\" + line);
    }

    IndexdServer server({});
    std::string const image = folder + "\\mixed.img";
    MftOpener const open_image
        = [&](std::string_view, bool, StopProbe const& stop) { return open_mft_image(image, stop); };
    ReplyCapture capture;
    ASSERT_TRUE(list_volume_for_client(server, capture, "E:\\", true, {}, never_stop, open_image));
    auto const records = capture.records();
    auto const paths = paths_of(records, "E:");
    std::multiset<std::string> listed;
    for (size_t i = 0; i < records.size(); ++i) {
        bool const folder_record = records[i].attributes & 0x10;
        char const kind = !folder_record ? 'f' : records[i].link ? 'l' : 'd';
        listed.insert(paths[i] + "\t" + kind + "\t" + std::to_string(records[i].size));
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(capture.replies().back(), IndexdReply { reply::ListDone {} });
}

} // namespace
} // namespace vumo::indexd
