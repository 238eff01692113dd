#include "core/service/listing.h"

#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "core/model/item_state.h"
#include "core/tests/listing_fakes.h"
#include "platform/environment.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

using namespace vumo;
using namespace vumo::core;
using namespace vumo::core::test;
using vumo::test::TempDir;
using namespace std::chrono_literals;

namespace {

using FolderListed = ListingMessage::FolderListed;
using Failed = ListingMessage::Failed;

constexpr int32_t hresult(uint32_t code) { return static_cast<int32_t>(0x80070000u | code); }

// Puts the process-wide hidden-item settings back as a test found them.
struct HiddenSettingsGuard {
    bool protected_items = show_protected.load();
    bool dotfiles = hide_dotfiles.load();
    ~HiddenSettingsGuard() { apply_hidden_item_settings(protected_items, dotfiles); }
};

std::vector<std::string> names_of(EntryVector const& entries)
{
    std::vector<std::string> names;
    for (auto const& entry : entries)
        names.push_back(entry.name.to_string());
    return names;
}

bool is_sorted_under(SortSettings const& sort, EntryVector const& entries)
{
    auto copy = entries;
    sort_entries(sort, copy);
    return names_of(copy) == names_of(entries);
}

std::vector<MessageLog::Received> messages_of(MessageLog const& log, uint64_t request_id)
{
    auto all = log.received();
    std::erase_if(all, [&](auto const& r) { return r.message.request_id() != request_id; });
    return all;
}

// The request's one final message, which must be of type T.
template<class T> T final_message(MessageLog& log, uint64_t request_id)
{
    EXPECT_TRUE(log.wait_for_final(request_id)) << "request " << request_id;
    auto const messages = messages_of(log, request_id);
    EXPECT_FALSE(messages.empty());
    if (messages.empty())
        return T {};
    auto const* found = std::get_if<T>(&messages.back().message.value);
    EXPECT_TRUE(found) << "another message type: " << messages.back().message.value.index();
    return found ? *found : T {};
}

void write_bytes(std::string const& path, std::string_view bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    HANDLE h = CreateFileW(to_wide_nul(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
}

std::shared_ptr<FakeFileSystem> fake_with(std::string const& folder, std::vector<Entry> entries)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->folders[folder] = std::move(entries);
    return fs;
}

} // namespace

TEST(ListingService, ListsARealFolderSortedWithoutHiddenItems)
{
    HiddenSettingsGuard guard;
    apply_hidden_item_settings(false, true);
    TempDir dir;
    for (auto name : { "b.txt", "A.txt", "file10", "file9", "\xC3\xA9t\xC3\xA9.doc" })
        write_bytes(dir.join(name), name);
    ASSERT_TRUE(CreateDirectoryW(to_wide_nul(dir.join("Sub")).c_str(), nullptr));
    write_bytes(dir.join(".profile"), "");
    write_bytes(dir.join("hidden"), "", FILE_ATTRIBUTE_HIDDEN);
    write_bytes(dir.join("protected"), "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    struct Case {
        char const* name;
        bool show_hidden;
        bool show_protected_items;
        std::vector<std::string> shown;
        uint64_t hidden;
    } const cases[] = {
        { "hidden items hidden", false, false, { "A.txt", "b.txt", "\xC3\xA9t\xC3\xA9.doc", "file10", "file9", "Sub" },
            3 },
        { "hidden items shown, protected ones not", true, false,
            { ".profile", "A.txt", "b.txt", "\xC3\xA9t\xC3\xA9.doc", "file10", "file9", "hidden", "Sub" }, 1 },
        { "everything shown", true, true,
            { ".profile", "A.txt", "b.txt", "\xC3\xA9t\xC3\xA9.doc", "file10", "file9", "hidden", "protected", "Sub" },
            0 },
    };
    MessageLog log;
    auto loader = new_listing_loader(local_file_system(), log.callback());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        apply_hidden_item_settings(c.show_protected_items, true);
        SortSettings sort;
        auto const id = loader.start_listing(dir.path(), { sort, c.show_hidden, false, false });
        auto const listed = final_message<FolderListed>(log, id);
        ASSERT_TRUE(listed.entries);
        EXPECT_EQ(listed.path, dir.path());
        EXPECT_TRUE(listed.complete);
        EXPECT_FALSE(listed.from_cache);
        EXPECT_EQ(listed.hidden_count, c.hidden);
        auto shown = names_of(*listed.entries);
        EXPECT_TRUE(is_sorted_under(sort, *listed.entries));
        std::sort(shown.begin(), shown.end());
        auto expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_GE(listed.total_time, listed.enumerate_time);
        auto const messages = messages_of(log, id);
        ASSERT_EQ(messages.size(), 1u) << "a small folder arrives in one message";
        EXPECT_EQ(messages[0].thread, fmt::format("list-{}", id));
    }
}

