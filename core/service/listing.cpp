#include "core/service/listing.h"

#include "core/catalogue/catalogue.h"
#include "core/fs/folder_items.h"
#include "core/fs/local_paths.h"
#include "core/model/collate.h"
#include "core/model/item_state.h"
#include "core/service/recheck.h"
#include "core/service/request_threads.h"
#include "core/watch/watch_hub.h"
#include "core/watch/watch_paths.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace vumo::core {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char const* log_target = "vumo_core::service";
constexpr auto partial_interval = std::chrono::milliseconds(200);
// A stale request notices within this many reader steps.
constexpr size_t current_check_interval = 512;
constexpr size_t max_cached_entries = 50'000;
constexpr uint64_t max_shortcut_ini_size = 64 * 1024;

constexpr uint8_t nothing_delivered = 0;
constexpr uint8_t listing_claimed = 1;
constexpr uint8_t answer_delivered = 2;

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool is_never_probed(std::string_view server)
{
    for (std::string_view local : { ".", "?", "::1", "localhost", "127.0.0.1", "wsl$", "wsl.localhost" }) {
        if (equals_ascii_case_blind(server, local))
            return true;
    }
    return server.find('@') != std::string_view::npos;
}

// The server of "\\server" or "\\server\" as written; none for anything longer.
std::optional<std::string_view> bare_server(std::string_view path)
{
    if (!path.starts_with("\\\\"))
        return std::nullopt;
    auto server = path.substr(2);
    if (server.ends_with('\\'))
        server.remove_suffix(1);
    if (server.empty() || server.find_first_of("\\/") != std::string_view::npos)
        return std::nullopt;
    return server;
}

