#include "core/image/camera_raw.h"

#include "core/image/image_size.h"
#include "core/image/jpeg_header.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstring>

namespace vumo::core {

namespace {

constexpr uint64_t head_length = 1'048'576;
constexpr uint64_t min_jpeg = 512;
constexpr uint64_t max_jpeg = 33'554'432;
constexpr size_t max_directories = 16;

constexpr uint16_t tag_compression = 259;
constexpr uint16_t tag_strip_offsets = 273;
constexpr uint16_t tag_strip_byte_counts = 279;
constexpr uint16_t tag_jpeg_offset = 513;
constexpr uint16_t tag_jpeg_length = 514;
constexpr uint16_t tag_embedded_jpeg = 46;
constexpr uint16_t type_undefined = 7;

uint32_t be32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } << 24 | uint32_t { b[at + 1] } << 16 | uint32_t { b[at + 2] } << 8 | b[at + 3];
}

struct Candidate {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// The frame of an embedded JPEG that may be shown: the right length, inside the file, baseline,
// extended or progressive Huffman, gray or colour.
std::optional<JpegHeader> accepted(FileReader& reader, uint64_t file_length, Candidate candidate)
{
    if (candidate.length < min_jpeg || candidate.length > max_jpeg || candidate.offset > file_length
        || candidate.length > file_length - candidate.offset)
        return std::nullopt;
    auto header = read_jpeg_header(reader, candidate.offset, candidate.offset + candidate.length);
    if (!header)
        return std::nullopt;
    if (header->frame_code != 0xC0 && header->frame_code != 0xC1 && header->frame_code != 0xC2)
        return std::nullopt;
    if (header->components != 1 && header->components != 3)
        return std::nullopt;
    return header;
}

std::vector<Candidate> tiff_candidates(TiffView const& view)
{
    std::vector<Candidate> candidates;
    std::vector<uint64_t> stack;
    std::vector<uint64_t> visited;
    if (view.bytes.size() >= 8)
        stack.push_back(*view.u32(4));
    while (!stack.empty()) {
        uint64_t const offset = stack.back();
        stack.pop_back();
        if (std::ranges::find(visited, offset) != visited.end() || visited.size() >= max_directories)
            continue;
        visited.push_back(offset);
        auto const entries = read_ifd(view, offset);

        auto const jpeg_offset = first_number(view, entries, tag_jpeg_offset);
        auto const jpeg_length = first_number(view, entries, tag_jpeg_length);
        if (jpeg_offset && jpeg_length)
            candidates.push_back({ *jpeg_offset, *jpeg_length });

        IfdEntry const* strips = first_entry(entries, tag_strip_offsets);
        auto const compression = first_number(view, entries, tag_compression);
        if (strips && strips->count == 1 && compression && (*compression == 6 || *compression == 7)) {
            auto const strip_offset = number_value(view, *strips);
            auto const strip_length = first_number(view, entries, tag_strip_byte_counts);
            if (strip_offset && strip_length)
                candidates.push_back({ *strip_offset, *strip_length });
        }

        IfdEntry const* embedded = first_entry(entries, tag_embedded_jpeg);
        if (embedded && embedded->type == type_undefined && embedded->count >= 5)
            candidates.push_back({ embedded->value_position, embedded->count });

        for (uint32_t sub : read_sub_ifd_offsets(view, entries))
            stack.push_back(sub);
        if (auto const count = view.u16(offset)) {
            uint64_t const next_at = offset + 2 + uint64_t { 12 } * *count;
            if (auto const next = view.u32(next_at); next && *next != 0)
                stack.push_back(*next);
        }
    }
    return candidates;
}

} // namespace

