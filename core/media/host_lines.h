#pragma once

// The line framing of the host processes' messages: one compact JSON object a line, each ended by
// a line feed. A line is read up to and including its line feed, with no limit on its length; the
// line feed and a carriage return before it are removed. A line that is not valid UTF-8 ends the
// reading as if the stream had ended. Used on both sides of the thumbnail host and the video host.
//
// One reader belongs to one thread.

#include "core/fs/io_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::core {

class LineReader {
public:
    // Reads up to buffer.size() bytes from the stream; 0 at its end.
    using Read = std::function<IoResult<size_t>(std::span<uint8_t>)>;

    explicit LineReader(Read read, size_t buffer_size = 8192);

    // The next line without its line end; none at the end of the stream, on a read error or on a
    // line that is not valid UTF-8. A last line without a line feed is given whole.
    std::optional<std::string> next_line();

private:
    Read m_read;
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;
    size_t m_end = 0;
    bool m_finished = false;
};

// Lowercase hexadecimal, two digits a byte.
std::string to_hex(std::span<uint8_t const> bytes);
// Digits of either case, two a byte; none for an odd length or any other character.
std::optional<std::vector<uint8_t>> from_hex(std::string_view text);

} // namespace vumo::core
