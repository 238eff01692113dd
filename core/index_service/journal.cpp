#include "core/index_service/journal.h"

#include "core/index/build_folders.h"
#include "core/internal/windows_path.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "platform/log.h"

#include <fmt/format.h>

#include <type_traits>

namespace vumo::core::index_service {

namespace {

constexpr std::string_view journal_target = "vumo_core::index_service::journal";
constexpr std::string_view service_target = "vumo_core::index_service";

// More pending changes than this are dropped and a rebuild takes their place.
constexpr size_t pending_limit = 100'000;

constexpr std::chrono::seconds refollow_waits[] = {
    std::chrono::seconds(1),
    std::chrono::seconds(2),
    std::chrono::seconds(4),
    std::chrono::seconds(8),
    std::chrono::seconds(15),
    std::chrono::seconds(30),
};

bool same_path(std::string_view a, std::string_view b)
{
    auto const below = index::relative_components(a, b);
    return below && below->empty() && index::relative_components(b, a);
}

std::string root_of(IndexService const& service, size_t volume)
{
    return volume < service.file.volumes.size() ? service.file.volumes[volume] : std::string();
}

// The text of `path` from its start up to the end of `element`, a view into it.
std::string_view path_through(std::string_view path, internal::PathElement const& element)
{
    return path.substr(0, static_cast<size_t>(element.text.data() + element.text.size() - path.data()));
}

bool holds_cargo_manifest(IndexService& service, std::string_view folder)
{
    std::string const key = location_lookup_key(folder);
    auto const known = service.build_folder_cache.with_locked([&](auto const& cache) -> std::optional<bool> {
        auto const found = cache.find(key);
        return found == cache.end() ? std::nullopt : std::optional(found->second);
    });
    if (known)
        return *known;
    // Asked without the cache's lock: the file system may take its time.
    std::string manifest(folder);
    internal::append_path(manifest, "Cargo.toml");
    bool const present = service.file_system && service.file_system->stat(manifest).has_value();
    service.build_folder_cache.with_locked([&](auto& cache) { cache[key] = present; });
    return present;
}

// The volume stopped being caught up (a Lost or Gone event).
void fall_behind(IndexService& service, JournalFollower const& follower)
{
    service.caught_up.with_locked([&](std::vector<bool>& flags) {
        if (follower.volume < flags.size())
            flags[follower.volume] = false;
    });
    if (follower.caught_up->exchange(false))
        service.caught_up_count.fetch_sub(1);
    service.readiness.root_follow_states.with_locked([&](std::vector<uint8_t>& states) {
        if (follower.volume < states.size())
            states[follower.volume] = 0;
    });
}

void take_changes(std::shared_ptr<IndexService> const& service, size_t volume, FollowEvent::Changes batch)
{
    std::vector<std::string> folders;
    size_t const pending_count = service->pending_changes.with_locked([&](std::vector<index::Change>& pending) {
        for (auto& change : batch.changes) {
            if (!is_indexed_path(service->file.volumes, change.path))
                continue;
            auto folder = summary_folder_for_change(*service, change.path);
            if (!folder)
                pending.push_back(std::move(change));
            else if (folders.empty() || !same_path(folders.back(), *folder))
                folders.push_back(std::move(*folder));
        }
        size_t const count = pending.size();
        if (count > pending_limit)
            pending.clear();
        return count;
    });
    if (!folders.empty()) {
        service->dirty_folders.with_locked([&](DirtyFolders& dirty) {
            for (auto const& folder : folders)
                dirty.marks[location_lookup_key(folder)] = ++dirty.counter;
        });
        // Sizes computed for these folders are stale now, and their summaries too.
        service->folder_sizes.with_locked([&](index::FolderSizeCache& cache) {
            for (auto const& folder : folders)
                index::record_folder_change(cache, folder);
        });
    }
    if (pending_count > pending_limit)
        start_index_rebuild(service, { RebuildReason::ChangesAtOnce, pending_count });
    else
        spawn_index_update(service);
    service->cursors.with_locked([&](std::vector<std::optional<index::Cursor>>& cursors) {
        if (volume < cursors.size())
            cursors[volume] = batch.cursor;
    });
}

} // namespace

std::string folder_key(std::string_view path) { return location_lookup_key(path); }

void JournalFollower::operator()(FollowEvent event) const { on_follow_event(*this, std::move(event)); }

void on_follow_event(JournalFollower const& follower, FollowEvent event)
{
    auto const service = follower.service.lock();
    if (!service || service->stopping.load())
        return;
    std::visit(
        [&](auto& happened) {
            using Kind = std::decay_t<decltype(happened)>;
            if constexpr (std::is_same_v<Kind, FollowEvent::Changes>) {
                take_changes(service, follower.volume, std::move(happened));
            } else if constexpr (std::is_same_v<Kind, FollowEvent::CaughtUp>) {
                service->caught_up.with_locked([&](std::vector<bool>& flags) {
                    if (follower.volume < flags.size())
                        flags[follower.volume] = true;
                });
                if (!follower.caught_up->exchange(true)) {
                    service->caught_up_count.fetch_add(1);
                    if (service->change_callback)
                        service->change_callback();
                }
            } else if constexpr (std::is_same_v<Kind, FollowEvent::Lost>) {
                fall_behind(*service, follower);
                VUMO_LOG_INFO(journal_target, "global search: journal gap on {}", root_of(*service, follower.volume));
                note_journal_gap(*service);
            } else {
                fall_behind(*service, follower);
                VUMO_LOG_INFO(journal_target,
                    "global search: index service gone while following {}, following again once it's back",
                    root_of(*service, follower.volume));
                auto started = service->threads.spawn("vumo-index-refollow",
                    [hook = service->file.thread_hook, weak = std::weak_ptr(service), volume = follower.volume] {
                        if (hook)
                            hook();
                        refollow_volume(weak, volume);
                    });
                if (!started) {
                    VUMO_LOG_WARN(
                        service_target, "failed to spawn thread {}: {}", "vumo-index-refollow", started.error());
                    note_journal_gap(*service);
                }
            }
        },
        event.event);
}

std::optional<std::string> summary_folder_for_change(IndexService& service, std::string_view path)
{
    if (service.build_settings.skip_build_dirs) {
        auto const parts = internal::split_windows_path(path);
        // The changed item itself, the last element, is never taken for a build folder.
        for (size_t i = 0; i + 1 < parts.elements.size(); ++i) {
            auto const& element = parts.elements[i];
            if (element.kind != internal::PathElement::Kind::Normal)
                continue;
            std::string const name = to_lower(element.text);
            if (index::is_build_folder_name(name))
                return std::string(path_through(path, element));
            if (name == "target" && i > 0 && holds_cargo_manifest(service, path_through(path, parts.elements[i - 1])))
                return std::string(path_through(path, element));
        }
    }
    return index::excluded_ancestor(service.build_settings.excluded_paths, path);
}

void refollow_volume(std::weak_ptr<IndexService> const& weak, size_t volume)
{
    std::shared_ptr<ServiceClock> clock;
    std::shared_ptr<StopWait> stop;
    if (auto const service = weak.lock()) {
        clock = service->clock;
        stop = service->stop_wait;
    } else {
        return;
    }
    for (auto const wait : refollow_waits) {
        if (!clock->sleep_for(wait, *stop))
            return;
        auto const service = weak.lock();
        if (!service || service->stopping.load() || service->rebuilding.load())
            return;
        auto const client = service->index_client.with_locked([](auto const& client) { return client; });
        auto const cursor = service->cursors.with_locked(
            [&](std::vector<std::optional<index::Cursor>> const& cursors) -> std::optional<index::Cursor> {
                return volume < cursors.size() ? cursors[volume] : std::nullopt;
            });
        if (!client || !cursor) {
            note_journal_gap(*service);
            return;
        }
        auto follow = follow_volume(service, *client, volume, *cursor);
        if (follow) {
            service->follows.with_locked(
                [&](std::vector<FollowHandle>& follows) { follows.push_back(std::move(*follow)); });
            return;
        }
        VUMO_LOG_INFO(journal_target, "global search: index service not back yet: {}", follow.error());
    }
    if (auto const service = weak.lock())
        note_journal_gap(*service);
}

bool spawn_index_update(std::shared_ptr<IndexService> const& service)
{
    if (service->update_scheduled.exchange(true))
        return true;
    auto started = service->threads.spawn("index-update",
        [hook = service->file.thread_hook, weak = std::weak_ptr(service)] { run_index_update(hook, weak); });
    if (started)
        return true;
    VUMO_LOG_WARN(service_target, "failed to spawn thread {}: {}", "index-update", started.error());
    // Cleared again, so that the next batch tries to start the thread anew instead of leaving its
    // changes waiting for a thread that never comes.
    service->update_scheduled.store(false);
    return false;
}

void run_index_update(std::function<void()> const& thread_hook, std::weak_ptr<IndexService> const& weak)
{
    if (thread_hook)
        thread_hook();
    if (auto const service = weak.lock())
        index_service_loop(service);
}

std::optional<std::chrono::system_clock::duration> index_age(IndexService& service)
{
    auto const current = service.search.current_index.current();
    if (!current)
        return std::nullopt;
    auto const now = service.clock->system_now().time_since_epoch();
    auto const now_seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // Compared in whole seconds first, so that a stamp too large for the clock's type cannot
    // overflow it: such a stamp lies in the future and gives zero like any other.
    if (now_seconds < 0 || current->generation > static_cast<uint64_t>(now_seconds))
        return std::chrono::system_clock::duration::zero();
    auto const built = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(static_cast<int64_t>(current->generation)));
    return now - built;
}

} // namespace vumo::core::index_service
