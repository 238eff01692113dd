#include "core/watch/change_records.h"

#include "core/watch/watch_paths.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <cstring>

namespace vumo::core {

namespace {

constexpr std::string_view log_target = "vumo_core::winfs";

// Readers of little-endian fields. Callers have checked that offset + size lies within bytes.
uint32_t read_u32(std::span<std::byte const> bytes, size_t offset)
{
    uint8_t b[4];
    std::memcpy(b, bytes.data() + offset, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t read_u64(std::span<std::byte const> bytes, size_t offset)
{
    return uint64_t(read_u32(bytes, offset)) | uint64_t(read_u32(bytes, offset + 4)) << 32;
}

// The name's UTF-16 units (length / 2 of them) in the lossless UTF-8 form.
std::string read_name(std::span<std::byte const> bytes, size_t offset, uint32_t length)
{
    std::wstring units;
    units.reserve(length / 2);
    for (size_t k = 0; k + 1 < length; k += 2) {
        auto const lo = static_cast<uint8_t>(bytes[offset + k]);
        auto const hi = static_cast<uint8_t>(bytes[offset + k + 1]);
        units.push_back(static_cast<wchar_t>(lo | hi << 8));
    }
    return to_wtf8(units);
}

bool name_holds_tilde(std::span<std::byte const> bytes, size_t offset, uint32_t length)
{
    for (size_t k = 0; k + 1 < length; k += 2)
        if (static_cast<uint8_t>(bytes[offset + k]) == '~' && static_cast<uint8_t>(bytes[offset + k + 1]) == 0)
            return true;
    return false;
}

// A time is kept when, read as signed, it is not negative.
std::optional<int64_t> record_time(uint64_t raw)
{
    auto const value = static_cast<int64_t>(raw);
    return value < 0 ? std::nullopt : std::optional<int64_t>(value);
}

struct ExtendedRecord {
    uint32_t action;
    int64_t creation_raw;
    int64_t modification_raw;
    uint64_t size;
    uint32_t attributes;
    uint32_t reparse_tag;
    size_t name_offset;
    uint32_t name_length;
};

Error unreadable(size_t offset, size_t total, std::string_view why)
{
    return Error::from_kind(ErrorKind::InvalidInput,
        fmt::format("unreadable change record at offset {} of {} bytes: {}", offset, total, why));
}

FolderChange to_folder_change(std::string_view folder, std::span<std::byte const> bytes, ExtendedRecord const& r)
{
    auto path = join_child_path(folder, read_name(bytes, r.name_offset, r.name_length));
    if (r.action == change_record::removed || r.action == change_record::renamed_old_name)
        return FolderChange::removed(std::move(path));

    auto const name = final_component(path);
    // A name with a tilde may be a short 8.3 alias of the real one; without attributes the
    // record carries no facts at all.
    if (!name || r.attributes == 0 || name_holds_tilde(bytes, r.name_offset, r.name_length))
        return FolderChange::needs_stat(std::move(path));

    auto const kind = entry_kind_from_attributes(r.attributes, r.reparse_tag);
    uint64_t const size = kind.is_file() ? r.size : 0;
    auto entry = new_entry(lossy_text(*name), kind, size, record_time(r.modification_raw), r.attributes);
    entry.created = record_time(r.creation_raw);
    return FolderChange::upsert(std::move(path), std::move(entry));
}

} // namespace

std::vector<std::string> parse_plain_records(std::string_view folder, std::span<std::byte const> bytes)
{
    namespace layout = change_record;
    std::vector<std::string> paths;
    size_t offset = 0;
    while (offset <= bytes.size() && bytes.size() - offset >= layout::plain_name) {
        uint32_t const next = read_u32(bytes, offset + layout::plain_next_offset);
        uint32_t const name_length = read_u32(bytes, offset + layout::plain_name_length);
        if (bytes.size() - offset - layout::plain_name < name_length)
            break;
        paths.push_back(join_child_path(folder, read_name(bytes, offset + layout::plain_name, name_length)));
        if (next == 0)
            break;
        offset += next;
    }
    return paths;
}

Result<std::vector<FolderChange>> parse_extended_records(std::string_view folder, std::span<std::byte const> bytes)
{
    namespace layout = change_record;
    std::vector<ExtendedRecord> records;
    size_t offset = 0;
    // Offsets grow by at least 84 per record, and `offset` stays within the buffer before each
    // read, so neither the loop nor the sums can overflow.
    while (true) {
        if (offset > bytes.size() || bytes.size() - offset < layout::extended_name)
            return unreadable(offset, bytes.size(), "its fixed part does not fit");
        uint32_t const next = read_u32(bytes, offset + layout::extended_next_offset);
        uint32_t const action = read_u32(bytes, offset + layout::extended_action);
        uint32_t const name_length = read_u32(bytes, offset + layout::extended_name_length);
        if (bytes.size() - offset - layout::extended_name < name_length)
            return unreadable(offset, bytes.size(), fmt::format("its name of {} bytes does not fit", name_length));
        if (next != 0 && (next < layout::extended_name + uint64_t(name_length) || next % 4 != 0))
            return unreadable(offset, bytes.size(), fmt::format("bad next offset {}", next));
        if (action < layout::added || action > layout::renamed_new_name)
            return unreadable(offset, bytes.size(), fmt::format("unknown action {}", action));
        if (name_length % 2 != 0)
            return unreadable(offset, bytes.size(), fmt::format("odd name length {}", name_length));
        records.push_back({
            .action = action,
            .creation_raw = static_cast<int64_t>(read_u64(bytes, offset + layout::extended_creation_time)),
            .modification_raw = static_cast<int64_t>(read_u64(bytes, offset + layout::extended_modification_time)),
            .size = read_u64(bytes, offset + layout::extended_file_size),
            .attributes = read_u32(bytes, offset + layout::extended_attributes),
            .reparse_tag = read_u32(bytes, offset + layout::extended_reparse_tag),
            .name_offset = offset + layout::extended_name,
            .name_length = name_length,
        });
        if (next == 0)
            break;
        offset += next;
    }
    std::vector<FolderChange> changes;
    changes.reserve(records.size());
    for (auto const& record : records)
        changes.push_back(to_folder_change(folder, bytes, record));
    return changes;
}

void deliver_watch_report(
    WatchCallback const& callback, bool wants_changes, std::string_view folder, WatchReport report)
{
    if (wants_changes) {
        if (auto* paths = report.paths()) {
            std::vector<FolderChange> changes;
            changes.reserve(paths->size());
            for (auto& path : *paths)
                changes.push_back(FolderChange::needs_stat(std::move(path)));
            report = WatchReport::of_changes(std::move(changes));
        }
    } else if (auto* changes = report.changes()) {
        std::vector<std::string> paths;
        paths.reserve(changes->size());
        for (auto& change : *changes)
            paths.push_back(std::move(change.path));
        report = WatchReport::of_paths(std::move(paths));
    }
    // The callback is the caller's code running on the port thread; whatever it throws must not
    // end the thread that serves every other watch.
    try {
        callback(std::move(report));
    } catch (...) {
        VUMO_LOG_ERROR(log_target, "folder watch handler panicked: {}", folder);
    }
}

} // namespace vumo::core
