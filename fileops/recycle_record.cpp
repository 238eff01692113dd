#include "fileops/recycle_record.h"

#include "core/fs/local_paths.h"
#include "platform/utf.h"

#include <algorithm>
#include <vector>

namespace vumo::fileops {

namespace {

constexpr size_t header_size = 24; // version, size, deletion time
constexpr size_t version_1_end = header_size + 2 * 260; // the fixed path field of 260 units
constexpr size_t version_2_path_start = header_size + 4;

uint64_t read_u64(std::span<uint8_t const> bytes, size_t at)
{
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

uint32_t read_u32(std::span<uint8_t const> bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

void write_u64(std::string& out, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// UTF-16LE units up to the first NUL (or the end; an odd last byte is left out) as UTF-8; none
// when a surrogate is unpaired.
std::optional<std::string> path_of_units(std::span<uint8_t const> area)
{
    std::string out;
    size_t const units = area.size() / 2;
    auto unit = [&](size_t i) { return static_cast<char16_t>(area[2 * i] | (area[2 * i + 1] << 8)); };
    for (size_t i = 0; i < units; ++i) {
        char16_t const u = unit(i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF)
                return std::nullopt;
            char16_t const low = unit(++i);
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            return std::nullopt;
        append_utf8(out, u);
    }
    return out;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::optional<RecycleRecord> read_recycle_record(std::span<uint8_t const> bytes)
{
    if (bytes.size() < header_size)
        return std::nullopt;
    uint64_t const version = read_u64(bytes, 0);
    std::span<uint8_t const> area;
    if (version == 1) {
        area = bytes.subspan(header_size, std::min(bytes.size(), version_1_end) - header_size);
    } else if (version == 2) {
        if (bytes.size() < version_2_path_start)
            return std::nullopt;
        // The recorded length is not trusted: the area never runs past the file.
        uint64_t const recorded = 2 * static_cast<uint64_t>(read_u32(bytes, header_size));
        uint64_t const available = bytes.size() - version_2_path_start;
        area = bytes.subspan(version_2_path_start, static_cast<size_t>(std::min(recorded, available)));
    } else {
        return std::nullopt;
    }
    auto path = path_of_units(area);
    if (!path || core::last_component(*path).empty() || core::parent_folder(*path).empty())
        return std::nullopt;
    RecycleRecord record;
    record.size = read_u64(bytes, 8);
    uint64_t const deleted = read_u64(bytes, 16);
    if (static_cast<int64_t>(deleted) >= static_cast<int64_t>(unix_epoch_file_time))
        record.deleted = deleted;
    record.item_path = std::move(*path);
    return record;
}

RecordLayout recycle_record_layout(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 8)
        return RecordLayout::Damaged;
    if (read_u64(bytes, 0) != 2)
        return RecordLayout::Older;
    if (bytes.size() < version_2_path_start)
        return RecordLayout::Damaged;
    uint64_t const length = read_u32(bytes, header_size);
    if (length == 0 || version_2_path_start + 2 * length > bytes.size())
        return RecordLayout::Damaged;
    auto const area = bytes.subspan(version_2_path_start, static_cast<size_t>(2 * length));
    if (area[area.size() - 2] != 0 || area[area.size() - 1] != 0)
        return RecordLayout::Damaged;
    return path_of_units(area) ? RecordLayout::Current : RecordLayout::Damaged;
}

std::string write_recycle_record(RecycleRecord const& record)
{
    std::wstring const units = to_wide_nul(record.item_path);
    std::string out;
    out.reserve(version_2_path_start + 2 * (units.size() + 1));
    write_u64(out, 2);
    write_u64(out, record.size);
    write_u64(out, record.deleted.value_or(0));
    uint32_t const length = static_cast<uint32_t>(units.size() + 1); // with the terminating NUL
    for (size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    for (wchar_t const unit : units) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    out.append(2, '\0');
    return out;
}

bool is_recycled_data_path(std::string_view path)
{
    auto const prefix = core::parse_path_prefix(path);
    using Kind = core::PathPrefix::Kind;
    if (prefix.kind == Kind::None || prefix.kind == Kind::Device)
        return false;
    bool const verbatim = prefix.kind == Kind::Verbatim || prefix.kind == Kind::VerbatimUnc
        || prefix.kind == Kind::VerbatimDisk;
    auto separator = [&](char c) { return c == '\\' || (!verbatim && c == '/'); };
    std::string_view rest = path.substr(prefix.length);
    if (rest.empty() || !separator(rest.front()))
        return false;
    std::vector<std::string_view> components;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && separator(rest[i]))
            ++i;
        size_t const start = i;
        while (i < rest.size() && !separator(rest[i]))
            ++i;
        if (i > start)
            components.push_back(rest.substr(start, i - start));
    }
    if (components.empty() || !equals_ascii_case_insensitive(components.front(), "$Recycle.Bin"))
        return false;
    // Components that are not valid Unicode do not count as levels.
    std::vector<std::string_view> below;
    for (size_t c = 1; c < components.size(); ++c)
        if (is_valid_utf8(components[c]))
            below.push_back(components[c]);
    std::string_view candidate;
    if (below.size() == 1)
        candidate = below[0];
    else if (below.size() == 2 && below[0].starts_with("S-1-"))
        candidate = below[1];
    else
        return false;
    return candidate.size() > 2 && candidate.starts_with("$R");
}

bool is_recycle_bin_folder(std::string_view path)
{
    std::string_view const name = core::last_component(path);
    return is_valid_utf8(name) && equals_ascii_case_insensitive(name, "$Recycle.Bin");
}

bool is_purgeable_entry(std::string_view path)
{
    std::string_view const name = core::last_component(path);
    if (name.size() < 3 || !name.starts_with("$R") || !is_valid_utf8(name))
        return false;
    std::string_view const parent = core::parent_folder(path);
    if (parent.empty())
        return false;
    if (is_recycle_bin_folder(parent))
        return true;
    std::string_view const user = core::last_component(parent);
    std::string_view const grandparent = core::parent_folder(parent);
    return user.size() >= 4 && user.starts_with("S-1-") && is_valid_utf8(user) && !grandparent.empty()
        && is_recycle_bin_folder(grandparent);
}

} // namespace vumo::fileops
