#pragma once

// Builds TIFF blocks for the tests of the picture readers: directories of fields in either byte
// order, with values placed after the directories and pointers from fields to other directories
// (the EXIF directory, SubIFDs) filled in.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::test {

using Bytes = std::vector<uint8_t>;

struct TiffField {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    Bytes value; // in the block's byte order, as the builder writes it
    std::vector<int> directories; // pointers to these directories (LONG values), in place of `value`
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool little_endian = true)
        : m_little(little_endian)
    {
    }

    // Adds a directory; the first is IFD0. Returns its number.
    int directory(std::vector<TiffField> fields)
    {
        m_directories.push_back(std::move(fields));
        return static_cast<int>(m_directories.size()) - 1;
    }

    TiffField shorts(uint16_t tag, std::vector<uint16_t> values) const
    {
        TiffField field { tag, 3, static_cast<uint32_t>(values.size()), {}, {} };
        for (uint16_t v : values)
            put16(field.value, v);
        return field;
    }
    TiffField longs(uint16_t tag, std::vector<uint32_t> values, uint16_t type = 4) const
    {
        TiffField field { tag, type, static_cast<uint32_t>(values.size()), {}, {} };
        for (uint32_t v : values)
            put32(field.value, v);
        return field;
    }
    TiffField rational(uint16_t tag, uint32_t numerator, uint32_t denominator, uint16_t type = 5) const
    {
        TiffField field { tag, type, 1, {}, {} };
        put32(field.value, numerator);
        put32(field.value, denominator);
        return field;
    }
    // ASCII with its terminating NUL.
    TiffField ascii(uint16_t tag, std::string_view text) const
    {
        Bytes value(text.size() + 1, 0);
        std::memcpy(value.data(), text.data(), text.size());
        return TiffField { tag, 2, static_cast<uint32_t>(value.size()), std::move(value), {} };
    }
    TiffField undefined(uint16_t tag, Bytes bytes) const
    {
        return TiffField { tag, 7, static_cast<uint32_t>(bytes.size()), std::move(bytes), {} };
    }
    TiffField pointer(uint16_t tag, std::vector<int> directories, uint16_t type = 4) const
    {
        return TiffField { tag, type, static_cast<uint32_t>(directories.size()), {}, std::move(directories) };
    }

    // `mark` replaces the first four bytes ("II*\0" or "MM\0*" by default).
    Bytes build(std::string_view mark = {}) const
    {
        std::vector<uint32_t> offsets;
        uint32_t at = 8;
        for (auto const& fields : m_directories) {
            offsets.push_back(at);
            at += 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
        }
        Bytes out;
        if (mark.empty()) {
            if (m_little)
                out = { 'I', 'I', 42, 0 };
            else
                out = { 'M', 'M', 0, 42 };
        } else {
            out.assign(mark.begin(), mark.end());
        }
        put32(out, m_directories.empty() ? 0 : offsets[0]);
        Bytes data;
        for (auto const& fields : m_directories) {
            put16(out, static_cast<uint16_t>(fields.size()));
            for (auto const& field : fields) {
                Bytes value = field.value;
                if (!field.directories.empty()) {
                    value.clear();
                    for (int d : field.directories)
                        put32(value, offsets[static_cast<size_t>(d)]);
                }
                put16(out, field.tag);
                put16(out, field.type);
                put32(out, field.count);
                if (value.size() <= 4) {
                    value.resize(4, 0);
                    out.insert(out.end(), value.begin(), value.end());
                } else {
                    put32(out, at + static_cast<uint32_t>(data.size()));
                    data.insert(data.end(), value.begin(), value.end());
                }
            }
            put32(out, 0);
        }
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

    void put16(Bytes& b, uint16_t v) const
    {
        if (m_little)
            b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8) });
        else
            b.insert(b.end(), { uint8_t(v >> 8), uint8_t(v) });
    }
    void put32(Bytes& b, uint32_t v) const
    {
        if (m_little)
            b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) });
        else
            b.insert(b.end(), { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) });
    }

private:
    bool m_little;
    std::vector<std::vector<TiffField>> m_directories;
};

// A minimal JPEG stream: SOI, the given segments (code and payload), a baseline frame header,
// SOS and EOI.
inline Bytes jpeg_stream(std::vector<std::pair<uint8_t, Bytes>> const& segments, uint16_t width, uint16_t height,
    uint8_t frame_code = 0xC0, uint8_t components = 3)
{
    Bytes out { 0xFF, 0xD8 };
    auto segment = [&](uint8_t code, Bytes const& payload) {
        out.push_back(0xFF);
        out.push_back(code);
        uint16_t const length = static_cast<uint16_t>(payload.size() + 2);
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length));
        out.insert(out.end(), payload.begin(), payload.end());
    };
    for (auto const& [code, payload] : segments)
        segment(code, payload);
    Bytes frame { 8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), components };
    for (uint8_t c = 0; c < components; ++c)
        frame.insert(frame.end(), { uint8_t(c + 1), 0x11, 0 });
    segment(frame_code, frame);
    segment(0xDA, { 1, 1, 0, 0, 63, 0 });
    out.insert(out.end(), { 0x12, 0x34, 0xFF, 0xD9 });
    return out;
}

inline Bytes exif_segment(Bytes const& tiff)
{
    Bytes payload { 'E', 'x', 'i', 'f', 0, 0 };
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

} // namespace vumo::core::test
