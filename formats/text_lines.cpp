#include "formats/text_lines.h"

#include <algorithm>

namespace vumo::formats {

namespace {

constexpr size_t read_size = 1'048'576;
constexpr uint64_t last_offset = 4'294'967'295;
constexpr size_t max_line_read = 65'540; // the cap and room for the longest break (CR LF in UTF-16)

bool is_utf16(TextEncoding encoding) { return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be; }

// The scanner's state across reads.
class LineScanner {
public:
    LineScanner(std::vector<uint32_t>& starts, TextEncoding encoding)
        : m_starts(starts)
        , m_encoding(encoding)
    {
    }

    // False once the line limit was hit.
    bool scan(std::span<uint8_t const> bytes, uint64_t offset)
    {
        if (is_utf16(m_encoding))
            return scan_utf16(bytes, offset);
        return scan_bytes(bytes, offset);
    }

    // At the end of the text: a last CR makes one more (empty) line.
    void finish(uint64_t end)
    {
        if (!m_cut && m_previous_cr)
            record(end);
    }

    bool cut() const { return m_cut; }
    uint64_t cut_offset() const { return m_cut_offset; }

private:
    bool record(uint64_t offset)
    {
        if (m_starts.size() >= max_indexed_lines) {
            m_cut = true;
            m_cut_offset = offset;
            return false;
        }
        m_starts.push_back(static_cast<uint32_t>(std::min(offset, last_offset)));
        return true;
    }

    bool scan_bytes(std::span<uint8_t const> bytes, uint64_t offset)
    {
        bool const utf8 = m_encoding == TextEncoding::Utf8;
        for (size_t i = 0; i < bytes.size(); ++i) {
            uint8_t const byte = bytes[i];
            uint64_t const at = offset + i;
            if (m_previous_cr) {
                m_previous_cr = false;
                if (byte == 0x0A) {
                    if (!record(at + 1))
                        return false;
                    m_multi = 0;
                    continue;
                }
                if (!record(at))
                    return false;
            }
            if (byte >= 0x0A && byte <= 0x0C) {
                if (!record(at + 1))
                    return false;
            } else if (byte == 0x0D) {
                m_previous_cr = true;
            }
            if (!utf8)
                continue;
            // NEL (C2 85), LS (E2 80 A8) and PS (E2 80 A9).
            if (m_multi == 0xC2 && byte == 0x85) {
                m_multi = 0;
                if (!record(at + 1))
                    return false;
            } else if (m_multi == 0xE280 && (byte == 0xA8 || byte == 0xA9)) {
                m_multi = 0;
                if (!record(at + 1))
                    return false;
            } else if (m_multi == 0xE2 && byte == 0x80) {
                m_multi = 0xE280;
            } else {
                m_multi = byte == 0xC2 || byte == 0xE2 ? byte : 0;
            }
        }
        return true;
    }

    bool unit(char16_t value, uint64_t at)
    {
        if (m_previous_cr) {
            m_previous_cr = false;
            if (value == 0x000A)
                return record(at + 2);
            if (!record(at))
                return false;
        }
        if ((value >= 0x000A && value <= 0x000C) || value == 0x0085 || value == 0x2028 || value == 0x2029)
            return record(at + 2);
        if (value == 0x000D)
            m_previous_cr = true;
        return true;
    }

    bool scan_utf16(std::span<uint8_t const> bytes, uint64_t offset)
    {
        bool const little = m_encoding == TextEncoding::Utf16Le;
        auto make = [&](uint8_t first, uint8_t second) {
            return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
        };
        size_t i = 0;
        if (m_pending && !bytes.empty()) {
            m_pending = false;
            if (!unit(make(m_pending_byte, bytes[0]), offset - 1))
                return false;
            i = 1;
        }
        for (; i + 1 < bytes.size(); i += 2) {
            if (!unit(make(bytes[i], bytes[i + 1]), offset + i))
                return false;
        }
        if (i < bytes.size()) {
            m_pending = true;
            m_pending_byte = bytes[i];
        }
        return true;
    }

    std::vector<uint32_t>& m_starts;
    TextEncoding m_encoding;
    bool m_previous_cr = false;
    bool m_cut = false;
    uint64_t m_cut_offset = 0;
    uint32_t m_multi = 0; // the UTF-8 separator bytes seen so far: 0xC2, 0xE2 or 0xE280
    bool m_pending = false;
    uint8_t m_pending_byte = 0;
};

} // namespace

std::string decode_line(std::span<uint8_t const> bytes, TextEncoding encoding, LegacyDecoder const& legacy)
{
    size_t n = bytes.size();
    auto ends_with = [&](std::initializer_list<uint8_t> tail) {
        if (n < tail.size())
            return false;
        return std::equal(tail.begin(), tail.end(), bytes.begin() + static_cast<ptrdiff_t>(n - tail.size()));
    };
    if (is_utf16(encoding)) {
        n -= n % 2;
        bool const little = encoding == TextEncoding::Utf16Le;
        auto unit_at = [&](size_t i) {
            return static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]);
        };
        if (n >= 4 && unit_at(n - 4) == 0x000D && unit_at(n - 2) == 0x000A) {
            n -= 4;
        } else if (n >= 2) {
            char16_t const last = unit_at(n - 2);
            if ((last >= 0x000A && last <= 0x000D) || last == 0x0085 || last == 0x2028 || last == 0x2029)
                n -= 2;
        }
    } else if (ends_with({ 0x0D, 0x0A })) {
        n -= 2;
    } else if (encoding == TextEncoding::Utf8 && ends_with({ 0xC2, 0x85 })) {
        n -= 2;
    } else if (encoding == TextEncoding::Utf8 && (ends_with({ 0xE2, 0x80, 0xA8 }) || ends_with({ 0xE2, 0x80, 0xA9 }))) {
        n -= 3;
    } else if (n >= 1 && bytes[n - 1] >= 0x0A && bytes[n - 1] <= 0x0D) {
        n -= 1;
    }
    size_t take = std::min(n, max_line_bytes);
    if (is_utf16(encoding))
        take -= take % 2;
    auto const piece = bytes.first(take);
    std::string text;
    switch (encoding) {
    case TextEncoding::Utf8:
        text = decode_utf8_lossy(piece);
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        text = decode_utf16_lossy(piece, encoding == TextEncoding::Utf16Le);
        break;
    case TextEncoding::Legacy:
        text = legacy ? legacy(piece) : decode_utf8_lossy(piece);
        break;
    }
    if (n > max_line_bytes)
        text += "\u2026";
    return text;
}

