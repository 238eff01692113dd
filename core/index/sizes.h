#pragma once

// Folder sizes answered from the name index instead of the disk. The details view and the
// properties count ask for the totals of every subfolder of one folder; one forward pass over an
// installed index's entries answers them, with the recent changes of the overlay applied. Folders
// whose contents the index does not hold come back by path, for the caller to take from their
// summary or to walk.
//
// Also the lookups shared with the subtree listing (a folder path to its entry, an entry's
// children, the overlay's changes that concern one folder) and the records the index service
// keeps for readers of the index: the cache of computed folder sizes and the readiness of its
// roots.
//
// Nothing here locks except where a function says so; every function runs on the caller's thread.

#include "core/index/overlay.h"
#include "core/index/storage.h"
#include "platform/locked.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::core::index {

// Detailed statistics of a set of files and folders. The first eleven values are those of a
// summary slot, in the same order.
struct FolderStats {
    uint64_t bytes = 0;
    uint64_t allocated = 0; // sizes rounded up to the allocation unit; offline files take none
    uint64_t files = 0;
    uint64_t folders = 0;
    std::array<uint64_t, 7> class_bytes {}; // by extension_index_class
    bool incomplete = false; // some part could not be counted

    friend bool operator==(FolderStats const&, FolderStats const&) = default;
};

// The eleven values of a summary slot as statistics.
FolderStats folder_stats_of_summary(std::span<uint64_t const, summary_value_count> values);

// The plain result of summing a folder, from the index or from a walk of the disk.
struct FolderTotals {
    static constexpr uint8_t complete = 0;
    static constexpr uint8_t incomplete = 1; // something below the top could not be listed
    static constexpr uint8_t failed = 2; // the top could not be listed, or the walk was cancelled

    uint64_t bytes = 0;
    uint64_t files = 0;
    uint8_t status = complete; // with failed, the counters mean nothing

    friend bool operator==(FolderTotals const&, FolderTotals const&) = default;
};

// Statistics that the properties count computed by walking a folder.
struct CachedStats {
    uint64_t stamp = 0; // the cache's stamp_counter, read before the walk began
    uint64_t cluster_size = 0; // the allocation unit the stats were computed with
    FolderStats stats;
};

// Kept by the index service behind a mutex of its own. Keys are location_lookup_key of a folder.
struct FolderSizeCache {
    std::unordered_map<std::string, uint64_t> change_stamps; // the last change recorded inside each folder
    std::unordered_map<std::string, CachedStats> computed;
    uint64_t stamp_counter = 0; // the last stamp handed out
};

// The index service learnt of a change inside `folder`.
void record_folder_change(FolderSizeCache& cache, std::string_view folder);

// Keeps what a walk begun at `stamp` computed, unless the folder changed after that stamp.
void store_computed_folder_size(
    FolderSizeCache& cache, std::string_view folder, uint64_t stamp, uint64_t cluster_size, FolderStats const& stats);

enum class ClusterCheck : bool { No, Yes };

// The statistics of a folder whose contents the index only summarises: the summary itself while
// nothing changed inside the folder (and the allocation unit, when it matters, is the summary's
// 4096 bytes), else a computed entry that is still current; none when the caller must walk.
std::optional<FolderStats> cached_folder_size(FolderSizeCache const& cache, std::string_view path,
    FolderStats const& index_summary, ClusterCheck check_cluster, uint64_t cluster_size);

// Adds one file: its bytes, its allocated bytes (none when offline; the size itself when the
// allocation unit is 0), one file, and its bytes to the class of its last extension.
void classify_file_size(FolderStats& stats, std::string_view name, uint64_t size, uint64_t cluster_size, bool offline);

// What the index service tells readers of the index about each of its roots, by root number (a
// missing byte counts as 0), and about rebuilds.
struct RebuildStamps {
    uint64_t wanted = 0; // the stamp a rebuild is wanted to reach
    uint64_t finished = 0; // the wanted stamp read at the start of the last finished rebuild
    bool wanted_valid = false;
};

struct IndexReadiness {
    // 0 not indexed; 1 indexed, but current only while the root's change journal is followed;
    // anything else indexed.
    Locked<std::vector<uint8_t>> root_index_states;
    Locked<std::vector<uint8_t>> root_follow_states; // 1: the root's change journal is followed
    std::atomic<uint8_t> refusal { 0 }; // non-zero: subtree listings are refused
    Locked<RebuildStamps> rebuild_stamps;
};

// Whether folder sizes below root number `root` may come from the index: the root is indexed and
// its change journal followed.
bool ready_for_folder_sizes(IndexReadiness const& readiness, size_t root);

struct ResolvedEntry {
    bool found = false; // the path leads to a folder whose contents are in the index
    uint32_t entry = 0; // the entry reached, found or not
};

// The entry of a folder path. Uses the child lists when the index has them, else one pass over
// the entries that reads the cancel flag every 65,536 entries (cancelled: not found).
ResolvedEntry resolve_folder_entry(GlobalIndex const& index, std::string_view path, std::atomic<bool> const& cancel);

// Ascending; empty when the entry has no children or the index no child lists.
std::span<uint32_t const> entry_children(GlobalIndex const& index, uint32_t entry);

// A copy of the overlay's changes at or below `folder`, with the removals of the folder and of
// its ancestors, so that a long pass runs without the overlay's lock. The caller holds that lock.
IndexOverlay overlay_view_for_folder(IndexOverlay const& overlay, std::string_view folder);

struct SummarizedFolder {
    std::string path;
    FolderStats stats; // the summary slot's values

    friend bool operator==(SummarizedFolder const&, SummarizedFolder const&) = default;
};

// What the index says about one direct subfolder and everything below it.
struct SubfolderSizes {
    std::string name; // as stored; for a subfolder only the overlay knows, as its path spells it
    // Folders at or below the subfolder whose contents are not indexed and have no usable
    // summary: the caller walks them.
    std::vector<std::string> walk_paths;
    // Folders at or below the subfolder whose contents are summarised.
    std::vector<SummarizedFolder> summarized;
    FolderTotals totals; // the files the index and the overlay hold below the subfolder
    FolderStats stats; // the same files and the folders below; detailed only

    friend bool operator==(SubfolderSizes const&, SubfolderSizes const&) = default;
};

struct FolderSizes {
    FolderStats own; // the files directly in the folder, and its direct subfolders; detailed only
    // In index order, then those only the overlay knows.
    std::vector<SubfolderSizes> subfolders;
};

enum class SizeDetail : bool { Totals, Detailed };

// The sizes of every direct subfolder of `folder`, from the index and the folder's view of the
// overlay. None, for the caller to walk the disk, when the folder or an ancestor was removed,
// when the index does not hold the folder with its contents, or when cancelled.
std::optional<FolderSizes> index_folder_sizes(GlobalIndex const& index, std::string_view folder,
    IndexOverlay const& view, SizeDetail detail, uint64_t cluster_size, std::atomic<bool> const& cancel);

} // namespace vumo::core::index
