#pragma once

// The current user's recycled items, read straight from the volumes: each bin folder
// ("X:\$Recycle.Bin\<user's SID>", or the bin folder itself where there is no user's folder) is
// listed once, every "$I" record that has its "$R" entry is read (recycle_record.h), and the items
// go to the caller in batches of at most 64, never mixing two volumes. Nothing in a bin is
// changed, repaired or deleted here.
//
// Runs on the calling thread and blocks it.

#include "platform/error.h"
#include "platform/platform_error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

struct RecycledItem {
    std::string path; // the "$R" entry
    std::string name; // the item's name before it was recycled
    std::string deleted_from; // the folder it was in
    uint64_t size = 0; // as recorded
    std::optional<uint64_t> deleted; // Windows file time; none when unknown or before 1970
    bool is_folder = false; // the entry is a folder, not a link to one

    friend bool operator==(RecycledItem const&, RecycledItem const&) = default;
};

// Answers false to stop the listing at once.
using RecycledBatchHandler = std::function<bool(std::vector<RecycledItem> batch)>;

inline constexpr size_t recycled_batch_size = 64;

// One entry of a bin folder as listed.
struct BinFolderEntry {
    std::string name;
    bool is_folder = false; // has the folder attribute (a link to a folder too)
    bool is_link = false; // a symbolic link or junction
};

// The pairs of a bin folder, in the order of their records: the suffix after "$I"/"$R" (compared
// exactly) and whether the "$R" entry is a folder. A record without its entry is left out, and
// so is an entry without its record. `records` counts the "$I" records found.
struct BinPair {
    std::string suffix;
    bool is_folder = false;
};
std::vector<BinPair> pair_bin_entries(std::vector<BinFolderEntry> const& entries, size_t& records);

// Lists the bins of the user `sid` on the given volume roots ("C:\"), in their order. A volume
// without a bin, or whose bin cannot be listed, gives nothing; unreadable records are left out
// and counted in one warning per volume.
void list_recycle_bins(
    std::vector<std::string> const& volume_roots, std::string_view sid, RecycledBatchHandler const& on_batch);

// What the shell gives of one item of its Recycle Bin folder; an answer it could not give is none.
struct ShellBinEntry {
    std::optional<std::string> parsing_path; // the "$R" entry's path
    std::optional<std::string> display_name;
    std::optional<std::string> deleted_from;
    std::optional<uint64_t> deleted; // Windows file time
    std::optional<uint64_t> size;
    bool is_folder = false; // a folder that is not a link
};
// The item the listing shows for a shell entry; none for an entry without its path, name or
// folder, or whose path is no recycled entry. A file's name gets the extension its entry has
// when the shell's name hides it.
std::optional<RecycledItem> recycled_item_of_shell_entry(ShellBinEntry const& entry);

// The shell's entries one at a time; none once all were given.
using ShellBinEntries = std::function<std::optional<ShellBinEntry>()>;
void list_shell_bin_entries(ShellBinEntries const& next, RecycledBatchHandler const& on_batch);

// Every recycled item of the current user: read from the volumes' bins by the user's SID, or,
// when the SID is unknown, through the shell's Recycle Bin folder (COM on the calling thread).
// Fails only when the shell's folder cannot be reached.
Result<void, PlatformError> list_recycle_bin(RecycledBatchHandler const& on_batch);
Result<void, PlatformError> list_recycle_bin(RecycledBatchHandler const& on_batch,
    std::optional<std::string> const& sid, std::function<Result<ShellBinEntries, PlatformError>()> const& shell);

// The roots of the fixed drives that are not folders substituted as drives, in letter order.
std::vector<std::string> fixed_volume_roots();

// The SID of the user the process runs as, in its text form ("S-1-5-21-…").
std::optional<std::string> process_user_sid();
// A SID (a PSID) in its text form; none for a null or unreadable one.
std::optional<std::string> sid_to_text(void* sid);

} // namespace vumo::fileops
