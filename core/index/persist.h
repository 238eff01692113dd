#pragma once

// The saved name index: one file that holds every column of a GlobalIndex as it lies in memory,
// each section aligned to 8 bytes, so that a load maps the file and points the columns into it
// without copying. The file has no checksum; a file is trusted only after the checks here, and a
// file that fails them is skipped (the index is rebuilt), never repaired.
//
// Layout, little-endian: "VUMOIDX8", generation u64, options u32 (bit 0 skip_build_dirs, the
// settings fingerprint above it), root count u32, each root as u32 length and UTF-8 bytes, a
// 17-byte cursor record per root (present byte, journal id, next USN), six u64 counts (names
// bytes, entries, large sizes, name records, name blocks, summaries), then ten sections:
// names, entries, sizes, mtimes, large size entries, large sizes, name block offsets,
// attributes, summary entries, summary values. The file ends with the last section.

#include "core/index/storage.h"
#include "platform/error.h"

#include <array>
#include <functional>
#include <memory>
#include <span>

namespace vumo::core::index {

inline constexpr size_t index_section_count = 10;

struct IndexFileHeader {
    std::vector<std::string> roots;
    std::vector<std::optional<Cursor>> journal_cursors;
    uint64_t generation = 0;
    uint64_t names_len = 0;
    uint64_t entry_count = 0;
    uint64_t large_size_count = 0;
    uint64_t name_record_count = 0;
    uint64_t name_block_count = 0;
    uint64_t summary_count = 0;
    std::array<uint64_t, index_section_count> section_offsets {};
    uint32_t settings_fingerprint = 0;
    bool skip_build_dirs = false;
};

// The error of every damaged file: invalid input, "index format".
Error index_format_error();
bool is_index_format_error(Error const& error);

// The header of a whole file image and where its sections lie.
Result<IndexFileHeader> parse_index_file(std::span<uint8_t const> image);

// The checks every later read of names relies on: name blocks and records well formed and
// counted, every entry's parent in range and its name offset at the start of a record. Runs on
// up to four threads for large indexes.
Result<void> validate_index_sections(std::span<EntryRecord const> entries, std::span<uint8_t const> names,
    std::span<uint32_t const> name_block_offsets, uint64_t name_record_count);

// The index whose columns point into the map, after every check. The map must hold the whole file.
Result<GlobalIndex> index_from_map(std::shared_ptr<IndexMap const> map);

// The index's file image, handed to `write` in pieces; fails when `write` fails or a root does
// not fit the format.
using IndexFileWriter = std::function<Result<void>(std::span<uint8_t const>)>;
Result<void> write_index_file(GlobalIndex const& index, IndexFileWriter const& write);

// "index.bin" gives "index.alt.bin", "index" gives "index.alt", ".index" gives ".index.alt".
std::string alternate_index_path(std::string_view path);
// The path with its extension replaced (or added): ("index.alt.bin", "tmp") gives "index.alt.tmp".
std::string with_extension(std::string_view path, std::string_view extension);

// Opens and maps the whole file read-only and checks it (index_from_map). Defined in
// persist_win32.cpp.
Result<GlobalIndex> map_index_file(std::string const& path);
// The mapped bytes of a whole file; the file handle is closed, the map stays.
Result<std::shared_ptr<IndexMap const>> map_whole_file(std::string const& path);
// Writes the index to `path` through the file named with the extension "tmp", which then
// replaces `path`; makes the folder first. A failure leaves `path` as it was.
Result<void> write_index_file_at(GlobalIndex const& index, std::string const& path);

} // namespace vumo::core::index
