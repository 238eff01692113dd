#include "core/watch/watch_hub.h"

#include "core/model/item_state.h"
#include "core/service/request_threads.h"
#include "core/watch/watch_paths.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/thread.h"

#include <fmt/core.h>

#include <atomic>
#include <limits>

// Runs on: the hub's thread "watch-batch" (the loop and every WatchEntry), the stat threads
// "watch-stat-N" (deliver_watch_batch on copies), the listing's "watch-N" threads
// (register_watch) and the port threads (forwarding reports).

namespace vumo::core {

namespace {

constexpr std::string_view hub_target = "vumo_core::service::watch_hub";
constexpr std::string_view service_target = "vumo_core::service";

using namespace watch_hub_timing;
using Clock = std::chrono::steady_clock;

std::optional<Clock::time_point> due_time(WatchEntry const& entry)
{
    std::optional<Clock::time_point> due;
    if (entry.first_pending)
        due = std::min(entry.last_event + quiet_time, *entry.first_pending + longest_wait);
    if (entry.relist_at)
        due = due ? std::min(*due, *entry.relist_at) : *entry.relist_at;
    return due;
}

SharedString item_name(std::string_view component) { return SharedString(lossy_text(component)); }

} // namespace

HubCommand HubCommand::add_watch(uint64_t id, std::unique_ptr<WatchEntry> entry)
{
    return { Kind::AddWatch, id, std::move(entry), {}, {} };
}
HubCommand HubCommand::attach_handle(uint64_t id, WatchGuard handle)
{
    return { Kind::AttachHandle, id, nullptr, std::move(handle), {} };
}
HubCommand HubCommand::watch_events(uint64_t id, WatchReport report)
{
    return { Kind::WatchEvents, id, nullptr, {}, std::move(report) };
}
HubCommand HubCommand::remove_watch(uint64_t id) { return { Kind::RemoveWatch, id, nullptr, {}, {} }; }
HubCommand HubCommand::resume_watch(uint64_t id) { return { Kind::ResumeWatch, id, nullptr, {}, {} }; }

WatchHubLoop::WatchHubLoop(Sender<HubCommand> self, StartDetachedThread start_thread)
    : m_self(std::move(self))
    , m_start_thread(std::move(start_thread))
{
}

std::optional<Clock::time_point> WatchHubLoop::wake_time() const
{
    std::optional<Clock::time_point> wake;
    for (auto const& [id, entry] : m_entries) {
        if (entry->stat_running)
            continue;
        if (auto const due = due_time(*entry); due && (!wake || *due < *wake))
            wake = due;
    }
    return wake;
}

void WatchHubLoop::dispatch(HubCommand command, Clock::time_point now)
{
    using Kind = HubCommand::Kind;
    auto const it = m_entries.find(command.id);
    switch (command.kind) {
    case Kind::AddWatch:
        // A request the pane has already left behind: its watch would only be swept again.
        if (command.entry && command.entry->context.is_current())
            m_entries[command.id] = std::move(command.entry);
        break;
    case Kind::AttachHandle:
        // With no entry the handle is dropped right here, which ends that watch.
        if (it != m_entries.end())
            it->second->handle = std::move(command.handle);
        break;
    case Kind::WatchEvents:
        if (it != m_entries.end())
            accept_events(*it->second, std::move(command.report), now);
        break;
    case Kind::RemoveWatch:
        if (it != m_entries.end())
            m_entries.erase(it);
        break;
    case Kind::ResumeWatch:
        if (it != m_entries.end())
            it->second->stat_running = false;
        break;
    }
}

void WatchHubLoop::accept_events(WatchEntry& entry, WatchReport report, Clock::time_point now)
{
    if (report.is_overflow()) {
        entry.overflowed = true;
    } else if (auto* changes = report.changes()) {
        for (auto& change : *changes) {
            // Only the folder's own items count: a change below a subfolder is not the pane's.
            auto const name = direct_child_name(entry.folder_path, change.path);
            if (!name)
                continue;
            // The later change of a name replaces the earlier one.
            entry.pending_changes.insert_or_assign(std::string(*name), std::move(change));
        }
    }
    entry.last_event = now;
    if (!entry.first_pending)
        entry.first_pending = now;
}

void WatchHubLoop::sweep_and_flush(Clock::time_point now)
{
    // A watch whose pane has moved on ends even when nobody removes it.
    std::erase_if(m_entries, [](auto const& item) { return !item.second->context.is_current(); });
    for (auto& [id, entry] : m_entries) {
        if (entry->stat_running)
            continue;
        if (auto const due = due_time(*entry); due && *due <= now)
            flush(id, *entry, now);
    }
}

void WatchHubLoop::flush(uint64_t id, WatchEntry& entry, Clock::time_point now)
{
    entry.first_pending.reset();
    if (entry.pending_changes.size() > batch_limit) {
        entry.pending_changes.clear();
        entry.overflowed = true;
    }
    if (entry.overflowed) {
        auto due = now;
        if (entry.relist_at) {
            due = *entry.relist_at;
        } else if (auto const it = m_relists.find(entry.folder_path); it != m_relists.end()) {
            auto& record = it->second;
            if (record.count < std::numeric_limits<uint32_t>::max())
                ++record.count;
            if (now < record.last + relist_spacing) {
                due = record.last + relist_spacing;
                if (!record.logged) {
                    record.logged = true;
                    VUMO_LOG_INFO(hub_target, "relisting {} at most once a second: {} rescans in a row",
                        entry.folder_path, record.count);
                }
            }
        }
        if (now >= due) {
            relist(entry, now);
            return;
        }
        // What is pending is still delivered while the relist waits.
        entry.relist_at = due;
    }
    deliver(id, entry);
}

void WatchHubLoop::relist(WatchEntry& entry, Clock::time_point now)
{
    entry.pending_changes.clear();
    entry.overflowed = false;
    entry.relist_at.reset();
    std::erase_if(m_relists, [&](auto const& item) { return item.second.last + relist_memory <= now; });
    auto [it, created] = m_relists.try_emplace(entry.folder_path, RelistRecord { now });
    if (!created)
        it->second.last = now;
    entry.context.deliver(ListingMessage { ListingMessage::Relist { entry.context.request_id } });
}

void WatchHubLoop::deliver(uint64_t id, WatchEntry& entry)
{
    if (entry.pending_changes.empty())
        return;
    std::vector<FolderChange> changes;
    changes.reserve(entry.pending_changes.size());
    bool needs_stat = false;
    for (auto& [name, change] : entry.pending_changes) {
        needs_stat = needs_stat || change.kind == FolderChange::Kind::NeedsStat;
        changes.push_back(std::move(change));
    }
    // clear() keeps the buckets for the next burst.
    entry.pending_changes.clear();

    if (!needs_stat) {
        deliver_watch_batch(entry.folder_path, std::move(changes), entry.context, entry.show_hidden);
        return;
    }
    // Reading the items' facts may take as long as their volume takes: never on this thread.
    // The entry sends nothing more until the stat thread has delivered, so batches stay in order.
    entry.stat_running = true;
    auto started = m_start_thread(fmt::format("watch-stat-{}", entry.context.request_id),
        [folder = entry.folder_path, changes = std::move(changes), context = entry.context, self = m_self, id,
            show_hidden = entry.show_hidden]() mutable {
            deliver_watch_batch(folder, std::move(changes), context, show_hidden);
            self.send(HubCommand::resume_watch(id));
        });
    if (!started) {
        VUMO_LOG_WARN(hub_target, "cannot look up changes in {}: {}", entry.folder_path, started.error().to_string());
        entry.stat_running = false;
        entry.context.deliver(ListingMessage { ListingMessage::Relist { entry.context.request_id } });
    }
}

void watch_hub_loop(Receiver<HubCommand> commands, WatchHubLoop& loop)
{
    while (true) {
        auto const wake = loop.wake_time();
        std::optional<HubCommand> command;
        if (wake) {
            auto received = commands.recv_until(*wake);
            if (received)
                command = std::move(*received);
            else if (received.error() == RecvError::Closed)
                return;
        } else {
            command = commands.recv();
            if (!command)
                return;
        }
        auto const now = Clock::now();
        if (command)
            loop.dispatch(std::move(*command), now);
        loop.sweep_and_flush(now);
    }
}

void deliver_watch_batch(
    std::string_view folder_path, std::vector<FolderChange> changes, ListingContext const& context, bool show_hidden)
{
    ChangeBatch batch;
    for (auto& change : changes) {
        switch (change.kind) {
        case FolderChange::Kind::Upsert:
            if (is_hidden_by_settings(change.entry->attributes, change.entry->name, show_hidden))
                batch.removed.push_back(change.entry->name);
            else
                batch.upserts.push_back(std::move(*change.entry));
            break;
        case FolderChange::Kind::Removed:
            if (auto const name = final_component(change.path))
                batch.removed.push_back(item_name(*name));
            break;
        case FolderChange::Kind::NeedsStat: {
            auto const reported = final_component(change.path);
            if (!reported)
                break;
            auto const full = join_child_path(folder_path, *reported);
            auto const name = item_name(final_component(full).value_or(*reported));
            auto entry = context.fs->stat(full);
            // Gone again, refused or unreachable: as far as the pane can tell, it is gone.
            if (!entry || is_hidden_by_settings(entry->attributes, entry->name, show_hidden)) {
                batch.removed.push_back(name);
                break;
            }
            auto stored = context.fs->stored_name(full);
            if (!stored) {
                batch.upserts.push_back(std::move(*entry));
                break;
            }
            // Reported under a short name or in other letter case: the item is shown under its
            // stored name, and the reported one goes.
            batch.upserts.push_back(new_entry(*stored, entry->kind, entry->size, entry->modified, entry->attributes));
            batch.removed.push_back(name);
            break;
        }
        }
    }
    if (batch.upserts.empty() && batch.removed.empty())
        return;
    context.deliver(ListingMessage { ListingMessage::Changes { std::move(batch), context.request_id } });
}

namespace {

struct WatchHub {
    Sender<HubCommand> commands;
    std::atomic<uint64_t> next_id { 1 };
};

// Made on first use and never destroyed: its thread runs until the process ends.
struct HubThread {
    std::unique_ptr<WatchHubLoop> loop;
    Thread thread;
};

OnceCell<WatchHub*> g_hub;

WatchHub* start_watch_hub()
{
    return g_hub.get_or_init([]() -> WatchHub* {
        auto [sender, receiver] = channel<HubCommand>();
        auto* hub_thread = new HubThread;
        hub_thread->loop = std::make_unique<WatchHubLoop>(sender, &start_request_thread);
        auto thread = Thread::spawn(
            "watch-batch", [loop = hub_thread->loop.get(), receiver = std::move(receiver)](std::stop_token) mutable {
                watch_hub_loop(std::move(receiver), *loop);
            });
        if (!thread) {
            VUMO_LOG_ERROR(hub_target, "cannot start the folder watch thread: {}", thread.error().to_string());
            return nullptr;
        }
        hub_thread->thread = std::move(*thread);
        auto* hub = new WatchHub;
        hub->commands = std::move(sender);
        return hub;
    });
}

} // namespace

void register_watch(std::string path, ListingContext context, bool show_hidden)
{
    auto* const hub = start_watch_hub();
    if (!hub)
        return;
    uint64_t const id = hub->next_id.fetch_add(1);
    bool const current = context.watch_id_slot->with_locked([&](std::optional<uint64_t>& slot) {
        if (!context.is_current())
            return false;
        slot = id;
        return true;
    });
    if (!current)
        return;

    auto const fs = context.fs;
    auto entry = std::make_unique<WatchEntry>(WatchEntry {
        .folder_path = path,
        .last_event = Clock::now(),
        .context = std::move(context),
        .show_hidden = show_hidden,
    });
    hub->commands.send(HubCommand::add_watch(id, std::move(entry)));

    auto forward = [commands = hub->commands, id](
                       WatchReport report) { commands.send(HubCommand::watch_events(id, std::move(report))); };
    auto guard = fs->watch_dir_ex(path, std::move(forward));
    if (guard) {
        hub->commands.send(HubCommand::attach_handle(id, std::move(*guard)));
        return;
    }
    VUMO_LOG_WARN(service_target, "cannot watch {}: {}", path, guard.error().to_string());
    hub->commands.send(HubCommand::remove_watch(id));
}

void remove_watch(uint64_t id)
{
    if (auto const* hub = g_hub.get(); hub && *hub)
        (*hub)->commands.send(HubCommand::remove_watch(id));
}

} // namespace vumo::core
