#pragma once

// Where a path lives: inside a cloud sync root or not, the sync states of a folder's items (for
// the list's cloud badges), a drive's letter and whether its disk seeks, and ejecting a drive
// through the shell. Nothing here reports an error: when Windows cannot answer, the answer is
// no, none or undecided.
//
// The state rules run over a CloudFiles value, so that tests can give them their own; the
// Windows one reads placeholders through the Cloud Files library, loaded on demand.

#include "platform/channel.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/shared_string.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo {

// Whether the path lies inside a cloud sync root; false without the Cloud Files library.
bool in_cloud_sync_root(std::string_view path);
// Logs once per process how Windows shows cloud placeholders to this process.
void log_placeholder_mode_once();
// The placeholder compatibility mode of this process, or none when Windows has no such query.
std::optional<int8_t> placeholder_compatibility_mode();
std::string placeholder_mode_line(std::optional<int8_t> mode);

// The upper-case letter of "c:" or "C:\"; none for anything else.
std::optional<char> parse_drive_letter(std::string_view text);
// A handle with no access rights, for I/O-control queries of a volume ("\\.\C:") or device.
std::optional<UniqueFile> open_device_for_query(std::string_view path);
// Whether the disk of a drive root ("D:\") has a seek penalty (a rotating disk). False when it
// cannot be told, and for anything that is not a drive root.
bool drive_seek_penalty(std::string_view root);

// What one file's placeholder information says.
enum class PlaceholderState : uint8_t {
    NotInSync,
    InSync,
    Unknown,
};

// The facility the state rules ask; the Windows one is windows_cloud_files().
class CloudFiles {
public:
    virtual ~CloudFiles() = default;
    virtual bool library_available() = 0;
    virtual bool in_sync_root(std::string_view folder) = 0;
    virtual void log_mode_once() = 0;
    virtual PlaceholderState placeholder_state(std::string const& path) = 0;
    // System.StorageProviderState of an item; none when the shell cannot give it. Called on a
    // thread with COM set up by provider_state_session.
    virtual std::optional<uint32_t> provider_state(std::string const& path) = 0;
    // Sets up what provider_state needs on the calling thread; false when it cannot.
    virtual bool begin_provider_session() = 0;
    virtual void end_provider_session() = 0;
};
CloudFiles& windows_cloud_files();

// Placeholders are read for at most this many items of a folder.
inline constexpr size_t placeholder_budget = 20000;

// Walks a folder's items, reading placeholders until one is not in sync. The budget counts
// every item looked at, across calls.
class UnsyncedItemWalker {
public:
    UnsyncedItemWalker(CloudFiles& files, std::string folder, std::span<SharedString const> items, size_t budget)
        : m_files(files)
        , m_folder(std::move(folder))
        , m_items(items)
        , m_budget(budget)
    {
    }
    std::optional<SharedString> next();

private:
    CloudFiles& m_files;
    std::string m_folder;
    std::span<SharedString const> m_items;
    size_t m_budget;
    size_t m_next = 0;
};

struct UnsyncedItems {
    bool known = false;
    std::vector<SharedString> not_in_sync;
    std::vector<SharedString> second; // always empty: kept for the slot's shape
};
// The items of a folder in a sync root that are not in sync; `known` false outside a sync root
// or without the Cloud Files library.
UnsyncedItems cloud_unsynced_items(
    std::string_view folder, std::span<SharedString const> items, CloudFiles& files = windows_cloud_files());

struct SyncSplit {
    std::vector<SharedString> undecided;
    std::vector<SharedString> not_in_sync;
};
// Items whose state could not be read (or that lie beyond the budget) and items not in sync;
// items in sync are in neither list.
SyncSplit split_by_sync_state(
    std::string_view folder, std::span<SharedString const> items, CloudFiles& files = windows_cloud_files());

struct FlaggedItem {
    SharedString name;
    bool flag = false;
};
// Items whose provider state, as the shell reports it, is 4, or 10 when the item's flag is set.
std::vector<SharedString> items_with_provider_state(
    std::string_view folder, std::span<FlaggedItem const> items, CloudFiles& files = windows_cloud_files());

// The folder's path joined with an item's name, one backslash between.
std::string join_item_path(std::string_view folder, std::string_view name);

// One request to eject a drive through the shell's "eject" verb; the outcome goes back on
// `outcome`.
struct EjectRequest {
    std::string path;
    Sender<Result<void>> outcome;
};
Result<void> eject_with_shell_verb(std::string_view path);
void eject_with_shell_verb(EjectRequest request);
// The body of a thread that runs one request.
void run_shell_eject_thread(EjectRequest request);

} // namespace vumo
