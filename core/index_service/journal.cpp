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

// The text of `path` from its start up to the end of `element`, a view into it.
std::string_view path_through(std::string_view path, internal::PathElement const& element)
{
    return path.substr(0, static_cast<size_t>(element.text.data() + element.text.size() - path.data()));
}

} // namespace

std::string folder_key(std::string_view path) { return location_lookup_key(path); }

void JournalFollower::operator()(FollowEvent event) const
{
    if (auto const locked = service.lock())
        locked->on_follow_event(*this, std::move(event));
}

std::string IndexService::root_of(size_t volume) const
{
    return volume < m_file.volumes.size() ? m_file.volumes[volume] : std::string();
}

bool IndexService::holds_cargo_manifest(std::string_view folder)
{
    std::string const key = location_lookup_key(folder);
    auto const known = m_build_folder_cache.with_locked([&](auto const& cache) -> std::optional<bool> {
        auto const found = cache.find(key);
        return found == cache.end() ? std::nullopt : std::optional(found->second);
    });
    if (known)
        return *known;
    // Asked without the cache's lock: the file system may take its time.
    std::string manifest(folder);
    internal::append_path(manifest, "Cargo.toml");
    bool const present = m_file_system && m_file_system->stat(manifest).has_value();
    m_build_folder_cache.with_locked([&](auto& cache) { cache[key] = present; });
    return present;
}

// The volume stopped being caught up (a Lost or Gone event).
void IndexService::fall_behind(JournalFollower const& follower)
{
    m_caught_up.with_locked([&](std::vector<bool>& flags) {
        if (follower.volume < flags.size())
            flags[follower.volume] = false;
    });
    if (follower.caught_up->exchange(false))
        m_caught_up_count.fetch_sub(1);
    m_readiness.root_follow_states.with_locked([&](std::vector<uint8_t>& states) {
        if (follower.volume < states.size())
            states[follower.volume] = 0;
    });
}