IoError io_error_of(Error const& error)
{
    if (error.kind() == ErrorKind::Os)
        return IoError::from_os_code(error.code());
    return IoError::from_kind(IoErrorKind::Other, error.to_string());
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct SortedCopy {
    std::shared_ptr<EntryVector> entries;
    Clock::duration sort_time;
};

SortedCopy sorted_copy(SortSettings const& sort, EntryVector const& entries)
{
    auto const start = Clock::now();
    auto copy = std::make_shared<EntryVector>(entries);
    sort_entries(sort, *copy);
    return { std::move(copy), Clock::now() - start };
}

void run_probe(ListingContext const& context, std::string const& server, std::string const& path)
{
    auto const status = context.network->probe_server(server);
    if (status != ServerStatus::Down)
        return;
    auto message = core_text("io.net_down", { { "server", server } });
    VUMO_LOG_INFO(log_target, "{} unreachable (Down), not waiting for listing", server);
    if (context.is_current() && context.claim_delivery(nothing_delivered, answer_delivered))
        context.deliver({ ListingMessage::Failed {
            path, { std::move(message), LocationErrorKind::Offline }, context.request_id } });
}

void fail_to_open(ListingContext const& context, std::string const& path, IoError const& failure, bool network_folder,
    bool share_listing)
{
    auto error = io_error_key(failure, network_folder);
    if (error.kind == LocationErrorKind::Other && !share_listing && context.is_current()) {
        if (auto item = context.fs->stat(path);
            item && (item->kind.is_file() || item->kind == EntryKind::link(false))) {
            if (context.claim_delivery(nothing_delivered, answer_delivered))
                context.deliver({ ListingMessage::IsFile { path, context.request_id } });
            return;
        }
    }
    if (context.claim_delivery(nothing_delivered, answer_delivered))
        context.deliver({ ListingMessage::Failed { path, std::move(error), context.request_id } });
}

// Starts the recheck thread of a network folder; its sender replaces the previous request's in
// the slot, which ends that one.
void start_recheck(
    ListingContext const& context, std::string const& path, std::shared_ptr<EntryVector> entries, bool show_hidden)
{
    auto [signals, receiver] = channel<RecheckSignal>();
    bool const stored = context.recheck_slot->with_locked([&](std::optional<Sender<RecheckSignal>>& slot) {
        if (!context.is_current())
            return false;
        slot = std::move(signals);
        return true;
    });
    if (!stored)
        return;
    (void)start_request_thread(fmt::format("recheck-{}", context.request_id),
        [path, context, entries = std::shared_ptr<EntryVector const>(std::move(entries)), show_hidden,
            receiver = std::move(receiver)]() mutable {
            recheck_folder_thread(path, context, std::move(entries), show_hidden, std::move(receiver));
        });
}

void list_folder(
    ListingContext const& context, std::string const& path, ListingOptions const& options, Clock::time_point started)
{
    using FolderListed = ListingMessage::FolderListed;
    bool network_folder = false;
    bool cached_delivered = false;

    if (context.network) {
        if (auto unc = context.network->to_unc_path(path)) {
            network_folder = true;
            auto const key = location_lookup_key(path);
            auto cached = context.cache->with_locked([&](ListingCache& cache) -> std::optional<CachedListing> {
                auto const found = cache.listings.find(key);
                if (found == cache.listings.end() || found->second.show_hidden != options.show_hidden
                    || found->second.epoch != hidden_rules_epoch.load())
                    return std::nullopt;
                return found->second;
            });
            if (cached) {
                auto entries = cached->entries;
                if (!(cached->sort == options.sort))
                    entries = sorted_copy(options.sort, *entries).entries;
                context.deliver({ FolderListed { options.sort, path, std::move(entries), cached->hidden_count,
                    context.request_id, false, true, {}, {}, Clock::now() - started } });
                cached_delivered = true;
            }
            if (auto server = server_to_probe(*unc)) {
                auto result = start_request_thread(fmt::format("probe-{}", context.request_id),
                    [context, server = std::string(*server), path] { run_probe(context, server, path); });
                (void)result; // the listing goes on without a probe
            }
        }
    }

    auto const listing_started = Clock::now();
    if (network_folder) {
        if (auto restored = context.network->restore_connection(path); !restored) {
            auto error = io_error_key(io_error_of(restored.error()), true);
            if (context.claim_delivery(nothing_delivered, answer_delivered))
                context.deliver({ ListingMessage::Failed { path, std::move(error), context.request_id } });
            return;
        }
    }

    bool share_listing = false;
    std::unique_ptr<EntryReader> reader;
    if (auto server = context.network ? network_computer_name(path) : std::nullopt) {
        auto shares = context.network->list_shares(*server);
        if (!shares)
            return fail_to_open(context, path, io_error_of(shares.error()), network_folder, false);
        reader = entry_reader_over(entries_from_shares(*shares));
        share_listing = true;
    } else {
        auto opened = context.fs->read_dir(path);
        if (!opened)
            return fail_to_open(context, path, opened.error(), network_folder, false);
        reader = std::move(*opened);
    }

    if (!context.is_current() || !context.claim_delivery(nothing_delivered, listing_claimed))
        return;

    // The watch is set up beside the listing, so that a slow watch never delays it; a thread that
    // cannot start leaves the listing without updates.
    if (options.watch && !share_listing) {
        (void)start_request_thread(fmt::format("watch-{}", context.request_id),
            [path, context, show_hidden = options.show_hidden] { register_watch(path, context, show_hidden); });
    }

    EntryVector entries;
    uint64_t hidden_count = 0;
    bool has_desktop_ini = false;
    bool has_target_lnk = false;
    size_t collated = 0; // entries before this index have their collation keys
    auto last_partial = listing_started;
    for (size_t steps = 0;; ++steps) {
        if (steps % current_check_interval == 0 && !context.is_current())
            return;
        auto step = reader->next();
        if (!step)
            break;
        // The reader ends after an error; what was read so far is the listing.
        if (!*step)
            continue;
        Entry& entry = **step;
        auto const name = entry.name.view();
        if (name.size() == 11 && equals_ascii_case_blind(name, "desktop.ini"))
            has_desktop_ini = true;
        else if (name.size() == 10 && equals_ascii_case_blind(name, "target.lnk"))
            has_target_lnk = true;
        if (is_hidden_by_settings(entry, options.show_hidden)) {
            ++hidden_count;
            continue;
        }
        entries.push_back(std::move(entry));

        if (cached_delivered || entries.size() % 64 != 0)
            continue;
        auto const now = Clock::now();
        if (now - last_partial < partial_interval)
            continue;
        // The keys made for this partial serve every later sort.
        collate_names(std::span<Entry const>(entries).subspan(collated));
        collated = entries.size();
        auto sorted = sorted_copy(options.sort, entries);
        context.deliver({ FolderListed { options.sort, path, std::move(sorted.entries), hidden_count,
            context.request_id, false, false, now - listing_started, sorted.sort_time, Clock::now() - started } });
        last_partial = Clock::now();
    }
    auto const enumerate_time = Clock::now() - listing_started;
    reader.reset();

    if (has_desktop_ini && has_target_lnk && options.detect_folder_shortcut && !share_listing) {
        auto const ini = context.fs->read_file(join_child_path(path, "desktop.ini"), max_shortcut_ini_size);
        if (ini && is_folder_shortcut_ini(*ini)) {
            auto const watch = context.watch_id_slot->with_locked(
                [](std::optional<uint64_t>& id) { return std::exchange(id, std::nullopt); });
            if (watch)
                remove_watch(*watch);
            context.deliver({ ListingMessage::FolderShortcut { path, context.request_id } });
            return;
        }
    }

    // The keys are part of the sort's cost.
    auto const sort_started = Clock::now();
    collate_names(std::span<Entry const>(entries).subspan(collated));
    sort_entries(options.sort, entries);
    auto const sort_time = Clock::now() - sort_started;
    VUMO_LOG_INFO(log_target, "listed {} entries ({} hidden): enumerate {:.1f} ms, sort {:.1f} ms, {}", entries.size(),
        hidden_count, milliseconds(enumerate_time), milliseconds(sort_time), path);

    auto shared = std::make_shared<EntryVector>(std::move(entries));
    if (network_folder) {
        if (options.watch && !share_listing && shared->size() <= recheck_item_limit)
            start_recheck(context, path, shared, options.show_hidden);
        if (shared->size() <= max_cached_entries) {
            context.cache->with_locked([&](ListingCache& cache) {
                cache.store(location_lookup_key(path),
                    { options.sort, shared, hidden_count, hidden_rules_epoch.load(), options.show_hidden });
            });
        }
    }
    context.deliver({ FolderListed { options.sort, path, std::move(shared), hidden_count, context.request_id, true,
        false, enumerate_time, sort_time, Clock::now() - started } });
}

void run_listing_thread(
    ListingContext const& context, std::string const& path, ListingOptions const& options, Clock::time_point started)
{
    try {
        list_folder(context, path, options, started);
    } catch (std::exception const& e) {
        VUMO_LOG_ERROR(log_target, "listing {} failed: {}", path, e.what());
        context.deliver({ ListingMessage::Failed {
            path, { core_text("io.internal"), LocationErrorKind::Other }, context.request_id } });
    } catch (...) {
        VUMO_LOG_ERROR(log_target, "listing {} failed", path);
        context.deliver({ ListingMessage::Failed {
            path, { core_text("io.internal"), LocationErrorKind::Other }, context.request_id } });
    }
}

} // namespace

