#pragma once

// Windows change records and the reports that folder watches hand to their callbacks.
//
// A completed read of a folder watch leaves up to 64 KiB of change records, one after another.
// Two layouts exist: the plain one (a name only) and the extended one, which also carries the
// item's times, size and attributes, so that an added or changed item can be shown without
// reading it again. The parsers trust nothing in the buffer: every offset and length is checked
// against the number of bytes the read returned.
//
// Pure logic: no Windows header, so it also builds natively for fuzzing.

#include "core/fs/file_system.h"
#include "core/model/entry.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// The plain record (FILE_NOTIFY_INFORMATION), little-endian, records 4-byte aligned:
//   0 NextEntryOffset (0 ends the list)   4 Action   8 FileNameLength (bytes)   12 FileName (UTF-16)
// The extended record (FILE_NOTIFY_EXTENDED_INFORMATION):
//   0 NextEntryOffset   4 Action   8 CreationTime   16 LastModificationTime   24 LastChangeTime
//   32 LastAccessTime   40 AllocatedLength   48 FileSize   56 FileAttributes   60 ReparsePointTag
//   64 FileId   72 ParentFileId   80 FileNameLength   84 FileName (UTF-16)
namespace change_record {
inline constexpr size_t plain_next_offset = 0;
inline constexpr size_t plain_name_length = 8;
inline constexpr size_t plain_name = 12;

inline constexpr size_t extended_next_offset = 0;
inline constexpr size_t extended_action = 4;
inline constexpr size_t extended_creation_time = 8;
inline constexpr size_t extended_modification_time = 16;
inline constexpr size_t extended_file_size = 48;
inline constexpr size_t extended_attributes = 56;
inline constexpr size_t extended_reparse_tag = 60;
inline constexpr size_t extended_name_length = 80;
inline constexpr size_t extended_name = 84;

enum Action : uint32_t {
    added = 1,
    removed = 2,
    modified = 3,
    renamed_old_name = 4,
    renamed_new_name = 5,
};
} // namespace change_record

// One change of a watched folder, for callbacks that want changes.
struct FolderChange {
    enum class Kind : uint8_t {
        Upsert, // added or changed; `entry` holds the facts the record itself carried
        NeedsStat, // added, changed or renamed to this name; its facts must be read
        Removed, // removed, or renamed away from this name
    };

    Kind kind;
    std::string path; // the item's full path (lossless form)
    std::optional<Entry> entry; // Upsert only

    static FolderChange upsert(std::string path, Entry entry)
    {
        return { Kind::Upsert, std::move(path), std::move(entry) };
    }
    static FolderChange needs_stat(std::string path) { return { Kind::NeedsStat, std::move(path), std::nullopt }; }
    static FolderChange removed(std::string path) { return { Kind::Removed, std::move(path), std::nullopt }; }
};

// What a watch callback receives, one per call: the overflow notice, the changes (for a callback
// that wants changes) or the changed items' full paths (for one that wants paths), in record order.
struct WatchReport {
    // Not a std::variant: GCC 12 warns falsely about moving one through a channel's queue.
    enum class Form : uint8_t {
        Overflow,
        Changes,
        Paths,
    };
    Form form = Form::Overflow;
    std::vector<FolderChange> change_list; // Changes only
    std::vector<std::string> path_list; // Paths only

    static WatchReport overflow() { return {}; }
    static WatchReport of_changes(std::vector<FolderChange> changes)
    {
        return { Form::Changes, std::move(changes), {} };
    }
    static WatchReport of_paths(std::vector<std::string> paths) { return { Form::Paths, {}, std::move(paths) }; }

    bool is_overflow() const { return form == Form::Overflow; }
    // Null unless the report holds that form.
    std::vector<FolderChange>* changes() { return form == Form::Changes ? &change_list : nullptr; }
    std::vector<std::string>* paths() { return form == Form::Paths ? &path_list : nullptr; }
    std::vector<FolderChange> const* changes() const { return form == Form::Changes ? &change_list : nullptr; }
    std::vector<std::string> const* paths() const { return form == Form::Paths ? &path_list : nullptr; }
};

// A watch callback shared by a watch and whoever may open that watch again.
using SharedWatchCallback = std::shared_ptr<WatchCallback const>;

// The full paths of the plain records in `bytes`, in order. A record that does not fit ends the
// list; the paths before it are kept. The action is not read, so a rename gives both names
// without telling which is which.
std::vector<std::string> parse_plain_records(std::string_view folder, std::span<std::byte const> bytes);

// The changes of the extended records in `bytes`, in order; an error of kind InvalidInput that
// names the first record failing a check (it does not fit, its next offset is too small or not a
// multiple of 4, its action is unknown, its name length is odd). Nothing of such a buffer is used.
Result<std::vector<FolderChange>> parse_extended_records(std::string_view folder, std::span<std::byte const> bytes);

// Converts `report` to what the callback takes (`wants_changes`: changes, else paths) and calls
// it. A callback that throws is logged with `folder` and the watch goes on.
void deliver_watch_report(
    WatchCallback const& callback, bool wants_changes, std::string_view folder, WatchReport report);

} // namespace vumo::core