void IndexService::take_changes(size_t volume, FollowEvent::Changes batch)
{
    std::vector<std::string> folders;
    size_t const pending_count = m_pending_changes.with_locked([&](std::vector<index::Change>& pending) {
        for (auto& change : batch.changes) {
            if (!is_indexed_path(m_file.volumes, change.path))
                continue;
            auto folder = summary_folder_for_change(change.path);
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
        m_dirty_folders.with_locked([&](DirtyFolders& dirty) {
            for (auto const& folder : folders)
                dirty.marks[location_lookup_key(folder)] = ++dirty.counter;
        });
        // Sizes computed for these folders are stale now, and their summaries too.
        m_folder_sizes.with_locked([&](index::FolderSizeCache& cache) {
            for (auto const& folder : folders)
                index::record_folder_change(cache, folder);
        });
    }
    if (pending_count > pending_limit)
        start_rebuild({ RebuildReason::ChangesAtOnce, pending_count });
    else
        spawn_update();
    m_cursors.with_locked([&](std::vector<std::optional<index::Cursor>>& cursors) {
        if (volume < cursors.size())
            cursors[volume] = batch.cursor;
    });
}

void IndexService::on_follow_event(JournalFollower const& follower, FollowEvent event)
{
    if (stopping())
        return;
    std::visit(
        [&](auto& happened) {
            using Kind = std::decay_t<decltype(happened)>;
            if constexpr (std::is_same_v<Kind, FollowEvent::Changes>) {
                take_changes(follower.volume, std::move(happened));
            } else if constexpr (std::is_same_v<Kind, FollowEvent::CaughtUp>) {
                m_caught_up.with_locked([&](std::vector<bool>& flags) {
                    if (follower.volume < flags.size())
                        flags[follower.volume] = true;
                });
                if (!follower.caught_up->exchange(true)) {
                    m_caught_up_count.fetch_add(1);
                    notify();
                }
            } else if constexpr (std::is_same_v<Kind, FollowEvent::Lost>) {
                fall_behind(follower);
                VUMO_LOG_INFO(journal_target, "global search: journal gap on {}", root_of(follower.volume));
                note_journal_gap();
            } else {
                fall_behind(follower);
                VUMO_LOG_INFO(journal_target,
                    "global search: index service gone while following {}, following again once it's back",
                    root_of(follower.volume));
                auto started = m_threads.spawn("vumo-index-refollow",
                    [hook = m_file.thread_hook, weak = weak_from_this(), volume = follower.volume] {
                        if (hook)
                            hook();
                        // Holds no reference to the service while it waits between tries.
                        refollow(weak, volume);
                    });
                if (!started) {
                    VUMO_LOG_WARN(
                        service_target, "failed to spawn thread {}: {}", "vumo-index-refollow", started.error());
                    note_journal_gap();
                }
            }
        },
        event.event);
}

std::optional<std::string> IndexService::summary_folder_for_change(std::string_view path)
{
    if (m_build_settings.skip_build_dirs) {
        auto const parts = internal::split_windows_path(path);
        // The changed item itself, the last element, is never taken for a build folder.
        for (size_t i = 0; i + 1 < parts.elements.size(); ++i) {
            auto const& element = parts.elements[i];
            if (element.kind != internal::PathElement::Kind::Normal)
                continue;
            std::string const name = to_lower(element.text);
            if (index::is_build_folder_name(name))
                return std::string(path_through(path, element));
            if (name == "target" && i > 0 && holds_cargo_manifest(path_through(path, parts.elements[i - 1])))
                return std::string(path_through(path, element));
        }
    }
    return index::excluded_ancestor(m_build_settings.excluded_paths, path);
}

void IndexService::refollow(std::weak_ptr<IndexService> const& weak, size_t volume)
{
    std::shared_ptr<ServiceClock> clock;
    std::shared_ptr<StopWait> stop;
    if (auto const service = weak.lock()) {
        clock = service->m_clock;
        stop = service->m_stop_wait;
    } else {
        return;
    }
    for (auto const wait : refollow_waits) {
        if (!clock->sleep_for(wait, *stop))
            return;
        auto const service = weak.lock();
        if (!service || service->stopping() || service->rebuilding())
            return;
        auto const client = service->m_index_client.with_locked([](auto const& client) { return client; });
        auto const cursor = service->m_cursors.with_locked(
            [&](std::vector<std::optional<index::Cursor>> const& cursors) -> std::optional<index::Cursor> {
                return volume < cursors.size() ? cursors[volume] : std::nullopt;
            });
        if (!client || !cursor) {
            service->note_journal_gap();
            return;
        }
        auto follow = service->follow_volume(*client, volume, *cursor);
        if (follow) {
            service->m_follows.with_locked(
                [&](std::vector<FollowHandle>& follows) { follows.push_back(std::move(*follow)); });
            return;
        }
        VUMO_LOG_INFO(journal_target, "global search: index service not back yet: {}", follow.error());
    }
    if (auto const service = weak.lock())
        service->note_journal_gap();
}

bool IndexService::spawn_update()
{
    if (m_update_scheduled.exchange(true))
        return true;
    auto started = m_threads.spawn("index-update", [hook = m_file.thread_hook, weak = weak_from_this()] {
        if (hook)
            hook();
        if (auto const service = weak.lock())
            service->run_update_passes();
    });
    if (started)
        return true;
    VUMO_LOG_WARN(service_target, "failed to spawn thread {}: {}", "index-update", started.error());
    // Cleared again, so that the next batch tries to start the thread anew instead of leaving its
    // changes waiting for a thread that never comes.
    m_update_scheduled.store(false);
    return false;
}

std::optional<std::chrono::system_clock::duration> IndexService::index_age()
{
    auto const current = m_search.current_index.current();
    if (!current)
        return std::nullopt;
    auto const now = m_clock->system_now().time_since_epoch();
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
