#pragma once

// The order in which a pane shows its entries: sort settings, the comparison of two entries, the
// natural order of names, date groups, and the sorts of a new listing and of a re-sort. The order
// is total (names, unique within a listing, break every tie), so unstable sorts give one result.
//
// Pure functions of their arguments, callable on any thread; the only shared state they touch is
// each entry's once-only collation key and the process's collation switch.

#include "core/model/entry.h"
#include "platform/shared_string.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::core {

enum class SortKey : uint8_t { Name, Modified, Type, Size, Created, Extension, Attributes, Dimensions };

// The names under which settings store a key: "name", "modified", "type", "size", "created",
// "extension", "attributes", "dimensions".
std::string_view sort_key_name(SortKey key);
std::optional<SortKey> sort_key_from_name(std::string_view name);

// How folders stand among files: "first" (before files when ascending, after them when
// descending), "always_first", "mixed" (sorted among files by the key alone).
enum class FolderPlacement : uint8_t { First, AlwaysFirst, Mixed };
std::string_view folder_placement_name(FolderPlacement placement);
std::optional<FolderPlacement> folder_placement_from_name(std::string_view name);

struct DateGroups {
    int64_t today = 0; // the local calendar day, counted in days since 1970-01-01
    int64_t utc_offset = 0; // seconds added to a UTC time to give local time
    friend bool operator==(DateGroups const&, DateGroups const&) = default;
};

struct ThenBy {
    bool ascending = true; // its own direction; the primary direction does not apply
    SortKey key = SortKey::Name;
    friend bool operator==(ThenBy const&, ThenBy const&) = default;
};

struct SortSettings {
    // Present while the pane groups rows by date; counts only for the primary keys Modified and
    // Created, and only while folders are not mixed.
    std::optional<DateGroups> date_groups;
    std::array<std::optional<ThenBy>, 2> then_by;
    bool ascending = true;
    bool folders_mixed = false;
    bool folders_always_first = false;
    SortKey key = SortKey::Name;

    FolderPlacement folder_placement() const;
    void set_folder_placement(FolderPlacement placement);
    bool uses_key(SortKey key) const;

    friend bool operator==(SortSettings const&, SortSettings const&) = default;
};

// Date groups, from the oldest to the newest.
enum class DateBucket : uint8_t {
    Unknown = 0, // no time
    EarlierYear = 1, // compared further by the year
    ThisYear = 2,
    LastMonth = 3,
    ThisMonth = 4,
    LastWeek = 5,
    ThisWeek = 6,
    Yesterday = 7,
    Today = 8,
    Future = 9,
};
// The catalogue key of a group's header, such as "group.last_week".
std::string_view date_bucket_header_key(DateBucket bucket);

struct BucketedDate {
    DateBucket bucket = DateBucket::Unknown;
    int64_t year = 0; // the local year of the time; 0 without a time
    friend bool operator==(BucketedDate const&, BucketedDate const&) = default;
};
// Weeks start on Monday.
BucketedDate date_bucket(int64_t today, int64_t utc_offset, std::optional<FileTime> time);

// The sort value of one type: its type name in lower case and, while locale collation is on, the
// collation key of that text.
struct TypeKey {
    SharedString folded_name;
    std::optional<SharedString> collation_key;
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};
// Type key text ("<dir>", "<link>" or the extension) to its TypeKey, built for one sort. Empty
// unless a key of the sort is Type.
using TypeKeyCache = std::unordered_map<std::string, TypeKey, TextHash, std::equal_to<>>;

// "<dir>" for a folder, "<link>" for a link to a folder, else the extension (possibly empty).
std::string_view entry_type_key(Entry const& entry);
TypeKey make_type_key(Entry const& entry);
TypeKeyCache build_type_keys(SortSettings const& settings, std::span<Entry const> entries);
TypeKeyCache build_type_keys(SortSettings const& settings, std::span<Entry const> entries, std::span<Entry const> more);

// Sizes and dimensions are passed in because a re-sort takes folder sizes and picture dimensions
// from side maps; other callers pass each entry's own size and 0.
std::strong_ordering compare_entries(SortSettings const& settings, Entry const& a, Entry const& b, uint64_t size_a,
    uint64_t size_b, uint64_t dimensions_a, uint64_t dimensions_b, TypeKeyCache const& type_keys);

// By locale keys while locale collation is on, else naturally by folded (display) names; the
// names' bytes break ties.
std::strong_ordering compare_names(Entry const& a, Entry const& b);

// Natural order of byte strings: digit runs by their value (fewer leading zeros first on equal
// values), then punctuation before digits before letters and every non-ASCII byte. Case counts:
// callers pass folded texts for a case-blind order.
std::strong_ordering natural_compare(std::string_view a, std::string_view b);

void sort_entries(SortSettings const& settings, std::span<Entry> entries);

// Side values of a re-sort, by entry name.
using NameValues = std::unordered_map<SharedString, uint64_t>;

// Copies of the entries in order; the input stays as it was. Folder sizes count while a key is
// Size (folders missing from the map count 0), dimensions while a key is Dimensions.
std::vector<Entry> resort_listing(SortSettings const& settings, std::span<Entry const> entries,
    NameValues const* folder_sizes, NameValues const* dimensions);

} // namespace vumo::core
