#pragma once

// Tells the shell about changes the engine made on disk without the Windows copy engine (direct
// renames and new items, the fast paths, deletions, removals of emptied folders), so that File
// Explorer and other shell views see them. Work done through the copy engine is announced by it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::fileops {

struct FileChange {
    enum class Kind : uint8_t {
        Created,
        Removed,
        Moved,
    };
    Kind kind = Kind::Created;
    std::string path; // for a move, where it came from
    std::string to; // for a move only
    bool is_folder = false;

    static FileChange created(std::string path, bool is_folder)
    {
        return { Kind::Created, std::move(path), {}, is_folder };
    }
    static FileChange removed(std::string path, bool is_folder)
    {
        return { Kind::Removed, std::move(path), {}, is_folder };
    }
    static FileChange moved(std::string from, std::string to, bool is_folder)
    {
        return { Kind::Moved, std::move(from), std::move(to), is_folder };
    }
};

// One notice for the shell; paths are kept without a verbatim prefix.
struct ShellChange {
    enum class Event : uint8_t {
        Create, // a file was made
        MakeFolder,
        Delete, // a file was removed
        RemoveFolder,
        RenameItem, // a file got a new name or place
        RenameFolder,
        UpdateFolder, // a folder's contents changed
        UpdateItem,
    };
    std::string path;
    std::optional<std::string> to;
    Event event = Event::UpdateFolder;

    friend bool operator==(ShellChange const&, ShellChange const&) = default;
};

// The SHCNE_ value of an event.
uint32_t shell_event_value(ShellChange::Event event);

// The notices for a batch: one or three per change (a move between folders is also announced as
// a removal and an arrival) while the batch has fewer than 65 changes; from 65 on, one folder
// update per folder touched, in the order first met.
std::vector<ShellChange> shell_changes_for(std::span<FileChange const> changes);

// Sends one notice (SHChangeNotify with the paths in the shell's short form when long).
void send_shell_change_notify(ShellChange const& change);
// Has the shell redraw the recycle bin's icon (full or empty).
void refresh_recycle_bin_icon();

// Where notices go instead of the shell while a test holds one; an empty notifier gives them back
// to the shell.
struct ShellNotifier {
    std::function<void(ShellChange const&)> change;
    std::function<void()> recycle_bin_icon;
};
void set_shell_notifier_for_testing(ShellNotifier notifier);
// The test's notifier, when one is set; for the senders.
std::optional<ShellNotifier> shell_notifier_for_testing();

// Sends the notices of a batch, in order; called after the changes are done.
void notify_shell_of_changes(std::span<FileChange const> changes);

// One folder update per folder (each place once, however it is spelt), then the recycle bin's
// icon is refreshed, also when the list is empty.
void notify_folders_updated(std::span<std::string const> folders);

} // namespace vumo::fileops
