#include "core/media/host_lines.h"

#include "platform/utf.h"

#include <cstring>
#include <string_view>

namespace vumo::core {

LineReader::LineReader(Read read, size_t buffer_size)
    : m_read(std::move(read))
    , m_buffer(buffer_size)
{
}

std::optional<std::string> LineReader::next_line()
{
    if (m_finished)
        return std::nullopt;
    std::string line;
    bool ended = false;
    for (;;) {
        // Take what the buffer holds up to a line feed.
        auto const* begin = m_buffer.data() + m_start;
        auto const* found = static_cast<uint8_t const*>(std::memchr(begin, '\n', m_end - m_start));
        if (found) {
            line.append(reinterpret_cast<char const*>(begin), static_cast<size_t>(found - begin));
            m_start = static_cast<size_t>(found - m_buffer.data()) + 1;
            ended = true;
            break;
        }
        line.append(reinterpret_cast<char const*>(begin), m_end - m_start);
        m_start = m_end = 0;
        auto const got = m_read(m_buffer);
        if (!got || *got == 0) {
            m_finished = true;
            if (!got || line.empty())
                return std::nullopt;
            break; // a last line without a line feed
        }
        m_end = *got;
    }
    if (ended && line.ends_with('\r'))
        line.pop_back();
    if (!is_valid_utf8(line)) {
        m_finished = true;
        return std::nullopt;
    }
    return line;
}

std::string to_hex(std::span<uint8_t const> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

std::optional<std::vector<uint8_t>> from_hex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int const high = hex_digit_value(text[2 * i]);
        int const low = hex_digit_value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

} // namespace vumo::core