TEST(ListingService, EmptyFoldersFilesAndMissingItems)
{
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(to_wide_nul(dir.join("empty")).c_str(), nullptr));
    write_bytes(dir.join("file.txt"), "x");
    MessageLog log;
    auto loader = new_listing_loader(local_file_system(), log.callback());

    auto const empty = final_message<FolderListed>(log, loader.start_listing(dir.join("empty"), {}));
    ASSERT_TRUE(empty.entries);
    EXPECT_TRUE(empty.entries->empty());
    EXPECT_TRUE(empty.complete);

    auto const file_id = loader.start_listing(dir.join("file.txt"), {});
    auto const file = final_message<ListingMessage::IsFile>(log, file_id);
    EXPECT_EQ(file.path, dir.join("file.txt"));
    EXPECT_EQ(file.request_id, file_id);

    for (auto const& missing : { dir.join("missing"), dir.join("missing\\deeper") }) {
        SCOPED_TRACE(missing);
        auto const failed = final_message<Failed>(log, loader.start_listing(missing, {}));
        EXPECT_EQ(failed.path, missing);
        EXPECT_EQ(failed.error.message, "This location can't be found");
        EXPECT_EQ(failed.error.kind, LocationErrorKind::Other);
    }
}

TEST(ListingService, FolderShortcutsAreReportedWhenAskedFor)
{
    TempDir dir;
    std::string const shortcut_ini = "[.ShellClassInfo]\r\nCLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}\r\n";
    std::string const plain_ini = "[.ShellClassInfo]\r\nIconResource=x.dll,3\r\n";
    for (auto [folder, ini] : { std::pair { "shortcut", shortcut_ini }, std::pair { "plain", plain_ini } }) {
        ASSERT_TRUE(CreateDirectoryW(to_wide_nul(dir.join(folder)).c_str(), nullptr));
        write_bytes(
            dir.join(std::string(folder) + "\\Desktop.INI"), ini, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        write_bytes(dir.join(std::string(folder) + "\\target.lnk"), "L");
    }
    ASSERT_TRUE(CreateDirectoryW(to_wide_nul(dir.join("ini only")).c_str(), nullptr));
    write_bytes(dir.join("ini only\\desktop.ini"), shortcut_ini);

    MessageLog log;
    auto loader = new_listing_loader(local_file_system(), log.callback());
    auto const id = loader.start_listing(dir.join("shortcut"), { {}, false, false, true });
    auto const shortcut = final_message<ListingMessage::FolderShortcut>(log, id);
    EXPECT_EQ(shortcut.path, dir.join("shortcut"));
    EXPECT_EQ(messages_of(log, id).size(), 1u) << "no listing of the folder itself";

    struct Case {
        char const* folder;
        bool detect;
        size_t shown;
    } const cases[] = {
        { "shortcut", false, 1 }, // target.lnk; desktop.ini is hidden
        { "plain", true, 1 },
        { "ini only", true, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        auto const listed = final_message<FolderListed>(
            log, loader.start_listing(dir.join(c.folder), { {}, false, false, c.detect }));
        ASSERT_TRUE(listed.entries);
        EXPECT_EQ(listed.entries->size(), c.shown);
    }
}

TEST(ListingService, OnlyTheNewestRequestDelivers)
{
    auto fs = fake_with("C:\\slow", { file_entry("late") });
    fs->folders["C:\\fast"] = { file_entry("quick") };
    auto gate = std::make_shared<Gate>();
    fs->gates["C:\\slow"] = gate;
    MessageLog log;
    auto loader = new_listing_loader(fs, log.callback());

    auto const first = loader.start_listing("C:\\slow", {});
    gate->wait_for_waiters(1);
    auto const second = loader.start_listing("C:\\fast", {});
    EXPECT_GT(second, first);
    auto const fast = final_message<FolderListed>(log, second);
    EXPECT_EQ(names_of(*fast.entries), std::vector<std::string> { "quick" });
    gate->open();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(messages_of(log, first).empty());

    // A request that goes stale while it reads stops within 512 entries, without a message.
    std::vector<Entry> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(file_entry(fmt::format("item{:05}", i)));
    auto big = fake_with("C:\\big", std::move(many));
    big->folders["C:\\next"] = {};
    std::atomic<size_t> furthest = 0;
    MessageLog big_log;
    auto big_loader = std::make_shared<ListingLoader>(big, big_log.callback());
    std::atomic<uint64_t> next_id = 0;
    big->on_entry = [&](size_t index) {
        furthest = std::max<size_t>(furthest, index);
        if (index == 1000)
            next_id = big_loader->start_listing("C:\\next", {});
    };
    auto const stale = big_loader->start_listing("C:\\big", {});
    ASSERT_TRUE(big_log.wait_until([&](auto const&) { return next_id.load() != 0; }, 10s) || next_id != 0);
    ASSERT_TRUE(big_log.wait_for_final(next_id));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(messages_of(big_log, stale).empty());
    EXPECT_LE(furthest.load(), 1000u + 512u);
}

TEST(ListingService, LargeFoldersArriveInGrowingSortedPartials)
{
    std::vector<Entry> entries;
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i)
        entries.push_back(file_entry(fmt::format("n{}", random())));
    auto fs = fake_with("C:\\huge", entries);
    // About a second of reading.
    fs->on_entry = [](size_t index) {
        if (index % 1000 == 999)
            std::this_thread::sleep_for(10ms);
    };
    MessageLog log;
    auto loader = new_listing_loader(fs, log.callback());
    SortSettings sort;
    sort.ascending = false;
    auto const id = loader.start_listing("C:\\huge", { sort, false, false, false });
    ASSERT_TRUE(log.wait_for_final(id, 60s));
    auto const messages = messages_of(log, id);
    ASSERT_GE(messages.size(), 3u) << "partials before the complete listing";
    size_t previous = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        auto const& listed = std::get<FolderListed>(messages[i].message.value);
        bool const last = i + 1 == messages.size();
        EXPECT_EQ(listed.complete, last);
        EXPECT_FALSE(listed.from_cache);
        EXPECT_GT(listed.entries->size(), previous);
        previous = listed.entries->size();
        EXPECT_TRUE(is_sorted_under(sort, *listed.entries));
    }
    EXPECT_EQ(previous, entries.size());
}