core::IoResult<size_t> read_up_to(core::FileReader& reader, std::span<uint8_t> buffer, size_t count)
{
    count = std::min(count, buffer.size());
    size_t done = 0;
    while (done < count) {
        auto got = reader.read(buffer.subspan(done, count - done));
        if (!got) {
            // A read the system interrupted (WSAEINTR) is tried again.
            if (got.error().os_code() && core::win32_code_of(*got.error().os_code()) == 10004)
                continue;
            return got.error();
        }
        if (*got == 0)
            break;
        done += *got;
    }
    return done;
}

core::IoResult<std::optional<LineIndex>> build_line_index(
    core::FileReader& reader, uint32_t start, TextEncoding encoding, std::atomic<bool> const& cancel)
{
    // Most text files are far smaller than one read: their buffer is their size (a file that
    // grows meanwhile is still read to its end, in more reads).
    auto const length = reader.seek(core::FileReader::Origin::End, 0);
    if (!length)
        return length.error();
    if (auto sought = reader.seek(core::FileReader::Origin::Start, start); !sought)
        return sought.error();
    LineIndex index;
    index.encoding = encoding;
    index.line_starts.push_back(start);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<uint64_t>(*length - std::min<uint64_t>(*length, start), 4096, read_size)));
    LineScanner scanner(index.line_starts, encoding);
    uint64_t offset = start;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return std::optional<LineIndex> {};
        if (offset >= last_offset)
            break;
        size_t const want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), last_offset - offset));
        auto got = read_up_to(reader, buffer, want);
        if (!got)
            return got.error();
        if (*got == 0)
            break;
        bool const going = scanner.scan(std::span(buffer).first(*got), offset);
        offset += *got;
        if (!going)
            break;
    }
    if (scanner.cut()) {
        index.end = static_cast<uint32_t>(std::min(scanner.cut_offset(), last_offset));
    } else {
        scanner.finish(offset);
        index.end = static_cast<uint32_t>(std::min(offset, last_offset));
    }
    index.line_starts.shrink_to_fit();
    return std::optional<LineIndex>(std::move(index));
}

core::IoResult<std::vector<std::string>> read_lines(
    core::FileReader& reader, LineIndex const& index, size_t first, size_t end, LegacyDecoder const& legacy)
{
    size_t const count = index.line_count();
    first = std::min(first, count);
    end = std::min(end, count);
    std::vector<std::string> lines;
    if (first >= end)
        return lines;
    auto start_of = [&](size_t line) -> uint64_t { return line < count ? index.line_starts[line] : index.end; };
    uint64_t const s = start_of(first);
    uint64_t const e = start_of(end);
    uint64_t const span = std::max(s, e) - s;
    lines.reserve(end - first);
    if (span <= read_size) {
        if (auto sought = reader.seek(core::FileReader::Origin::Start, static_cast<int64_t>(s)); !sought)
            return sought.error();
        std::vector<uint8_t> buffer(static_cast<size_t>(span));
        auto got = read_up_to(reader, buffer, buffer.size());
        if (!got)
            return got.error();
        buffer.resize(*got);
        for (size_t line = first; line < end; ++line) {
            uint64_t const from = std::min<uint64_t>(start_of(line) - s, buffer.size());
            uint64_t const to = std::min<uint64_t>(std::max(start_of(line + 1), start_of(line)) - s, buffer.size());
            lines.push_back(decode_line(std::span(buffer).subspan(from, to - from), index.encoding, legacy));
        }
        return lines;
    }
    std::vector<uint8_t> buffer(max_line_read);
    for (size_t line = first; line < end; ++line) {
        uint64_t const from = start_of(line);
        uint64_t const length = std::max(start_of(line + 1), from) - from;
        if (auto sought = reader.seek(core::FileReader::Origin::Start, static_cast<int64_t>(from)); !sought)
            return sought.error();
        auto got = read_up_to(reader, buffer, static_cast<size_t>(std::min<uint64_t>(length, max_line_read)));
        if (!got)
            return got.error();
        lines.push_back(decode_line(std::span(buffer).first(*got), index.encoding, legacy));
    }
    return lines;
}

} // namespace vumo::formats
