#pragma once

// A recycle bin keeps each recycled item as a pair in the user's bin folder: the item itself
// under the name "$R" + suffix, and a small information record "$I" + the same suffix holding the
// item's former path, its size and when it was deleted. This reads and writes those records, and
// tells the path of a "$R" entry. Records come from disk and may be damaged or made by anyone:
// reading never trusts a length it is given.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo::fileops {

struct RecycleRecord {
    uint64_t size = 0; // bytes of the recycled item, as recorded
    std::optional<uint64_t> deleted; // Windows file time; none when not recorded or before 1970
    std::string item_path; // the item's full path before it was recycled

    friend bool operator==(RecycleRecord const&, RecycleRecord const&) = default;
};

// The Windows file time of 1970-01-01 00:00 UTC; earlier deletion times are not shown.
inline constexpr uint64_t unix_epoch_file_time = 0x019DB1DED53E8000;

// The record in a "$I" file's bytes (layout versions 1 and 2); none when it cannot be read: too
// short, another version, a path that is not valid UTF-16 or that has no name or no parent.
std::optional<RecycleRecord> read_recycle_record(std::span<uint8_t const> bytes);

// How a "$I" file's bytes stand to the layout Windows writes now (version 2). Only a bin whose
// records are all of that layout is written by the program itself: a bin Windows keeps in an older
// layout would be left with records it reads wrongly.
enum class RecordLayout : uint8_t {
    Current = 0, // a whole version 2 record: its path fits the file and ends in a NUL
    Older = 1, // any other version
    Damaged = 2, // too short, a path that overruns the file, lacks its NUL or is not valid UTF-16
};
RecordLayout recycle_record_layout(std::span<uint8_t const> bytes);

// A record in layout version 2, the one Windows writes since Windows 10. A missing deletion
// time is written as 0.
std::string write_recycle_record(RecycleRecord const& record);

// The path names a "$R" entry directly in a bin folder: "X:\$Recycle.Bin\$R…", or one level
// deeper in a user's folder "…\$Recycle.Bin\S-1-…\$R…" (any prefix: drive, share, verbatim).
bool is_recycled_data_path(std::string_view path);

// A folder named "$Recycle.Bin" (letters in any case).
bool is_recycle_bin_folder(std::string_view path);
// An entry that may be deleted for good as a recycled item: a name beginning with "$R" (exactly)
// directly in a bin folder, or in a user's folder ("S-1-…") of one.
bool is_purgeable_entry(std::string_view path);

} // namespace vumo::fileops
