#pragma once

// What a recycle bin folder holds, in bytes: one entry per "$I" record file of the folder (the
// record's version, the recycled item's size and its deletion time, with the record file's own
// time and size to tell when it changed), the running total of the entries that count, and the
// cache file that keeps a folder's entries between runs so that the next count reads only the
// records that changed. The cache file comes from disk and is read without trusting it: anything
// wrong in it discards it as a whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vumo::fileops {

// A record file's time when it is not known (or before 1970, or too large in nanoseconds).
inline constexpr uint64_t unknown_record_time = ~uint64_t { 0 };

struct BinUsageEntry {
    uint64_t record_mtime_ns = unknown_record_time; // the record file's last write, ns since 1970
    uint64_t record_size = 0; // the record file's size
    uint64_t version = 0; // of the record; only 1 and 2 count towards the total
    uint64_t item_size = 0; // the recycled item's size, as recorded
    uint64_t deleted = 0; // the deletion's Windows file time, as recorded
    uint64_t generation = 0; // the full count that last saw it; 0 when it came from the cache file

    bool counts() const { return version == 1 || version == 2; }
    // Whether the record file still looks as it did when the entry was read.
    bool same_file(uint64_t mtime_ns, uint64_t size) const
    {
        return record_mtime_ns != unknown_record_time && record_mtime_ns == mtime_ns && record_size == size;
    }
    friend bool operator==(BinUsageEntry const&, BinUsageEntry const&) = default;
};

// The entries of one bin folder by "$I" file name, and their total.
struct BinUsageTable {
    std::unordered_map<std::string, BinUsageEntry> entries;
    uint64_t total = 0; // the item sizes of the entries that count; never wraps either way
};

// Inserts or replaces the entry of `name` and returns the new total.
uint64_t insert_bin_usage_entry(BinUsageTable& table, std::string name, BinUsageEntry entry);
void remove_bin_usage_entry(BinUsageTable& table, std::string const& name);

// Bytes a record file's head must have for an entry: version, size and deletion time.
inline constexpr size_t record_head_size = 24;
// The entry of a record file from its first bytes; none when fewer than 24 were read.
std::optional<BinUsageEntry> bin_usage_entry_of(
    std::span<uint8_t const> head, uint64_t mtime_ns, uint64_t record_size, uint64_t generation);

// A file time (100 ns since 1601) as nanoseconds since 1970, or unknown_record_time.
uint64_t record_time_ns(std::optional<int64_t> file_time);

// Whether two paths name the same place, component by component: "C:\a\\b\" is "C:\a\b".
bool same_bin_path(std::string_view a, std::string_view b);

// The cache file's name for a bin folder ("C.bin" for a folder on drive C:); none for a folder
// without a drive letter.
std::optional<std::string> bin_usage_cache_name(std::string_view folder);

// The cache file's bytes for the folder's table; empty when the folder's path cannot be stored.
std::string bin_usage_cache_bytes(std::string_view folder, BinUsageTable const& table);
// The entries of a cache file written for `folder` (their generation 0); none when the file is
// damaged, cut short or written for another folder.
std::optional<std::vector<std::pair<std::string, BinUsageEntry>>> read_bin_usage_cache(
    std::span<uint8_t const> bytes, std::string_view folder);

} // namespace vumo::fileops
