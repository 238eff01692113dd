#pragma once

// Raw NTFS file records turned into the compact tables a volume listing is built from: one fact
// record per file record number, one entry per (parent folder, name) pair, and one pool of name
// text. Everything here reads bytes handed to it and never reads outside them: the records come
// straight off a disk and may be damaged in any way. No Windows header, so it builds natively.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::indexd {

// One extent of a non-resident attribute. A sparse run has no clusters on the volume and reads
// as zeros; its `lcn` repeats the previous run's.
struct DataRun {
    bool allocated = true;
    uint64_t lcn = 0; // first cluster on the volume
    uint64_t start_vcn = 0; // first cluster within the attribute
    uint64_t clusters = 0; // never 0

    friend bool operator==(DataRun const&, DataRun const&) = default;
};

// The volume's shape as the file system reports it (or as an image's boot sector gives it).
struct VolumeGeometry {
    uint64_t bytes_per_cluster = 0;
    uint64_t bytes_per_record = 0;
    uint64_t bytes_per_sector = 0;
    uint64_t mft_start_lcn = 0;
    uint64_t mft_valid_length = 0;
};

namespace record_flag {
inline constexpr uint8_t in_use = 1;
inline constexpr uint8_t directory = 2;
inline constexpr uint8_t has_size = 4;
} // namespace record_flag

struct RecordFacts {
    uint64_t size = 0; // bytes of the unnamed data stream
    uint32_t mtime = 0; // last write, seconds since 1970 UTC; 0 when it does not fit
    uint32_t attributes = 0; // Windows file attributes (0x10 added for folders)
    uint32_t reparse_tag = 0; // 0 when none is known
    uint8_t flags = 0; // record_flag bits

    friend bool operator==(RecordFacts const&, RecordFacts const&) = default;
};

struct NameEntry {
    uint32_t parent = 0; // record number of the folder holding the name
    uint32_t record = 0; // the base record that bears the name
    uint32_t name_offset = 0; // into MftListing::name_bytes
    uint16_t name_len = 0; // bytes of UTF-8

    friend bool operator==(NameEntry const&, NameEntry const&) = default;
};

struct MftListing {
    // Indexed by record number; one past the highest number that got any fact.
    std::vector<RecordFacts> records;
    // In the order found: record order, then attribute order within a record.
    std::vector<NameEntry> names;
    std::string name_bytes;

    std::string_view name_of(NameEntry const& entry) const
    {
        return std::string_view(name_bytes).substr(entry.name_offset, entry.name_len);
    }
};

inline constexpr uint32_t attribute_standard_information = 0x10;
inline constexpr uint32_t attribute_list = 0x20;
inline constexpr uint32_t attribute_file_name = 0x30;
inline constexpr uint32_t attribute_data = 0x80;
inline constexpr uint32_t attribute_reparse_point = 0xC0;

// Checks the record's signature and update sequence and puts the protected last two bytes of
// each sector back. False for anything that is not a whole, untorn file record.
bool apply_fixups(std::span<uint8_t> record, uint64_t bytes_per_sector);

// One attribute as found by the attribute walk: its type and its whole bytes (header included),
// always inside the record.
struct RecordAttribute {
    uint32_t type = 0;
    std::span<uint8_t const> bytes;

    bool resident() const { return bytes[8] == 0; }
    bool unnamed() const { return bytes[9] == 0; }
    // The value of a resident attribute, when it lies inside the attribute.
    std::optional<std::span<uint8_t const>> resident_value() const;
};

// The attributes of a record (after its fixups), in order, up to the first one that does not
// fit the record's bytes in use.
std::vector<RecordAttribute> record_attributes(std::span<uint8_t const> record);

// The runs of a non-resident attribute, or none when its mapping pairs are malformed.
std::optional<std::vector<DataRun>> decode_data_runs(std::span<uint8_t const> attribute);

// Seconds since 1970 of a time in 100-ns units since 1601, or 0 outside 1970 up to the end of
// 32-bit seconds.
uint32_t unix_seconds_from_file_time(uint64_t file_time);

// Adds one record's facts and names to the listing under construction. The record is given in
// table order and is changed in place (its fixups). Extension records are credited to their base
// record, which must lie below `record_limit`: a real base always lies inside the table, and a
// damaged reference must not make the tables grow without bound.
struct RecordSink {
    MftListing& listing;
    uint64_t bytes_per_sector = 512;
    uint64_t record_limit = uint64_t(1) << 32;
};
void parse_mft_record(RecordSink& sink, uint64_t number, std::span<uint8_t> record);

// Where the table's own extents are: what record 0 (and the extension records its attribute
// list names) say about the table's unnamed data stream.
struct MftExtent {
    std::vector<DataRun> runs; // sorted by start_vcn
    uint64_t record_count = 0;
};

} // namespace vumo::indexd
