#pragma once

// Opening a volume to read its master file table: the raw NTFS volume of a drive root (on
// Windows, for an administrator), or an image file of one (for tests and by hand). It learns the
// volume's geometry, picks the chunk size from the device's seek penalty, runs the read pipeline
// and says why a table cannot be read in one of three errors whose texts reach the client.

#include "indexd/mft_reader.h"
#include "platform/os_error.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo::indexd {

struct MftError {
    enum class Kind : uint8_t {
        Open, // the volume cannot be opened (or the root is not "X:\")
        NotNtfs, // the volume does not answer as NTFS
        Unreadable, // its table cannot be located, read or parsed, or the read was stopped
    };
    Kind kind = Kind::Unreadable;
    OsError os; // the system error of Open and NotNtfs

    // What the client and the console are told.
    std::string text() const;

    friend bool operator==(MftError const&, MftError const&) = default;
};

enum class SeekPenalty : uint8_t { Yes, No, NotReported };

// Rotating disks get smaller chunks, more of them in flight, for the elevator to order.
uint64_t chunk_size_for(SeekPenalty penalty);

// The answer of the seek-penalty query: version, size, then the incurs-seek-penalty byte; fewer
// than 9 bytes returned counts as not reported.
SeekPenalty seek_penalty_from_answer(std::span<uint8_t const> answer, uint64_t returned);

// The geometry in the file system's volume-data answer (96 bytes); negative table positions and
// lengths become 0. None when the answer is too short.
std::optional<VolumeGeometry> geometry_from_volume_data(std::span<uint8_t const> answer);

// The geometry in an NTFS boot sector (its first 512 bytes), for an image that no file system
// describes: none when it is not an NTFS boot sector or its sizes make no sense. The table's
// valid length is not in the boot sector, so the table's own size stands for it.
std::optional<VolumeGeometry> geometry_from_boot_sector(std::span<uint8_t const> sector);

// A positioned read that reads `size` bytes at `offset` into `buffer` and says how many it read.
using RawRead = std::function<std::optional<uint64_t>(uint64_t offset, uint8_t* buffer, uint64_t size)>;

// Reads at any offset and length from a device that takes only whole, aligned sectors (a volume
// opened without system buffering): aligned requests go straight into the caller's buffer, the
// rest through a page-aligned bounce buffer that covers the sectors around them.
bool read_sector_aligned(RawRead const& read, uint64_t sector_size, uint64_t offset, std::span<uint8_t> buffer);

// "{volume}: MFT {records} records, {names} names, {seconds} s (seek penalty {Some(true) |
// Some(false) | None}, low priority {true | false})".
std::string mft_summary_line(
    std::string_view volume_root, MftListing const& listing, float seconds, SeekPenalty penalty, bool low_priority_set);

// Reads and parses the master file table of a drive root ("C:\"), asking `should_stop` between
// chunks. Logs one summary line; logs no failure (the callers do).
Result<MftListing, MftError> open_mft_volume(
    std::string_view volume_root, bool low_priority, StopProbe const& should_stop);

// The same for an image file of an NTFS volume, its geometry taken from the boot sector.
Result<MftListing, MftError> open_mft_image(std::string_view path, StopProbe const& should_stop);

} // namespace vumo::indexd
