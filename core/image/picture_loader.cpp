#include "core/image/picture_loader.h"

#include "core/image/image_size.h"
#include "core/image/jpeg_codec.h"
#include "core/image/system_picture.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>

namespace vumo::core {

namespace {

// Held while one picture above 24 MiB of decoded pixels is decoded and reduced.
std::mutex g_big_picture_lock;

// A picture on its way: its own pixel type is gray, RGB or RGBA, 8 bits a sample.
struct Raster {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t channels = 4;
};

bool starts_with(std::span<uint8_t const> bytes, size_t at, std::string_view text)
{
    return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

uint32_t be32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } << 24 | uint32_t { b[at + 1] } << 16 | uint32_t { b[at + 2] } << 8 | b[at + 3];
}

uint32_t le32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } | uint32_t { b[at + 1] } << 8 | uint32_t { b[at + 2] } << 16
        | uint32_t { b[at + 3] } << 24;
}

// The picture's own EXIF block, from where its format keeps one.
std::optional<std::span<uint8_t const>> jpeg_exif_block(std::span<uint8_t const> bytes)
{
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        uint8_t const marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        size_t const length = size_t { bytes[at + 2] } << 8 | bytes[at + 3];
        if (length < 2 || at + 2 + length > bytes.size())
            return std::nullopt;
        auto const payload = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE1 && starts_with(payload, 0, std::string_view("Exif\0\0", 6)))
            return payload;
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<std::span<uint8_t const>> png_exif_block(std::span<uint8_t const> bytes)
{
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        uint32_t const length = be32(bytes, at);
        if (length > bytes.size() - at - 8)
            return std::nullopt;
        if (starts_with(bytes, at + 4, "eXIf"))
            return bytes.subspan(at + 8, length);
        if (starts_with(bytes, at + 4, "IEND"))
            return std::nullopt;
        at += size_t { length } + 12;
    }
    return std::nullopt;
}

std::optional<std::span<uint8_t const>> webp_exif_block(std::span<uint8_t const> bytes)
{
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t const length = le32(bytes, at + 4);
        if (length > bytes.size() - at - 8)
            return std::nullopt;
        if (starts_with(bytes, at, "EXIF"))
            return bytes.subspan(at + 8, length);
        at += 8 + size_t { length } + (length & 1);
    }
    return std::nullopt;
}

std::optional<std::span<uint8_t const>> exif_block(PictureFormat format, std::span<uint8_t const> bytes)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return jpeg_exif_block(bytes);
    case PictureFormat::Png:
        return png_exif_block(bytes);
    case PictureFormat::WebP:
        return webp_exif_block(bytes);
    case PictureFormat::Tiff:
        return bytes; // the file is itself a TIFF block
    default:
        return std::nullopt;
    }
}

// The decoded size a picture's header declares, for the formats the system decodes: checked
// before the system's decoder sees the picture, as some decoders allocate the whole picture as soon
// as they are opened.
std::optional<uint64_t> declared_decoded_size(PictureFormat format, std::span<uint8_t const> bytes)
{
    if (format == PictureFormat::Png && bytes.size() >= 26 && starts_with(bytes, 12, "IHDR")) {
        uint8_t const depth = bytes[24];
        uint8_t const colour = bytes[25];
        uint64_t const channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 6 ? 4 : 3;
        return uint64_t { be32(bytes, 16) } * be32(bytes, 20) * channels * (depth > 8 ? 2 : 1);
    }
    if (format == PictureFormat::Gif && bytes.size() >= 10)
        return (uint64_t { bytes[6] } | uint64_t { bytes[7] } << 8)
            * (uint64_t { bytes[8] } | uint64_t { bytes[9] } << 8) * 4;
    if (format == PictureFormat::Bmp && bytes.size() >= 26 && le32(bytes, 14) != 12) {
        auto const magnitude = [](uint32_t value) -> uint64_t {
            int32_t const signed_value = static_cast<int32_t>(value);
            return signed_value < 0 ? uint64_t { 0 } - static_cast<int64_t>(signed_value) : uint64_t { value };
        };
        return magnitude(le32(bytes, 18)) * magnitude(le32(bytes, 22)) * 4;
    }
    return std::nullopt;
}

PictureError error(PictureErrorKind kind, std::string detail, bool resource_limit = false)
{
    return PictureError { kind, std::move(detail), resource_limit, 0 };
}

uint64_t ceil_eighths(uint32_t side, int eighths) { return (uint64_t { side } * eighths + 7) / 8; }