TEST(ListingService, NetworkFoldersShowTheirCachedListingFirst)
{
    HiddenSettingsGuard guard;
    apply_hidden_item_settings(false, false);
    auto fs = fake_with("N:\\docs", { file_entry("b"), file_entry("a"), file_entry(".rc") });
    fs->folders["C:\\local"] = { file_entry("x") };
    auto network = std::make_shared<FakeNetwork>();
    network->drives["N:"] = "\\\\srv\\share";
    network->servers["srv"] = ServerStatus::Up;
    MessageLog log;
    auto loader = new_listing_loader(fs, log.callback());
    loader.set_network(network);

    auto const first = loader.start_listing("N:\\docs", {});
    ASSERT_TRUE(log.wait_for_final(first));
    ASSERT_EQ(messages_of(log, first).size(), 1u) << "nothing cached yet";

    auto const second = loader.start_listing("N:\\docs", {});
    ASSERT_TRUE(log.wait_for_final(second));
    auto messages = messages_of(log, second);
    ASSERT_EQ(messages.size(), 2u);
    auto const& cached = std::get<FolderListed>(messages[0].message.value);
    EXPECT_TRUE(cached.from_cache);
    EXPECT_FALSE(cached.complete);
    EXPECT_EQ(names_of(*cached.entries), (std::vector<std::string> { ".rc", "a", "b" }));
    EXPECT_TRUE(std::get<FolderListed>(messages[1].message.value).complete);

    // Another order: the cached entries come sorted the new way.
    SortSettings descending;
    descending.ascending = false;
    auto const third = loader.start_listing("N:\\docs", { descending, false, false, false });
    ASSERT_TRUE(log.wait_for_final(third));
    EXPECT_EQ(names_of(*std::get<FolderListed>(messages_of(log, third)[0].message.value).entries),
        (std::vector<std::string> { "b", "a", ".rc" }));

    // The cache is not used under other hidden-item rules.
    struct Case {
        char const* name;
        std::function<void()> change;
        bool show_hidden;
    } const cases[] = {
        { "dot files hidden since", [] { apply_hidden_item_settings(false, true); }, false },
        { "hidden items shown", [] {}, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        auto const id = loader.start_listing("N:\\docs", { descending, c.show_hidden, false, false });
        ASSERT_TRUE(log.wait_for_final(id));
        messages = messages_of(log, id);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_FALSE(std::get<FolderListed>(messages[0].message.value).from_cache);
    }

    // Local folders are never cached.
    for (int i = 0; i < 2; ++i) {
        auto const id = loader.start_listing("C:\\local", {});
        ASSERT_TRUE(log.wait_for_final(id));
        EXPECT_EQ(messages_of(log, id).size(), 1u);
    }
}

TEST(ListingService, ADownServerIsReportedWithoutWaitingForTheFolder)
{
    auto fs = fake_with("\\\\srv\\share\\dir", { file_entry("f") });
    auto gate = std::make_shared<Gate>();
    fs->gates["\\\\srv\\share\\dir"] = gate;
    auto network = std::make_shared<FakeNetwork>();
    network->servers["srv"] = ServerStatus::Down;
    MessageLog log;
    auto loader = new_listing_loader(fs, log.callback());
    loader.set_network(network);

    auto const id = loader.start_listing("\\\\srv\\share\\dir", {});
    ASSERT_TRUE(log.wait_for_final(id));
    auto const messages = messages_of(log, id);
    ASSERT_EQ(messages.size(), 1u);
    auto const& failed = std::get<Failed>(messages[0].message.value);
    EXPECT_EQ(failed.error.kind, LocationErrorKind::Offline);
    EXPECT_EQ(failed.error.message, "Can't reach srv (it may be off, or the network or VPN is down)");
    EXPECT_EQ(messages[0].thread, fmt::format("probe-{}", id));

    // When the folder opens after all, the listing thread ends without a word.
    gate->open();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(messages_of(log, id).size(), 1u);

    // An up server changes nothing.
    network->servers["srv"] = ServerStatus::Up;
    auto const again = loader.start_listing("\\\\srv\\share\\dir", {});
    auto const listed = final_message<FolderListed>(log, again);
    EXPECT_EQ(names_of(*listed.entries), std::vector<std::string> { "f" });
}

TEST(ListingService, NetworkComputersListTheirShares)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->folders["\\\\wsl$"] = { folder_entry("Ubuntu") };
    auto network = std::make_shared<FakeNetwork>();
    network->shares["srv"] = {
        { "docs", 0 },
        { "docs$", 0 },
        { "ADMIN$", 0x80000000 },
        { "C$", 0x80000000 },
        { "IPC$", 0x80000003 },
        { "printer", 1 },
        { "", 0 },
    };
    MessageLog log;
    auto loader = new_listing_loader(fs, log.callback());
    loader.set_network(network);

    struct Case {
        char const* path;
        bool show_hidden;
        std::vector<std::string> shown;
        uint64_t hidden;
    } const cases[] = {
        { "\\\\srv", false, { "docs" }, 1 },
        { "\\\\srv\\", true, { "docs", "docs$" }, 0 },
        { "\\\\wsl$", false, { "Ubuntu" }, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const listed
            = final_message<FolderListed>(log, loader.start_listing(c.path, { {}, c.show_hidden, true, false }));
        ASSERT_TRUE(listed.entries);
        EXPECT_EQ(names_of(*listed.entries), c.shown);
        EXPECT_EQ(listed.hidden_count, c.hidden);
        for (auto const& entry : *listed.entries)
            EXPECT_TRUE(entry.kind.is_folder());
    }

    auto const failed = final_message<Failed>(log, loader.start_listing("\\\\nosuch", {}));
    EXPECT_EQ(failed.error.kind, LocationErrorKind::Offline);
    EXPECT_EQ(failed.error.message, "Can't find the network path; check the server name and that the server is on");

    network->drives["M:"] = "\\\\srv\\gone";
    network->restore_failure = hresult(1222);
    auto const not_restored = final_message<Failed>(log, loader.start_listing("M:\\", {}));
    EXPECT_EQ(not_restored.error.kind, LocationErrorKind::Offline);
}

TEST(ListingService, AnInternalFaultIsReported)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->throw_on_read = true;
    MessageLog log;
    auto loader = new_listing_loader(fs, log.callback());
    auto const failed = final_message<Failed>(log, loader.start_listing("C:\\any", {}));
    EXPECT_EQ(failed.error.message, "Internal error (logged); please report it");
    EXPECT_EQ(failed.error.kind, LocationErrorKind::Other);
}