uint64_t ListingMessage::request_id() const
{
    return std::visit([](auto const& message) { return message.request_id; }, value);
}

void ListingCache::store(std::string key, CachedListing listing)
{
    std::erase(order, key);
    order.push_back(key);
    listings.insert_or_assign(std::move(key), std::move(listing));
    while (order.size() > capacity) {
        listings.erase(order.front());
        order.pop_front();
    }
}

bool ListingContext::is_current() const { return current_request->load() == request_id; }

void ListingContext::deliver(ListingMessage message) const
{
    if (is_current())
        (*callback)(std::move(message));
}

bool ListingContext::claim_delivery(uint8_t from, uint8_t to) const
{
    return delivered->compare_exchange_strong(from, to);
}

ListingLoader::ListingLoader(SharedFileSystem fs, ListingCallback callback)
    : m_fs(std::move(fs))
    , m_current_request(std::make_shared<std::atomic<uint64_t>>(0))
    , m_callback(std::make_shared<ListingCallback const>(std::move(callback)))
    , m_cache(std::make_shared<Locked<ListingCache>>())
    , m_recheck_slot(std::make_shared<Locked<std::optional<Sender<RecheckSignal>>>>())
    , m_watch_id_slot(std::make_shared<Locked<std::optional<uint64_t>>>())
{
}

