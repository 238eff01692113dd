#pragma once

// The lines of a text file of any size: an index of the byte offsets where lines begin, built in
// one streaming pass (1 MiB reads, four bytes a line, at most 4,000,000 lines and the first
// 4 GiB), and the lines of a range read back and decoded a few dozen at a time as a view scrolls.
// Line breaks are LF, VT, FF, CR, CR LF, and in UTF-8 and UTF-16 also NEL, LS and PS.
//
// The index is built by one thread and then shared read-only; readers bring their own reader.

#include "core/fs/file_system.h"
#include "core/fs/io_error.h"
#include "formats/text.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::formats {

struct LineIndex {
    std::vector<uint32_t> line_starts; // strictly ascending; the first is the start offset
    uint32_t end = 0; // where the indexed text ends (or the first line start left out)
    TextEncoding encoding = TextEncoding::Utf8;

    size_t line_count() const { return line_starts.size(); }
};

inline constexpr size_t max_indexed_lines = 4'000'000;
inline constexpr size_t max_line_bytes = 65'536;

// One line's text without its line break, cut at 65,536 bytes (an ellipsis then follows).
std::string decode_line(std::span<uint8_t const> bytes, TextEncoding encoding, LegacyDecoder const& legacy);

// `start` is the length of the byte-order mark, so the first line begins after it. None when
// cancelled; the reader's error when a read fails.
core::IoResult<std::optional<LineIndex>> build_line_index(
    core::FileReader& reader, uint32_t start, TextEncoding encoding, std::atomic<bool> const& cancel);

// The texts of lines [first, end) (clipped to the index).
core::IoResult<std::vector<std::string>> read_lines(
    core::FileReader& reader, LineIndex const& index, size_t first, size_t end, LegacyDecoder const& legacy);

// Up to `count` bytes from the reader's position, repeating short reads; fewer only at the end.
core::IoResult<size_t> read_up_to(core::FileReader& reader, std::span<uint8_t> buffer, size_t count);

} // namespace vumo::formats