// Each target pixel the average of the source pixels its rectangle covers, per channel; the
// rows are reduced first, then the columns.
Raster reduce(Raster const& source, uint32_t width, uint32_t height)
{
    uint8_t const channels = source.channels;
    auto spans = [](uint32_t from, uint32_t to) {
        std::vector<std::pair<uint32_t, uint32_t>> ranges(to);
        for (uint32_t i = 0; i < to; ++i) {
            uint32_t const begin = static_cast<uint32_t>(uint64_t { i } * from / to);
            uint32_t const end = std::max(begin + 1, static_cast<uint32_t>(uint64_t { i + 1 } * from / to));
            ranges[i] = { begin, std::min(end, from) };
        }
        return ranges;
    };
    auto const columns = spans(source.width, width);
    auto const rows = spans(source.height, height);

    Raster out { std::vector<uint8_t>(size_t { width } * height * channels), width, height, channels };
    std::vector<uint32_t> sums(size_t { width } * channels);
    std::vector<uint32_t> row_sums(size_t { width } * channels);
    size_t const source_stride = size_t { source.width } * channels;
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        auto const [row_begin, row_end] = rows[y];
        for (uint32_t sy = row_begin; sy < row_end; ++sy) {
            uint8_t const* line = source.pixels.data() + source_stride * sy;
            for (uint32_t x = 0; x < width; ++x) {
                auto const [column_begin, column_end] = columns[x];
                for (uint8_t c = 0; c < channels; ++c) {
                    uint32_t sum = 0;
                    for (uint32_t sx = column_begin; sx < column_end; ++sx)
                        sum += line[size_t { sx } * channels + c];
                    sums[size_t { x } * channels + c] += sum;
                }
            }
        }
        uint8_t* target = out.pixels.data() + size_t { y } * width * channels;
        for (uint32_t x = 0; x < width; ++x) {
            uint64_t const area = uint64_t { rows[y].second - rows[y].first } * (columns[x].second - columns[x].first);
            for (uint8_t c = 0; c < channels; ++c)
                target[size_t { x } * channels + c]
                    = static_cast<uint8_t>((sums[size_t { x } * channels + c] + area / 2) / area);
        }
    }
    return out;
}

Raster reduce_to_fit(Raster raster, uint32_t side)
{
    if (raster.width <= side && raster.height <= side)
        return raster;
    PixelSize const target = fit_within(raster.width, raster.height, side);
    return reduce(raster, target.width, target.height);
}

RgbaPicture to_rgba(Raster raster)
{
    if (raster.channels == 4)
        return RgbaPicture { std::move(raster.pixels), raster.width, raster.height };
    size_t const count = size_t { raster.width } * raster.height;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        if (raster.channels == 1) {
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = raster.pixels[i];
        } else {
            std::memcpy(&rgba[i * 4], &raster.pixels[i * 3], 3);
        }
        rgba[i * 4 + 3] = 255;
    }
    return RgbaPicture { std::move(rgba), raster.width, raster.height };
}

struct Decoded {
    RgbaPicture picture;
    uint32_t width = 0; // stored size
    uint32_t height = 0;
};

Result<Raster, PictureError> decode_webp(std::span<uint8_t const> bytes, WebPBitstreamFeatures const& features)
{
    if (!features.has_animation) {
        int width = 0;
        int height = 0;
        std::unique_ptr<uint8_t, decltype(&WebPFree)> pixels(
            WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height), WebPFree);
        if (!pixels || width <= 0 || height <= 0)
            return std::unexpected(error(PictureErrorKind::Decode, "the WebP data could not be decoded"));
        size_t const length = size_t(width) * size_t(height) * 4;
        return Raster { std::vector<uint8_t>(pixels.get(), pixels.get() + length), uint32_t(width), uint32_t(height),
            4 };
    }
    // The first frame of an animation.
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return std::unexpected(error(PictureErrorKind::Decode, "the WebP decoder cannot start"));
    options.color_mode = MODE_RGBA;
    WebPData data { bytes.data(), bytes.size() };
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)
        || !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame || info.canvas_width == 0
        || info.canvas_height == 0)
        return std::unexpected(error(PictureErrorKind::Decode, "the WebP animation could not be decoded"));
    size_t const length = size_t { info.canvas_width } * info.canvas_height * 4;
    return Raster { std::vector<uint8_t>(frame, frame + length), info.canvas_width, info.canvas_height, 4 };
}

