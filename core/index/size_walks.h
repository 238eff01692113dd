#pragma once

// Adding up folders on disk where the name index cannot answer for them (the folder is not
// indexed, its contents are not, or the index is not ready): whole trees, the first levels of a
// tree with a report per subfolder, or one folder. Every walk lists through a FolderLister, so it
// neither knows nor cares whether the folder is local. Also the path tests that keep the walks of
// the properties count out of other users' profile folders.
//
// Walks run on their caller's thread and keep nothing between calls. The cancel flag is written
// by another thread and read without ordering.

#include "core/fs/file_system.h"
#include "core/index/sizes.h"
#include "core/model/entry.h"
#include "core/walk/dirsize.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index {

// One item of a listed folder as a size walk sees it: a file with its size, a folder with its
// name and last-write time, a link (neither counted nor followed), an item whose facts could not
// be read (the listing is then incomplete), or "." and "..", which count for nothing.
using ListedItem = ScanItem;
using ListedItemVisitor = ScanCallback;

// Lists one folder, calling the visitor once per item; fails when the folder cannot be listed.
// Whatever it lists through, it holds itself.
using FolderLister = std::function<IoResult<void>(std::string_view folder, ListedItemVisitor const& visitor)>;

// Lists through the file system's size listing. The file system must outlive the lister.
FolderLister file_system_lister(FileSystem const& fs);

// A folder met in a listing: its full path and its last-write time.
struct ListedSubfolder {
    std::string path;
    std::optional<FileTime> modified;

    friend bool operator==(ListedSubfolder const&, ListedSubfolder const&) = default;
};

// What the visitor of one listing adds to.
struct FolderTally {
    FolderTotals& totals;
    std::vector<ListedSubfolder>& subfolders;
    std::string_view folder; // the listed folder
};

// Files go into the totals, folders into the subfolders; an unreadable item makes the totals
// incomplete.
void add_listed_item(FolderTally& tally, ListedItem const& item);

// Lists one folder into `running` and gives its subfolders in listing order; none when the folder
// could not be listed (what was added before the failure stays added).
std::optional<std::vector<ListedSubfolder>> list_folder_totals(
    FolderLister const& lister, std::string_view folder, FolderTotals& running);

// The files below a folder, however deep. A subfolder that cannot be listed makes the result
// incomplete; a top folder that cannot be listed, or the cancel flag, makes it failed. Deep trees
// cost heap, not stack.
FolderTotals folder_tree_totals(FolderLister const& lister, std::string_view folder, std::atomic<bool> const& cancel);

// One subfolder summed by folder_sizes_to_depth, with the totals of its whole tree.
struct SubfolderReport {
    std::string path;
    FolderTotals totals;
    std::optional<FileTime> modified; // from the listing of its parent

    friend bool operator==(SubfolderReport const&, SubfolderReport const&) = default;
};
using FolderSizeSink = std::function<void(SubfolderReport const&)>;

// The files below a folder, reporting each subfolder of the first `depth` levels to the sink (a
// subfolder after everything below it). A subfolder whose walk failed is not reported and makes
// the result incomplete; cancelling stops at once with a failed result and no further reports.
FolderTotals folder_sizes_to_depth(FileSystem const& fs, std::string_view folder, uint64_t depth,
    std::atomic<bool> const& cancel, FolderSizeSink const& sink);

// Whether a path lies in a profile folder of another user: below the Users folder, in a folder
// is_other_users_profile accepts. The Users folder itself is nobody's.
bool is_in_other_users_profile(ProfileFilter const& filter, std::string_view path);

// The full paths of the other users' profile folders that a listing of `folder` (the Users
// folder) holds; items the listing failed on are passed over, and so are links.
std::vector<std::string> other_profile_folders(
    ProfileFilter const& filter, std::string_view folder, EntryReader& listing);

} // namespace vumo::core::index