ListingLoader::~ListingLoader()
{
    if (m_current_request)
        cancel_listing();
}

ListingLoader new_listing_loader(SharedFileSystem fs, ListingCallback callback)
{
    return ListingLoader(std::move(fs), std::move(callback));
}

ListingContext ListingLoader::make_context(uint64_t request_id) const
{
    return { m_fs, m_current_request, m_callback, m_cache, m_recheck_slot, m_watch_id_slot,
        std::make_shared<std::atomic<uint8_t>>(nothing_delivered), request_id, m_network };
}

uint64_t ListingLoader::start_listing(std::string path, ListingOptions options)
{
    uint64_t const request_id = m_current_request->fetch_add(1) + 1;
    cancel_previous();
    auto const started = Clock::now();
    auto started_thread = start_request_thread(fmt::format("list-{}", request_id),
        [context = make_context(request_id), path = std::move(path), options = std::move(options), started] {
            run_listing_thread(context, path, options, started);
        });
    if (!started_thread)
        VUMO_LOG_ERROR(log_target, "failed to spawn listing thread: {}", started_thread.error());
    return request_id;
}

void ListingLoader::cancel_previous()
{
    // Dropping the sender ends the recheck thread waiting on the other end.
    auto recheck = m_recheck_slot->with_locked([](auto& slot) { return std::exchange(slot, std::nullopt); });
    recheck.reset();
    auto const watch
        = m_watch_id_slot->with_locked([](std::optional<uint64_t>& id) { return std::exchange(id, std::nullopt); });
    if (watch)
        remove_watch(*watch);
}

void ListingLoader::cancel_listing()
{
    m_current_request->fetch_add(1);
    cancel_previous();
}

std::optional<std::string_view> network_computer_name(std::string_view path)
{
    auto const server = bare_server(path);
    if (!server || *server == "?" || *server == ".")
        return std::nullopt;
    if (equals_ascii_case_blind(*server, "wsl$") || equals_ascii_case_blind(*server, "wsl.localhost")
        || server->find('@') != std::string_view::npos)
        return std::nullopt;
    return server;
}

std::optional<std::string_view> server_to_probe(std::string_view path)
{
    std::optional<std::string_view> server = bare_server(path);
    if (!server) {
        auto const prefix = parse_path_prefix(path);
        size_t start;
        if (prefix.kind == PathPrefix::Kind::Unc)
            start = 2;
        else if (prefix.kind == PathPrefix::Kind::VerbatimUnc)
            start = 8;
        else
            return std::nullopt;
        auto const rest = path.substr(start, prefix.length - start);
        server = rest.substr(0, rest.find_first_of("\\/"));
    }
    if (server->empty() || is_never_probed(*server))
        return std::nullopt;
    return server;
}

std::vector<Entry> entries_from_shares(std::span<NetworkShare const> shares)
{
    constexpr uint32_t directory = 0x10;
    constexpr uint32_t hidden = 0x2;
    std::vector<Entry> entries;
    for (auto const& share : shares) {
        if (share.type != 0 || share.name.empty())
            continue;
        uint32_t const attributes = share.name.ends_with('$') ? directory | hidden : directory;
        entries.push_back(new_entry(share.name, EntryKind::folder(), 0, std::nullopt, attributes));
    }
    return entries;
}

std::optional<RemoteAddress> remote_address_of_path(std::string_view path)
{
    if (!is_valid_utf8(path))
        return std::nullopt;
    return parse_remote_address(path, PercentDecode::No);
}

void add_archive_member(ArchiveSummary& summary, ArchiveSummary::Row member)
{
    if (member.is_folder) {
        ++summary.folders;
    } else {
        ++summary.files;
        auto const room = std::numeric_limits<uint64_t>::max() - summary.total_size;
        summary.total_size += std::min(room, member.size);
    }
    if (summary.rows.size() < ArchiveSummary::max_rows)
        summary.rows.push_back(std::move(member));
}

} // namespace vumo::core