// The JPEG decoded at 1/2, 1/4 or 1/8 of its size when that still reaches the size asked for;
// none whenever that path does not apply or fails, so the full decode takes over.
std::optional<Raster> reduced_jpeg(std::span<uint8_t const> bytes, uint32_t width, uint32_t height, uint32_t side)
{
    JpegFailure failure;
    auto decoder = JpegDecoder::open(bytes, max_decoded_picture, failure);
    if (!decoder)
        return std::nullopt;
    double const scale = static_cast<double>(side) / std::max(width, height);
    auto requested = [&](uint32_t length) {
        double const wanted = std::ceil(length * scale);
        return static_cast<uint64_t>(std::max(1.0, std::min(wanted, 65535.0)));
    };
    uint64_t const wanted_width = requested(width);
    uint64_t const wanted_height = requested(height);
    int eighths = 8;
    for (int k : { 1, 2, 4 }) {
        if (ceil_eighths(width, k) >= wanted_width || ceil_eighths(height, k) >= wanted_height) {
            eighths = k;
            break;
        }
    }
    if (ceil_eighths(width, eighths) >= width)
        return std::nullopt;
    bool const gray = decoder->components() == 1 && decoder->precision() <= 8;
    bool const rgb = decoder->components() == 3;
    if (!gray && !rgb)
        return std::nullopt;
    auto pixels = decoder->decode(eighths, failure);
    if (!pixels)
        return std::nullopt;
    size_t const needed = size_t { pixels->width } * pixels->height * (gray ? 1 : 3);
    if (pixels->pixels.size() < needed || pixels->channels != (gray ? 1 : 3))
        return std::nullopt;
    Raster raster { std::move(pixels->pixels), pixels->width, pixels->height, pixels->channels };
    return reduce_to_fit(std::move(raster), side);
}

} // namespace

std::string PictureError::to_string() const
{
    switch (kind) {
    case PictureErrorKind::Format:
        return fmt::format("unsupported picture: {}", detail);
    case PictureErrorKind::Decode:
        return fmt::format("the picture could not be decoded: {}", detail);
    case PictureErrorKind::TooLarge:
        return fmt::format("the picture is too large ({} bytes decoded)", size);
    }
    return detail;
}