std::optional<LoadedPicture> read_camera_raw_preview_from(FileReader& reader, uint64_t length, uint32_t longest_side)
{
    auto const head = read_file_range(reader, 0, head_length, length);
    if (!head)
        return std::nullopt;
    std::span<uint8_t const> const bytes(*head);
    size_t const n = bytes.size();

    std::optional<Candidate> chosen;
    std::optional<PixelSize> raw_size;
    std::optional<uint16_t> orientation;
    std::optional<ExifSummary> summary;

    if (n >= 15 && std::memcmp(bytes.data(), "FUJIFILMCCD-RAW", 15) == 0) {
        if (n < 92)
            return std::nullopt;
        Candidate const candidate { be32(bytes, 84), be32(bytes, 88) };
        if (!accepted(reader, length, candidate))
            return std::nullopt;
        chosen = candidate;
    } else if (n >= 8 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0) {
        std::optional<size_t> tag;
        for (size_t p = 0; p + 4 <= n; ++p) {
            if (std::memcmp(bytes.data() + p, "PRVW", 4) == 0) {
                tag = p;
                break;
            }
        }
        if (!tag)
            return std::nullopt;
        std::optional<size_t> start;
        for (size_t s = *tag + 4; s + 2 <= n && s + 2 <= *tag + 68; ++s) {
            if (bytes[s] == 0xFF && bytes[s + 1] == 0xD8) {
                start = s;
                break;
            }
        }
        if (!start || *start < 4)
            return std::nullopt;
        Candidate const candidate { *start, be32(bytes, *start - 4) };
        if (!accepted(reader, length, candidate))
            return std::nullopt;
        chosen = candidate;
        auto const cmt1 = find_iso_box(bytes, "CMT1");
        auto const cmt2 = find_iso_box(bytes, "CMT2");
        std::optional<ExifSummary> first;
        std::optional<ExifSummary> second;
        if (cmt1) {
            if (auto const facts = read_tiff_metadata(*cmt1)) {
                raw_size = facts->size;
                orientation = facts->orientation;
            }
            first = read_exif(*cmt1);
        }
        if (cmt2)
            second = read_exif(*cmt2);
        if (first && second)
            summary = ExifSummary { second->taken, first->camera, second->lens, second->exposure };
        else
            summary = first ? first : second;
    } else {
        auto const facts = read_tiff_metadata(bytes);
        if (!facts)
            return std::nullopt;
        raw_size = facts->size;
        orientation = facts->orientation;
        auto const view = parse_tiff_header(bytes);
        uint64_t best_area = 0;
        for (auto const& candidate : tiff_candidates(*view)) {
            auto const header = accepted(reader, length, candidate);
            if (!header)
                continue;
            uint64_t const area = uint64_t { header->width } * header->height;
            if (!chosen || area > best_area || (area == best_area && candidate.length >= chosen->length)) {
                chosen = candidate;
                best_area = area;
            }
        }
        if (!chosen)
            return std::nullopt;
        summary = read_exif(bytes);
    }

    auto const jpeg = read_file_range(reader, chosen->offset, chosen->length, length);
    if (!jpeg || jpeg->size() != chosen->length)
        return std::nullopt;
    auto loaded = load_picture(*jpeg, longest_side, orientation);
    if (!loaded)
        return std::nullopt;
    if (raw_size) {
        PixelSize const shown = displayed_size(*raw_size, orientation);
        loaded->width = shown.width;
        loaded->height = shown.height;
    }
    if (summary)
        loaded->exif = std::move(summary);
    return std::move(*loaded);
}

std::optional<LoadedPicture> read_camera_raw_preview(
    FileSystem const& file_system, std::string_view path, uint32_t longest_side)
{
    auto reader = file_system.open_reader(path);
    if (!reader)
        return std::nullopt;
    auto const length = (*reader)->seek(FileReader::Origin::End, 0);
    if (!length)
        return std::nullopt;
    return read_camera_raw_preview_from(**reader, *length, longest_side);
}

std::optional<std::vector<uint8_t>> thumbnail_resource_jpeg(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 30 || be32(bytes, 0) != 1 || bytes[28] != 0xFF || bytes[29] != 0xD8)
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin() + 28, bytes.end());
}

bool is_picture_data(std::span<uint8_t const> bytes)
{
    auto starts = [&](size_t at, std::string_view text) {
        return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
    };
    return starts(0, "\xFF\xD8\xFF") || starts(0, "\x89PNG\r\n\x1A\n") || starts(0, "GIF8")
        || (starts(0, "RIFF") && starts(8, "WEBP"));
}

std::string percent_decode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int const high = hex_digit_value(text[i + 1]);
            int const low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return to_valid_utf8(bytes);
}

} // namespace vumo::core
