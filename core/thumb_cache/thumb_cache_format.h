#pragma once

// What lies on disk in the thumbnail cache folder, and nothing else: the key bytes of a picture,
// the records with their checksum, the segment files' names and headers, the index checkpoint,
// and the scan that finds the records appended to a segment after the index was written. The
// store that uses them is thumb_cache.h.
//
//   thumbs.lock           held locked by the running copy; never written
//   thumbs.index          the checkpoint: segments, and where each record lies (magic VUMTIDX1)
//   thumbs.index.tmp      an index being saved, then renamed over thumbs.index
//   thumbs-<n>.pack       segments: a 16-byte header (magic VUMTSEG1, creation stamp), then records
//
// Integers are little-endian; checksums FNV-1a with 64 bits. A record is
//   u32 L (bytes that follow) | u64 checksum of what follows it | u32 key length K | key | data
// and is L + 4 bytes long, 12 <= L <= 16 MiB.
//
// Every reader here keeps to the bytes it is given; damaged input is refused or skipped, never
// trusted. Pure functions: any thread.

#include "core/media/media_key.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view thumb_segment_magic = "VUMTSEG1";
inline constexpr std::string_view thumb_index_magic = "VUMTIDX1";
inline constexpr uint64_t thumb_segment_header_size = 16;
inline constexpr uint32_t thumb_record_min_body = 12;
inline constexpr uint32_t thumb_record_max_body = 16'777'216;

uint64_t fnv1a64(std::span<uint8_t const> bytes, uint64_t hash = 0xcbf29ce484222325ull);

// path (WTF-8), 0x00, u128 nanoseconds since 1970 (all ones when absent or earlier), u64 file
// size, u32 pixel size. The kind is left out.
Bytes thumb_cache_key(MediaKey const& key);

// "thumbs-" and the number padded to eight digits, ".pack".
std::string thumb_segment_file_name(uint32_t number);
// The segment number a file name stands for: "thumbs-", an unsigned decimal that fits 32 bits
// (a leading '+' and leading zeros allowed), ".pack".
std::optional<uint32_t> parse_thumb_segment_file_name(std::string_view name);

// The whole record for a key and its data. The caller keeps K + D + 12 within the limit.
Bytes encode_thumb_record(std::span<uint8_t const> key, std::span<uint8_t const> data);
// A record as read back: its length field matches, its checksum holds, its key fits.
bool is_valid_thumb_record(std::span<uint8_t const> record);
std::span<uint8_t const> thumb_record_key(std::span<uint8_t const> record);
std::span<uint8_t const> thumb_record_data(std::span<uint8_t const> record);

struct ThumbIndexSegment {
    uint32_t number = 0;
    uint64_t used = 0; // header included
    uint64_t stamp = 0;
    friend bool operator==(ThumbIndexSegment const&, ThumbIndexSegment const&) = default;
};
struct ThumbIndexRecord {
    uint64_t key_hash = 0;
    uint32_t segment = 0;
    uint32_t offset = 0;
    uint32_t length = 0; // L + 4
    uint64_t stamp = 0;
    friend bool operator==(ThumbIndexRecord const&, ThumbIndexRecord const&) = default;
};
struct ThumbIndex {
    std::vector<ThumbIndexSegment> segments; // a later entry of a number replaces an earlier one
    std::vector<ThumbIndexRecord> entries;
};

// The whole index file, trailer included.
Bytes write_thumb_index(std::span<ThumbIndexSegment const> segments, std::span<ThumbIndexRecord const> entries);
// None for a file that is too short, fails its checksum, lacks the magic or promises more than
// it holds.
std::optional<ThumbIndex> read_thumb_index(std::span<uint8_t const> bytes);

// Reads exactly the buffer's length at an offset of the segment file; false when it cannot.
using ReadExactAt = std::function<bool(uint64_t offset, std::span<uint8_t> buffer)>;

struct ThumbTailRecord {
    uint64_t key_hash = 0;
    uint32_t offset = 0;
    uint32_t length = 0; // L + 4
    friend bool operator==(ThumbTailRecord const&, ThumbTailRecord const&) = default;
};
struct ThumbTailScan {
    std::vector<ThumbTailRecord> records; // the valid ones, in file order
    uint64_t valid_end = 0; // where the file is to be cut: after the last valid record
};
// Walks the records from `from` (the known used size) towards `file_length`. A record whose
// length is out of range, that passes the end or starts at 2^32 or later ends the walk; a record
// that fails its checksum is stepped over but does not move the valid end.
ThumbTailScan scan_thumb_segment_tail(ReadExactAt const& read, uint64_t from, uint64_t file_length);

} // namespace vumo::core
