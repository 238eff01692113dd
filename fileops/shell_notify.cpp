#include "fileops/shell_notify.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "platform/locked.h"

#include <unordered_set>

namespace vumo::fileops {

namespace {

// Tests swap the shell for a list; a notice reads it under its lock.
Locked<ShellNotifier>& notifier_for_testing()
{
    static Locked<ShellNotifier> notifier;
    return notifier;
}

ShellChange::Event with_folder(ShellChange::Event file_event, bool is_folder)
{
    return static_cast<ShellChange::Event>(static_cast<uint8_t>(file_event) + (is_folder ? 1 : 0));
}

std::string plain(std::string_view path) { return core::strip_verbatim_prefix(path); }

} // namespace

uint32_t shell_event_value(ShellChange::Event event)
{
    switch (event) {
    case ShellChange::Event::Create:
        return 0x2;
    case ShellChange::Event::MakeFolder:
        return 0x8;
    case ShellChange::Event::Delete:
        return 0x4;
    case ShellChange::Event::RemoveFolder:
        return 0x10;
    case ShellChange::Event::RenameItem:
        return 0x1;
    case ShellChange::Event::RenameFolder:
        return 0x20000;
    case ShellChange::Event::UpdateFolder:
        return 0x1000;
    case ShellChange::Event::UpdateItem:
        return 0x2000;
    }
    return 0x1000;
}

std::vector<ShellChange> shell_changes_for(std::span<FileChange const> changes)
{
    using Event = ShellChange::Event;
    std::vector<ShellChange> out;
    if (changes.size() < 65) {
        for (auto const& change : changes) {
            switch (change.kind) {
            case FileChange::Kind::Created:
                out.push_back({ plain(change.path), std::nullopt, with_folder(Event::Create, change.is_folder) });
                break;
            case FileChange::Kind::Removed:
                out.push_back({ plain(change.path), std::nullopt, with_folder(Event::Delete, change.is_folder) });
                break;
            case FileChange::Kind::Moved: {
                out.push_back(
                    { plain(change.path), plain(change.to), with_folder(Event::RenameItem, change.is_folder) });
                if (core::location_lookup_key(core::parent_folder(change.path))
                    != core::location_lookup_key(core::parent_folder(change.to))) {
                    out.push_back({ plain(change.path), std::nullopt, with_folder(Event::Delete, change.is_folder) });
                    out.push_back({ plain(change.to), std::nullopt, with_folder(Event::Create, change.is_folder) });
                }
                break;
            }
            }
        }
        return out;
    }
    std::unordered_set<std::string> seen;
    auto add_folder = [&](std::string_view path) {
        auto const folder = core::parent_folder(path);
        if (seen.insert(core::location_lookup_key(folder)).second)
            out.push_back({ plain(folder), std::nullopt, Event::UpdateFolder });
    };
    for (auto const& change : changes) {
        add_folder(change.path);
        if (change.kind == FileChange::Kind::Moved)
            add_folder(change.to);
    }
    return out;
}

void set_shell_notifier_for_testing(ShellNotifier notifier)
{
    notifier_for_testing().with_locked([&](ShellNotifier& slot) { slot = std::move(notifier); });
}

void notify_shell_of_changes(std::span<FileChange const> changes)
{
    for (auto const& change : shell_changes_for(changes))
        send_shell_change_notify(change);
}

void notify_folders_updated(std::span<std::string const> folders)
{
    std::unordered_set<std::string> seen;
    for (auto const& folder : folders) {
        if (seen.insert(core::location_lookup_key(folder)).second)
            send_shell_change_notify({ plain(folder), std::nullopt, ShellChange::Event::UpdateFolder });
    }
    refresh_recycle_bin_icon();
}

std::optional<ShellNotifier> shell_notifier_for_testing()
{
    return notifier_for_testing().with_locked([](ShellNotifier const& slot) -> std::optional<ShellNotifier> {
        if (!slot.change)
            return std::nullopt;
        return slot;
    });
}

} // namespace vumo::fileops
