#include "core/image/tiff_metadata.h"

#include <string_view>

namespace vumo::core {

namespace {

constexpr uint16_t tag_image_width = 256;
constexpr uint16_t tag_image_length = 257;
constexpr uint16_t tag_orientation = 274;
constexpr uint16_t tag_exif_ifd = 0x8769;
constexpr uint16_t tag_date_taken = 0x9003;
constexpr uint16_t tag_pixel_x = 0xA002;
constexpr uint16_t tag_pixel_y = 0xA003;

constexpr uint16_t type_ascii = 2;
constexpr uint16_t type_short = 3;
constexpr uint16_t type_long = 4;

class TiffReader {
public:
    TiffReader(std::span<uint8_t const> bytes, bool little)
        : m_bytes(bytes)
        , m_little(little)
    {
    }

    std::optional<uint16_t> u16(size_t at) const
    {
        if (at > m_bytes.size() || m_bytes.size() - at < 2)
            return std::nullopt;
        uint16_t const a = m_bytes[at], b = m_bytes[at + 1];
        return static_cast<uint16_t>(m_little ? a | (b << 8) : (a << 8) | b);
    }

    std::optional<uint32_t> u32(size_t at) const
    {
        auto const lo = u16(m_little ? at : at + 2);
        auto const hi = u16(m_little ? at + 2 : at);
        if (!lo || !hi)
            return std::nullopt;
        return static_cast<uint32_t>(*hi) << 16 | *lo;
    }

    std::span<uint8_t const> bytes() const { return m_bytes; }

private:
    std::span<uint8_t const> m_bytes;
    bool m_little;
};

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    size_t value_at; // where the value (or the offset to it) lies
};

// SHORT or LONG, a single value.
std::optional<uint32_t> number_of(TiffReader const& r, Entry const& e)
{
    if (e.count < 1)
        return std::nullopt;
    if (e.type == type_short)
        return r.u16(e.value_at);
    if (e.type == type_long)
        return r.u32(e.value_at);
    return std::nullopt;
}

std::optional<DateTaken> date_of(TiffReader const& r, Entry const& e)
{
    if (e.type != type_ascii || e.count < 10)
        return std::nullopt;
    size_t at = e.value_at;
    if (e.count > 4) {
        auto const offset = r.u32(e.value_at);
        if (!offset)
            return std::nullopt;
        at = *offset;
    }
    auto const bytes = r.bytes();
    if (at > bytes.size() || bytes.size() - at < 10)
        return std::nullopt;
    auto digits = [&](size_t from, size_t n) -> std::optional<unsigned> {
        unsigned value = 0;
        for (size_t i = 0; i < n; ++i) {
            uint8_t const c = bytes[at + from + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    auto const year = digits(0, 4);
    auto const month = digits(5, 2);
    auto const day = digits(8, 2);
    if (!year || !month || !day || *year < 1800 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    return DateTaken { static_cast<uint16_t>(*year), static_cast<uint8_t>(*month), static_cast<uint8_t>(*day) };
}

// Calls `visit` for each entry of the directory at `offset`; false when it cannot be read.
template<class Visit> bool walk_directory(TiffReader const& r, uint32_t offset, Visit visit)
{
    auto const count = r.u16(offset);
    if (!count)
        return false;
    for (uint32_t i = 0; i < *count; ++i) {
        size_t const at = size_t { offset } + 2 + size_t { i } * 12;
        auto const tag = r.u16(at);
        auto const type = r.u16(at + 2);
        auto const n = r.u32(at + 4);
        if (!tag || !type || !n)
            break; // a directory cut short keeps what was read of it
        visit(Entry { *tag, *type, *n, at + 8 });
    }
    return true;
}

} // namespace

std::optional<TiffMetadata> read_tiff_metadata(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    bool little;
    if (bytes[0] == 'I' && bytes[1] == 'I')
        little = true;
    else if (bytes[0] == 'M' && bytes[1] == 'M')
        little = false;
    else
        return std::nullopt;
    TiffReader const r(bytes, little);
    if (r.u16(2) != 42)
        return std::nullopt;
    auto const first = r.u32(4);
    if (!first)
        return std::nullopt;

    TiffMetadata facts;
    std::optional<uint32_t> width, height, pixel_x, pixel_y, exif_offset;
    bool const readable = walk_directory(r, *first, [&](Entry const& e) {
        switch (e.tag) {
        case tag_image_width:
            width = number_of(r, e);
            break;
        case tag_image_length:
            height = number_of(r, e);
            break;
        case tag_orientation:
            if (auto const o = number_of(r, e); o && *o >= 1 && *o <= 8)
                facts.orientation = static_cast<uint16_t>(*o);
            break;
        case tag_exif_ifd:
            exif_offset = number_of(r, e);
            break;
        case tag_date_taken:
            facts.taken = date_of(r, e);
            break;
        default:
            break;
        }
    });
    if (!readable)
        return std::nullopt;
    if (exif_offset && *exif_offset != *first) {
        walk_directory(r, *exif_offset, [&](Entry const& e) {
            switch (e.tag) {
            case tag_pixel_x:
                pixel_x = number_of(r, e);
                break;
            case tag_pixel_y:
                pixel_y = number_of(r, e);
                break;
            case tag_date_taken:
                if (auto const date = date_of(r, e))
                    facts.taken = date;
                break;
            default:
                break;
            }
        });
    }
    auto take = [&](std::optional<uint32_t> w, std::optional<uint32_t> h) {
        if (facts.has_size || !w || !h || *w == 0 || *h == 0)
            return;
        facts.has_size = true;
        facts.width = *w;
        facts.height = *h;
    };
    take(pixel_x, pixel_y);
    take(width, height);
    return facts;
}

} // namespace vumo::core
