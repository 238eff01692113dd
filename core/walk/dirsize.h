#pragma once

// Adding up what lies below folders by walking them: bytes, bytes allocated on disk, files,
// folders and bytes per extension class. Four walker threads share one stack of folders still to
// list; the calling thread waits, hands out a progress snapshot about ten times a second, and
// stops when the cancel flag is set.

#include "core/fs/file_system.h"
#include "core/internal/windows_path.h"
#include "core/model/entry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

struct SizeTotals {
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    uint64_t files = 0;
    uint64_t folders = 0; // below the starting folders, which do not count
    std::array<uint64_t, 7> class_bytes {}; // by extension class
    bool incomplete = false; // something could not be read, or folders were left unwalked

    void add(SizeTotals const& other);
    friend bool operator==(SizeTotals const&, SizeTotals const&) = default;
};

// One subfolder of the sized folder and the bytes of every file below it.
struct SizeRow {
    std::string path;
    uint64_t bytes = 0;
    friend bool operator==(SizeRow const&, SizeRow const&) = default;
};

struct FolderSizeSummary {
    std::vector<SizeRow> rows;
    SizeTotals totals;
};

// A folder still to list, and the row or result its bytes count toward.
struct WalkJob {
    std::string path;
    size_t index = 0;
};

using FolderSizeProgress = std::function<void(FolderSizeSummary const&)>;

// Sizes one folder with a row per subfolder. None when cancelled.
std::optional<FolderSizeSummary> run_folder_size_walkers(FileSystem const& fs, std::string_view folder,
    uint64_t cluster_size, std::atomic<bool> const& cancel, FolderSizeProgress const& progress);

// What the caller of an indexed run already knows, and where its progress goes.
struct IndexedSizeProgress {
    SizeTotals base_totals;
    std::string base_folder;
    std::vector<std::string> row_names;
    std::vector<SizeTotals> row_base_totals;
    std::vector<size_t> mapping; // for merge_indexed_totals
    std::function<void(FolderSizeSummary)> callback;
};

// Sizes the jobs into `count` results, one per index. None when cancelled.
std::optional<std::vector<SizeTotals>> run_indexed_size_walkers(FileSystem const& fs, std::vector<WalkJob> jobs,
    size_t count, uint64_t cluster_size, std::atomic<bool> const& cancel, IndexedSizeProgress const& progress);

// `count` totals: entry i starts as per_index[i]; per_index[count + k] is added to entry mapping[k]
// when that lies below count.
std::vector<SizeTotals> merge_indexed_totals(
    size_t count, std::span<size_t const> mapping, std::span<SizeTotals const> per_index);

// Adds one file. Cloud placeholders take no room on disk; sparse and compressed files take what
// the system says they take; others take their size rounded up to whole clusters.
void add_file_to_totals(SizeTotals& totals, Entry const& file, std::string_view folder, uint64_t cluster_size);

// The size a sparse or compressed file takes on disk; none when the system cannot say.
std::optional<uint64_t> compressed_file_size(std::string_view path);

struct ProfileFilter {
    std::string users_folder;
    std::optional<std::string> profile_folder;
};

// Whether a folder of the Users folder is another user's profile: not "Public", and not the
// current user's own (every other name, when the own profile is unknown).
bool is_other_users_profile(ProfileFilter const& filter, std::string_view name);

// A path component as relative path comparisons see it: the prefix's text, "\" for the root,
// "." and "..", else the name; lower-cased.
std::string component_key(internal::PathElement const& element);

} // namespace vumo::core
