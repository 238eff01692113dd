#include "core/thumb_cache/thumb_cache_format.h"

#include "core/internal/decimal.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

namespace vumo::core {

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t unix_epoch_file_time = 116'444'736'000'000'000;

void put_u32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_u64(Bytes& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t get_u32(std::span<uint8_t const> bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

uint64_t get_u64(std::span<uint8_t const> bytes, size_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

void set_u64(Bytes& out, size_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

uint64_t fnv1a64(std::span<uint8_t const> bytes, uint64_t hash)
{
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

Bytes thumb_cache_key(MediaKey const& key)
{
    Bytes out;
    out.reserve(key.path.size() + 29);
    out.insert(out.end(), key.path.begin(), key.path.end());
    out.push_back(0);
    if (key.modified && *key.modified >= unix_epoch_file_time) {
        // Nanoseconds fit in 64 bits until the year 2554; the upper half of the u128 is zero.
        unsigned __int128 const nanoseconds
            = static_cast<unsigned __int128>(static_cast<uint64_t>(*key.modified - unix_epoch_file_time)) * 100;
        put_u64(out, static_cast<uint64_t>(nanoseconds));
        put_u64(out, static_cast<uint64_t>(nanoseconds >> 64));
    } else {
        out.insert(out.end(), 16, 0xFF);
    }
    put_u64(out, key.file_size);
    put_u32(out, key.size);
    return out;
}

std::string thumb_segment_file_name(uint32_t number) { return fmt::format("thumbs-{:08}.pack", number); }

std::optional<uint32_t> parse_thumb_segment_file_name(std::string_view name)
{
    constexpr std::string_view prefix = "thumbs-";
    constexpr std::string_view suffix = ".pack";
    if (name.size() < 12 || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    std::string_view const digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    auto const value = internal::parse_decimal(digits, UINT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

Bytes encode_thumb_record(std::span<uint8_t const> key, std::span<uint8_t const> data)
{
    Bytes record;
    record.reserve(16 + key.size() + data.size());
    put_u32(record, static_cast<uint32_t>(key.size() + data.size() + 12));
    put_u64(record, 0);
    put_u32(record, static_cast<uint32_t>(key.size()));
    record.insert(record.end(), key.begin(), key.end());
    record.insert(record.end(), data.begin(), data.end());
    set_u64(record, 4, fnv1a64(std::span(record).subspan(12)));
    return record;
}

bool is_valid_thumb_record(std::span<uint8_t const> record)
{
    if (record.size() < 16 || get_u32(record, 0) != record.size() - 4)
        return false;
    if (get_u64(record, 4) != fnv1a64(record.subspan(12)))
        return false;
    return get_u32(record, 12) <= record.size() - 16;
}

std::span<uint8_t const> thumb_record_key(std::span<uint8_t const> record)
{
    return record.subspan(16, get_u32(record, 12));
}

std::span<uint8_t const> thumb_record_data(std::span<uint8_t const> record)
{
    return record.subspan(16 + get_u32(record, 12));
}

Bytes write_thumb_index(std::span<ThumbIndexSegment const> segments, std::span<ThumbIndexRecord const> entries)
{
    Bytes out(thumb_index_magic.begin(), thumb_index_magic.end());
    out.reserve(32 + 20 * segments.size() + 28 * entries.size());
    put_u64(out, segments.size());
    for (auto const& segment : segments) {
        put_u32(out, segment.number);
        put_u64(out, segment.used);
        put_u64(out, segment.stamp);
    }
    put_u64(out, entries.size());
    for (auto const& entry : entries) {
        put_u64(out, entry.key_hash);
        put_u32(out, entry.segment);
        put_u32(out, entry.offset);
        put_u32(out, entry.length);
        put_u64(out, entry.stamp);
    }
    put_u64(out, fnv1a64(out));
    return out;
}

std::optional<ThumbIndex> read_thumb_index(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 24)
        return std::nullopt;
    size_t const body = bytes.size() - 8;
    if (get_u64(bytes, body) != fnv1a64(bytes.first(body)))
        return std::nullopt;
    if (std::memcmp(bytes.data(), thumb_index_magic.data(), 8) != 0)
        return std::nullopt;

    ThumbIndex index;
    size_t at = 8;
    if (body - at < 8)
        return std::nullopt;
    uint64_t const segment_count = get_u64(bytes, at);
    at += 8;
    for (uint64_t i = 0; i < segment_count; ++i) {
        if (body - at < 20)
            return std::nullopt;
        ThumbIndexSegment segment { get_u32(bytes, at), get_u64(bytes, at + 4), get_u64(bytes, at + 12) };
        at += 20;
        auto same = std::ranges::find(index.segments, segment.number, &ThumbIndexSegment::number);
        if (same != index.segments.end())
            *same = segment;
        else
            index.segments.push_back(segment);
    }
    if (body - at < 8)
        return std::nullopt;
    uint64_t const entry_count = get_u64(bytes, at);
    at += 8;
    if (entry_count > (body - at) / 28)
        return std::nullopt;
    index.entries.reserve(static_cast<size_t>(entry_count));
    for (uint64_t i = 0; i < entry_count; ++i, at += 28) {
        index.entries.push_back({ get_u64(bytes, at), get_u32(bytes, at + 8), get_u32(bytes, at + 12),
            get_u32(bytes, at + 16), get_u64(bytes, at + 20) });
    }
    return index;
}

ThumbTailScan scan_thumb_segment_tail(ReadExactAt const& read, uint64_t from, uint64_t file_length)
{
    // Reads go through one 64 KiB window; a record larger than it is read on its own.
    constexpr size_t window_size = 64 * 1024;
    Bytes window;
    uint64_t window_start = 0;
    auto read_range = [&](uint64_t offset, size_t length, Bytes& out) -> bool {
        if (offset >= window_start && offset + length <= window_start + window.size()) {
            auto const begin = window.begin() + static_cast<ptrdiff_t>(offset - window_start);
            out.assign(begin, begin + static_cast<ptrdiff_t>(length));
            return true;
        }
        if (length >= window_size) {
            out.assign(length, 0);
            return read(offset, out);
        }
        uint64_t const span = std::min<uint64_t>(window_size, file_length - std::min(file_length, offset));
        if (span < length)
            return false;
        window.assign(static_cast<size_t>(span), 0);
        window_start = offset;
        if (!read(offset, window)) {
            window.clear();
            return false;
        }
        out.assign(window.begin(), window.begin() + static_cast<ptrdiff_t>(length));
        return true;
    };

    ThumbTailScan scan;
    scan.valid_end = from;
    uint64_t position = from;
    Bytes record;
    Bytes length_field;
    for (;;) {
        if (position >= (uint64_t { 1 } << 32))
            break;
        if (!read_range(position, 4, length_field))
            break;
        uint32_t const body = get_u32(length_field, 0);
        if (body < thumb_record_min_body || body > thumb_record_max_body)
            break;
        uint64_t const end = position + body + 4;
        if (end > file_length)
            break;
        if (!read_range(position, body + 4, record))
            break;
        if (is_valid_thumb_record(record)) {
            scan.records.push_back({ fnv1a64(thumb_record_key(record)), static_cast<uint32_t>(position), body + 4 });
            scan.valid_end = end;
        }
        position = end;
    }
    return scan;
}

} // namespace vumo::core