std::optional<PictureFormat> picture_format(std::span<uint8_t const> bytes)
{
    bytes = bytes.first(std::min<size_t>(bytes.size(), 16));
    if (starts_with(bytes, 0, "\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (starts_with(bytes, 0, "\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (starts_with(bytes, 0, "GIF89a") || starts_with(bytes, 0, "GIF87a"))
        return PictureFormat::Gif;
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP"))
        return PictureFormat::WebP;
    if (starts_with(bytes, 0, std::string_view("MM\0*", 4)) || starts_with(bytes, 0, std::string_view("II*\0", 4)))
        return PictureFormat::Tiff;
    if (starts_with(bytes, 0, "BM"))
        return PictureFormat::Bmp;
    if (starts_with(bytes, 0, std::string_view("\0\0\1\0", 4)))
        return PictureFormat::Ico;
    return std::nullopt;
}

PixelSize fit_within(uint32_t width, uint32_t height, uint32_t side)
{
    double const ratio = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
    auto rounded = [](double value) {
        double const r = std::floor(value + 0.5);
        return static_cast<uint32_t>(std::clamp(r, 1.0, 4294967295.0));
    };
    return { rounded(width * ratio), rounded(height * ratio) };
}

RgbaPicture apply_orientation(RgbaPicture picture, uint16_t orientation)
{
    if (orientation < 2 || orientation > 8)
        return picture;
    uint32_t const w = picture.width;
    uint32_t const h = picture.height;
    bool const turned = orientation >= 5;
    uint32_t const out_w = turned ? h : w;
    uint32_t const out_h = turned ? w : h;
    std::vector<uint8_t> out(picture.rgba.size());
    auto const* in = reinterpret_cast<uint32_t const*>(picture.rgba.data());
    auto* target = reinterpret_cast<uint32_t*>(out.data());
    for (uint32_t dy = 0; dy < out_h; ++dy) {
        for (uint32_t dx = 0; dx < out_w; ++dx) {
            uint32_t sx = dx;
            uint32_t sy = dy;
            switch (orientation) {
            case 2:
                sx = w - 1 - dx;
                break;
            case 3:
                sx = w - 1 - dx;
                sy = h - 1 - dy;
                break;
            case 4:
                sy = h - 1 - dy;
                break;
            case 5:
                sx = dy;
                sy = dx;
                break;
            case 6:
                sx = dy;
                sy = h - 1 - dx;
                break;
            case 7:
                sx = w - 1 - dy;
                sy = h - 1 - dx;
                break;
            case 8:
                sx = w - 1 - dy;
                sy = dx;
                break;
            default:
                break;
            }
            target[size_t { dy } * out_w + dx] = in[size_t { sy } * w + sx];
        }
    }
    return RgbaPicture { std::move(out), out_w, out_h };
}

Result<LoadedPicture, PictureError> load_picture(
    std::span<uint8_t const> bytes, uint32_t longest_side, std::optional<uint16_t> caller_orientation)
{
    uint32_t const side = std::max<uint32_t>(longest_side, 1);
    auto const format = picture_format(bytes);
    if (!format)
        return std::unexpected(error(PictureErrorKind::Format, "the picture's format is not one that is shown"));

    // The picture's own metadata: its orientation and summary.
    std::optional<uint16_t> orientation;
    std::optional<ExifSummary> summary;
    if (auto const block = exif_block(*format, bytes)) {
        if (auto const facts = read_tiff_metadata(*block); facts && facts->orientation && *facts->orientation >= 2)
            orientation = facts->orientation;
        summary = read_exif(*block);
    }
    if (!orientation && caller_orientation && *caller_orientation >= 1 && *caller_orientation <= 8)
        orientation = caller_orientation;

    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t decoded_size = 0;
    std::optional<JpegDecoder> jpeg;
    std::unique_ptr<SystemPicture> system;
    WebPBitstreamFeatures webp {};
    switch (*format) {
    case PictureFormat::Jpeg: {
        JpegFailure failure;
        jpeg = JpegDecoder::open(bytes, max_decoded_picture, failure);
        if (!jpeg)
            return std::unexpected(error(PictureErrorKind::Format, failure.message, failure.resource_limit));
        width = jpeg->width();
        height = jpeg->height();
        decoded_size = uint64_t { width } * height * (jpeg->components() == 1 ? 1 : 3);
        break;
    }
    case PictureFormat::WebP:
        if (WebPGetFeatures(bytes.data(), bytes.size(), &webp) != VP8_STATUS_OK || webp.width <= 0 || webp.height <= 0)
            return std::unexpected(error(PictureErrorKind::Format, "the WebP header could not be read"));
        width = static_cast<uint32_t>(webp.width);
        height = static_cast<uint32_t>(webp.height);
        decoded_size = uint64_t { width } * height * (webp.has_alpha ? 4 : 3);
        break;
    default: {
        if (auto const declared = declared_decoded_size(*format, bytes); declared && *declared > max_decoded_picture)
            return std::unexpected(PictureError { PictureErrorKind::TooLarge, {}, false, *declared });
        auto opened = open_system_picture(bytes);
        if (!opened)
            return std::unexpected(error(PictureErrorKind::Format, opened.error().to_string()));
        system = std::move(*opened);
        auto const facts = system->facts();
        width = facts.width;
        height = facts.height;
        decoded_size = uint64_t { width } * height * facts.bytes_per_pixel;
        break;
    }
    }
    PixelSize const full = displayed_size({ width, height }, orientation);

    std::optional<RgbaPicture> picture;
    if (*format == PictureFormat::Jpeg && (width > side || height > side)) {
        if (auto reduced = reduced_jpeg(bytes, width, height, side))
            picture = to_rgba(std::move(*reduced));
    }
    if (!picture) {
        if (decoded_size > max_decoded_picture)
            return std::unexpected(PictureError { PictureErrorKind::TooLarge, {}, false, decoded_size });
        std::unique_lock<std::mutex> big;
        if (decoded_size > big_picture)
            big = std::unique_lock(g_big_picture_lock);
        switch (*format) {
        case PictureFormat::Jpeg: {
            JpegFailure failure;
            auto pixels = jpeg->decode(8, failure);
            if (!pixels)
                return std::unexpected(error(PictureErrorKind::Decode, failure.message, failure.resource_limit));
            Raster raster { std::move(pixels->pixels), pixels->width, pixels->height, pixels->channels };
            picture = to_rgba(reduce_to_fit(std::move(raster), side));
            break;
        }
        case PictureFormat::WebP: {
            auto raster = decode_webp(bytes, webp);
            if (!raster)
                return std::unexpected(raster.error());
            picture = to_rgba(reduce_to_fit(std::move(*raster), side));
            break;
        }
        default: {
            PixelSize const target
                = width > side || height > side ? fit_within(width, height, side) : PixelSize { width, height };
            auto decoded = system->decode(target.width, target.height);
            if (!decoded)
                return std::unexpected(error(PictureErrorKind::Decode, decoded.error().to_string()));
            picture = std::move(*decoded);
            break;
        }
        }
    }
    if (orientation)
        picture = apply_orientation(std::move(*picture), *orientation);
    return LoadedPicture { std::move(*picture), std::move(summary), full.width, full.height };
}

Result<RgbaPicture, PictureError> decode_picture_thumbnail(std::span<uint8_t const> bytes, uint32_t longest_side)
{
    auto loaded = load_picture(bytes, longest_side);
    if (!loaded)
        return std::unexpected(std::move(loaded).error());
    return std::move(loaded->picture);
}

} // namespace vumo::core