// The folder of 100,000 files that the test set-up makes beside the test program's folder.
std::optional<std::string> hundred_thousand_files()
{
    auto program = executable_path();
    for (int up = 0; up < 2; ++up)
        program = std::string(parent_folder(program));
    auto folder = program + "\\test-folders\\files-100k";
    if (GetFileAttributesW(to_wide_nul(folder).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return folder;
}

TEST(ListingService, AHundredThousandRealFiles)
{
    auto const folder = hundred_thousand_files();
    if (!folder)
        GTEST_SKIP() << "the folder of 100,000 files was not made (ctest makes it)";
    MessageLog log;
    auto loader = new_listing_loader(local_file_system(), log.callback());
    SortSettings sort;
    auto const id = loader.start_listing(*folder, { sort, false, false, false });
    // This checks what arrives, not how fast: a loaded machine may take longer than the usual wait.
    ASSERT_TRUE(log.wait_for_final(id, std::chrono::minutes(2)));
    auto const listed = final_message<FolderListed>(log, id);
    ASSERT_TRUE(listed.entries);
    ASSERT_EQ(listed.entries->size(), 100'000u);
    EXPECT_TRUE(is_sorted_under(sort, *listed.entries));
    EXPECT_EQ(listed.entries->front().name, "file-0.txt");
    EXPECT_EQ(listed.entries->back().name, "file-99999.txt");
    // Partial listings, if the reading took long enough for any, only grow.
    size_t previous = 0;
    for (auto const& received : messages_of(log, id)) {
        auto const& partial = std::get<FolderListed>(received.message.value);
        EXPECT_GT(partial.entries->size(), previous);
        previous = partial.entries->size();
    }
}

TEST(ListingPaths, ServersOfNetworkPaths)
{
    struct Case {
        char const* path;
        std::optional<std::string_view> computer;
        std::optional<std::string_view> probed;
    } const cases[] = {
        { "\\\\server", "server", "server" },
        { "\\\\server\\", "server", "server" },
        { "\\\\server\\\\", std::nullopt, std::nullopt },
        { "\\\\Server\\share\\dir", std::nullopt, "Server" },
        { "//server/share", std::nullopt, "server" },
        { "\\\\?\\UNC\\server\\share\\x", std::nullopt, "server" },
        { "\\\\?\\C:\\x", std::nullopt, std::nullopt },
        { "\\\\?", std::nullopt, std::nullopt },
        { "\\\\.", std::nullopt, std::nullopt },
        { "\\\\WSL$", std::nullopt, std::nullopt },
        { "\\\\wsl.localhost\\Ubuntu", std::nullopt, std::nullopt },
        { "\\\\LOCALHOST\\c$", std::nullopt, std::nullopt },
        { "\\\\127.0.0.1\\share", std::nullopt, std::nullopt },
        { "\\\\::1\\share", std::nullopt, std::nullopt },
        { "\\\\localhost", "localhost", std::nullopt },
        { "\\\\host@SSL@443\\DavWWWRoot", std::nullopt, std::nullopt },
        { "\\\\user@host", std::nullopt, std::nullopt },
        { "C:\\folder", std::nullopt, std::nullopt },
        { "\\\\", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(network_computer_name(c.path), c.computer);
        EXPECT_EQ(server_to_probe(c.path), c.probed);
    }
}

TEST(ListingPaths, RemoteAddressesOfPaths)
{
    auto const sftp = remote_address_of_path("sftp://bob@Host:2222/home/a%20b");
    ASSERT_TRUE(sftp);
    EXPECT_EQ(sftp->host, "host");
    EXPECT_EQ(sftp->port, 2222);
    EXPECT_EQ(sftp->path, "/home/a%20b") << "escapes are not decoded";
    EXPECT_FALSE(remote_address_of_path("C:\\Users"));
    EXPECT_FALSE(remote_address_of_path("sftp://host/\xFF"));
}

TEST(ListingCache, KeepsTheNewest32)
{
    ListingCache cache;
    for (int i = 0; i < 40; ++i)
        cache.store(fmt::format("k{}", i), {});
    EXPECT_EQ(cache.order.front(), "k8");
    cache.store("k0", {}); // pushed out already: stored anew, pushing out the oldest
    cache.store("k20", {}); // refreshed: moves to the newest place, nothing leaves
    EXPECT_EQ(cache.listings.size(), 32u);
    EXPECT_EQ(cache.order.size(), 32u);
    EXPECT_FALSE(cache.listings.contains("k8"));
    EXPECT_TRUE(cache.listings.contains("k0"));
    EXPECT_TRUE(cache.listings.contains("k9"));
    EXPECT_EQ(cache.order.front(), "k9");
    EXPECT_EQ(cache.order.back(), "k20");
}

TEST(ArchiveSummary, CountsEveryMemberAndKeepsTheFirstRows)
{
    ArchiveSummary summary;
    add_archive_member(summary, { "dir", 0, true });
    add_archive_member(summary, { "big", UINT64_MAX - 5, false });
    add_archive_member(summary, { "more", 10, false });
    for (int i = 0; i < 400; ++i)
        add_archive_member(summary, { fmt::format("f{}", i), 1, false });
    EXPECT_EQ(summary.folders, 1u);
    EXPECT_EQ(summary.files, 402u);
    EXPECT_EQ(summary.total_size, UINT64_MAX) << "saturates";
    EXPECT_EQ(summary.rows.size(), 300u);
    EXPECT_EQ(summary.rows[2].name, "more");
}
