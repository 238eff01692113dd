#pragma once

// The listing service: each pane lists its folder off the UI thread through its ListingLoader.
// Every request runs on a thread of its own ("list-" and the request number) that reads the
// folder through the FileSystem, leaves out hidden items by the user's settings, sends growing
// partial results at most every 200 ms for large folders, sorts, and hands the pane a shared
// vector of entries. Only a pane's newest request counts: starting one makes the older ones
// stale, and a stale thread stops at its next check without a word.
//
// Network folders that were listed before are shown at once from a small per-pane cache while a
// probe thread checks the server; a network computer (\\server) lists as its shares; a folder
// shortcut and a path that names a file are reported as such.
//
// Threads: the loader is used on the pane's thread; the callback is called on the service's
// threads (listing, probe, watch registration, watch hub), possibly at the same time.

#include "core/fs/file_system.h"
#include "core/fs/location_error.h"
#include "core/location/remote_address.h"
#include "core/model/entry.h"
#include "core/model/model.h"
#include "core/model/sort.h"
#include "platform/channel.h"
#include "platform/locked.h"
#include "platform/network_access.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vumo::core {

struct ListingMessage {
    using Duration = std::chrono::steady_clock::duration;

    struct FolderListed {
        SortSettings sort;
        std::string path;
        // Sorted under `sort`, hidden items left out.
        std::shared_ptr<EntryVector> entries;
        uint64_t hidden_count = 0;
        uint64_t request_id = 0;
        // All entries: false for partial and cached listings, which may not count as loaded.
        bool complete = false;
        bool from_cache = false;
        Duration enumerate_time {};
        Duration sort_time {};
        Duration total_time {};
    };
    struct Failed {
        std::string path;
        LocationError error;
        uint64_t request_id = 0;
    };
    // The path names a file (or a link to a file), not a folder.
    struct IsFile {
        std::string path;
        uint64_t request_id = 0;
    };
    // The folder stands for another one; the pane follows its target.
    struct FolderShortcut {
        std::string path;
        uint64_t request_id = 0;
    };
    // A batch of changes of the listed folder (from its watch or its rechecks).
    struct Changes {
        ChangeBatch batch;
        uint64_t request_id = 0;
    };
    // The folder is to be listed again from scratch.
    struct Relist {
        uint64_t request_id = 0;
    };

    std::variant<FolderListed, Failed, IsFile, FolderShortcut, Changes, Relist> value;

    uint64_t request_id() const;
};

using ListingCallback = std::function<void(ListingMessage)>;

struct ListingOptions {
    SortSettings sort;
    bool show_hidden = false;
    // Register the folder with the watch hub (and recheck network folders).
    bool watch = false;
    // Look at a folder holding desktop.ini and target.lnk for being a folder shortcut.
    bool detect_folder_shortcut = false;
};

struct CachedListing {
    SortSettings sort;
    std::shared_ptr<EntryVector> entries;
    uint64_t hidden_count = 0;
    uint32_t epoch = 0; // hidden_rules_epoch when stored
    bool show_hidden = false;
};

// Recent network-folder listings of one pane, by location_lookup_key; at most 32.
struct ListingCache {
    static constexpr size_t capacity = 32;
    std::deque<std::string> order; // oldest first
    std::unordered_map<std::string, CachedListing> listings;

    void store(std::string key, CachedListing listing);
};

// A recheck asks the network folder's recheck thread to list the folder once more.
struct RecheckSignal { };

// What a request and the threads it starts share: the loader's shared parts plus the request's
// own number and delivery state.
struct ListingContext {
    SharedFileSystem fs;
    std::shared_ptr<std::atomic<uint64_t>> current_request;
    std::shared_ptr<ListingCallback const> callback;
    std::shared_ptr<Locked<ListingCache>> cache;
    std::shared_ptr<Locked<std::optional<Sender<RecheckSignal>>>> recheck_slot;
    std::shared_ptr<Locked<std::optional<uint64_t>>> watch_id_slot;
    // 0 nothing delivered yet; 1 the listing thread opened the folder and will deliver the
    // listing; 2 another final answer (an error, or that the path is a file) went out.
    std::shared_ptr<std::atomic<uint8_t>> delivered;
    uint64_t request_id = 0;
    std::shared_ptr<NetworkAccess const> network;

    bool is_current() const;
    // Hands the message to the callback while the request is current; drops it otherwise.
    void deliver(ListingMessage message) const;
    // Moves the delivery state from `from` to `to`; false when another thread moved it first.
    bool claim_delivery(uint8_t from, uint8_t to) const;
};

// One pane's handle on the listing service.
class ListingLoader {
public:
    ListingLoader(SharedFileSystem fs, ListingCallback callback);
    ListingLoader(ListingLoader&&) noexcept = default;
    ListingLoader& operator=(ListingLoader&&) = delete;
    ListingLoader(ListingLoader const&) = delete;
    ListingLoader& operator=(ListingLoader const&) = delete;
    // Lets go of the loader the way cancel_listing does.
    ~ListingLoader();

    // Set by the pane right after it made the loader; absent, network folders list like others.
    void set_network(std::shared_ptr<NetworkAccess const> network) { m_network = std::move(network); }

    // Starts a request on its own thread and returns its number at once.
    uint64_t start_listing(std::string path, ListingOptions options);
    // Makes every running request stale and ends its recheck and watch.
    void cancel_listing();
    // Ends the recheck thread and the watch of the previous request.
    void cancel_previous();

    uint64_t current_request() const { return m_current_request->load(); }

private:
    ListingContext make_context(uint64_t request_id) const;

    SharedFileSystem m_fs;
    std::shared_ptr<std::atomic<uint64_t>> m_current_request;
    std::shared_ptr<ListingCallback const> m_callback;
    std::shared_ptr<Locked<ListingCache>> m_cache;
    std::shared_ptr<Locked<std::optional<Sender<RecheckSignal>>>> m_recheck_slot;
    std::shared_ptr<Locked<std::optional<uint64_t>>> m_watch_id_slot;
    std::shared_ptr<NetworkAccess const> m_network;
};

ListingLoader new_listing_loader(SharedFileSystem fs, ListingCallback callback);

// The server of a path that names a network computer and nothing more (\\server, with or
// without one trailing backslash), as written; none for \\? and \\., for the Linux subsystem's
// names and for names with an at sign (WebDAV-style).
std::optional<std::string_view> network_computer_name(std::string_view path);

// The server, as written, of a \\server path or a path with a UNC or verbatim-UNC prefix; none
// for the local machine's names, the Linux subsystem's and names with an at sign: those are
// never probed.
std::optional<std::string_view> server_to_probe(std::string_view path);

// The plain disk shares as folders, in order; hidden shares (name ending in "$") carry the
// hidden attribute.
std::vector<Entry> entries_from_shares(std::span<NetworkShare const> shares);

// The path read as a remote address, without decoding percent escapes; none when the bytes are
// not UTF-8 or name no remote place.
std::optional<RemoteAddress> remote_address_of_path(std::string_view path);

// What an archive preview keeps of an archive's members: a first few rows and the totals.
struct ArchiveSummary {
    static constexpr size_t max_rows = 300;
    struct Row {
        std::string name;
        uint64_t size = 0;
        bool is_folder = false;
    };
    std::vector<Row> rows;
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t total_size = 0; // of the files, saturating
};
void add_archive_member(ArchiveSummary& summary, ArchiveSummary::Row member);

} // namespace vumo::core
