#include "indexd/listing.h"

#include "core/index/file_kinds.h"
#include "core/model/lower_case.h"
#include "platform/log.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::server";
constexpr uint32_t attribute_hidden = 0x2;
constexpr uint32_t attribute_system = 0x4;
constexpr uint32_t attribute_directory = 0x10;
constexpr uint32_t attribute_reparse = 0x400;
constexpr uint32_t name_surrogate_bit = 1u << 29;

struct QueuedFolder {
    uint32_t record = 0;
    uint32_t position = listed_in_root; // of the folder's own record
    std::string path;
};

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

// The same rule as every walk of the disk: a folder whose name marks a recycle bin, snapshot or
// system store, or that is both hidden and system, is listed but not entered.
bool walks_enter(std::string_view name, uint32_t attributes)
{
    if (core::is_skipped_system_name(core::to_lower(name)))
        return false;
    return (attributes & (attribute_hidden | attribute_system)) != (attribute_hidden | attribute_system);
}

} // namespace

bool walk_volume_listing(
    MftListing& listing, std::string_view volume, ClientScope const& scope, std::function<bool(Listed&&)> const& emit)
{
    auto& names = listing.names;
    std::stable_sort(
        names.begin(), names.end(), [](NameEntry const& a, NameEntry const& b) { return a.parent < b.parent; });
    auto const children_of = [&](uint32_t record) {
        return std::equal_range(names.begin(), names.end(), NameEntry { record, 0, 0, 0 },
            [](NameEntry const& a, NameEntry const& b) { return a.parent < b.parent; });
    };
    size_t const record_count = listing.records.size();
    std::vector<uint8_t> visited(record_count, 0);
    std::deque<QueuedFolder> queue;
    queue.push_back({ mft_root_record, listed_in_root, std::string(volume) });
    uint32_t position = 0;

    while (!queue.empty()) {
        QueuedFolder const folder = std::move(queue.front());
        queue.pop_front();
        if (folder.record >= record_count || visited[folder.record])
            continue;
        visited[folder.record] = 1;
        auto const [first, last] = children_of(folder.record);
        for (auto it = first; it != last; ++it) {
            uint32_t const child = it->record;
            if (child >= record_count || child < first_user_record || child == folder.record)
                continue;
            RecordFacts const& facts = listing.records[child];
            if (!(facts.flags & record_flag::in_use))
                continue;
            bool const is_folder = facts.flags & record_flag::directory;
            bool link = false;
            if (facts.attributes & attribute_reparse) {
                if (facts.reparse_tag != 0) {
                    link = (facts.reparse_tag & name_surrogate_bit) != 0;
                } else {
                    // No tag known: a folder with children of its own is taken for a real folder.
                    auto const [inner_first, inner_last] = children_of(child);
                    bool const has_children = std::any_of(
                        inner_first, inner_last, [&](NameEntry const& inner) { return inner.record != child; });
                    link = !(is_folder && has_children);
                }
            }
            std::string_view const name = listing.name_of(*it);
            if (is_folder && !link && walks_enter(name, facts.attributes)) {
                std::string path = join_path(folder.path, name);
                // Asked one level down: other users' profile folders are listed, their insides not.
                if (is_visible_to_client(scope, join_path(path, "*")))
                    queue.push_back({ child, position, std::move(path) });
            }
            Listed record;
            record.parent = folder.position;
            record.name = std::string(name);
            record.attributes = facts.attributes | (is_folder ? attribute_directory : 0);
            record.size = is_folder ? 0 : facts.size;
            record.mtime = facts.mtime;
            record.link = link;
            if (!emit(std::move(record)))
                return false;
            ++position;
        }
    }
    return true;
}

Result<void> list_volume_for_client(IndexdServer& server, ByteStream& writer, std::string_view volume,
    bool low_priority, ClientScope const& scope, StopProbe const& should_stop, MftOpener const& open)
{
    std::lock_guard const lock(server.list_lock);
    auto listing = open(volume, low_priority, should_stop);
    if (!listing) {
        std::string const text = listing.error().text();
        VUMO_LOG_INFO(log_target, "{}: cannot list the MFT: {}", volume, text);
        return write_index_reply(writer, reply::ListFailed { text });
    }

    std::vector<Listed> batch;
    batch.reserve(listing_batch_records);
    size_t batch_bytes = 0;
    Result<void> sent {};
    bool stopped = false;
    walk_volume_listing(*listing, volume, scope, [&](Listed&& record) {
        batch_bytes += record.name.size() + 32;
        batch.push_back(std::move(record));
        if (batch.size() >= listing_batch_records || batch_bytes >= listing_batch_bytes) {
            sent = write_index_reply(writer, reply::Listing { std::move(batch) });
            batch = {};
            batch.reserve(listing_batch_records);
            batch_bytes = 0;
            if (!sent)
                return false;
        }
        // Checked after every record: a stopping service ends the listing at once, without
        // ListDone, so the client sees the connection end and does not take a partial volume.
        if (server.stopping()) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (!sent)
        return sent;
    if (stopped)
        return {};
    if (!batch.empty())
        VUMO_TRY(write_index_reply(writer, reply::Listing { std::move(batch) }));
    return write_index_reply(writer, reply::ListDone {});
}

} // namespace vumo::indexd
