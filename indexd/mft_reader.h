#pragma once

// Reading a whole master file table and parsing it in record order. One reader thread reads
// large chunks of the table into a fixed set of aligned buffers, in an order that keeps a
// rotating disk's head moving forward, while the calling thread parses the chunks in table order
// and hands each buffer back: reading and parsing overlap and memory stays bounded. The volume is
// reached through VolumeReader, a raw device on Windows or an image file in tests.

#include "indexd/mft_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vumo::indexd {

// Positioned reads of a volume's raw bytes. The parser's thread and the reader thread call it at
// the same time; every read names its own offset, so nothing is shared between them.
class VolumeReader {
public:
    virtual ~VolumeReader() = default;
    // True only when every byte of `buffer` was read from that offset of the volume.
    virtual bool read_at(uint64_t offset, std::span<uint8_t> buffer) const = 0;
};

// Reads bytes of one attribute's content through its runs (sorted by start_vcn); sparse runs
// read as zeros without touching the volume. False when a byte lies outside the runs or a read
// fails.
bool read_through_runs(VolumeReader const& volume, uint64_t bytes_per_cluster, std::span<DataRun const> runs,
    uint64_t logical_offset, std::span<uint8_t> buffer);

// The table's runs and record count, from record 0 and the extension records its attribute list
// names. None on a zero or inconsistent geometry, an unreadable or torn record, bad runs or a
// missing size.
std::optional<MftExtent> locate_mft_runs(VolumeReader const& volume, VolumeGeometry const& geometry);

struct ChunkPlan {
    uint64_t records_per_chunk = 1;
    uint64_t chunk_bytes = 0;
    uint64_t buffer_count = 2;
    uint64_t chunk_count = 0;

    friend bool operator==(ChunkPlan const&, ChunkPlan const&) = default;
};
ChunkPlan plan_chunks(uint64_t record_count, uint64_t bytes_per_record, uint64_t chunk_size);

// The volume byte offset of each chunk's first byte; none when it starts in a sparse run or
// outside the runs.
std::vector<std::optional<uint64_t>> chunk_positions(
    ChunkPlan const& plan, std::span<DataRun const> runs, uint64_t bytes_per_cluster);

// An elevator over a sliding window of `window` chunks that begins at the lowest chunk not yet
// chosen: the next chunk is the lowest position at or above the last one chosen, else the lowest
// of all; chunks without a position come last, ties go to the lower index.
std::vector<uint64_t> elevator_order(std::span<std::optional<uint64_t> const> positions, uint64_t window);

// Asked before every chunk; true gives up the whole read.
using StopProbe = std::function<bool()>;

// The whole table parsed, or none when it cannot be located or read, a record number would pass
// 32 bits, or the probe asked to stop. Nothing partial is returned. Runs the reader thread for
// its own length only.
std::optional<MftListing> parse_mft(
    VolumeReader const& volume, VolumeGeometry const& geometry, uint64_t chunk_size, StopProbe const& should_stop);

} // namespace vumo::indexd
