#include "core/image/thumbnail_codec.h"

#include "core/image/jpeg_codec.h"
#include "core/image/picture_loader.h"

#include <algorithm>
#include <webp/encode.h>

namespace vumo::core {

namespace {

constexpr int thumbnail_quality = 90;
constexpr uint32_t webp_max_side = 16383;

std::optional<std::vector<uint8_t>> encode_lossless_webp(RgbaPicture const& picture)
{
    if (picture.width == 0 || picture.height == 0 || picture.width > webp_max_side || picture.height > webp_max_side)
        return std::nullopt;
    WebPConfig config;
    WebPPicture source;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&source))
        return std::nullopt;
    config.lossless = 1;
    // The default lets the encoder rewrite the colour under fully transparent pixels; a cached
    // thumbnail must give back the pixels it was made of.
    config.exact = 1;
    source.use_argb = 1;
    source.width = static_cast<int>(picture.width);
    source.height = static_cast<int>(picture.height);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    source.writer = WebPMemoryWrite;
    source.custom_ptr = &writer;
    bool const encoded = WebPPictureImportRGBA(&source, picture.rgba.data(), static_cast<int>(picture.width) * 4)
        && WebPEncode(&config, &source);
    WebPPictureFree(&source);
    std::optional<std::vector<uint8_t>> bytes;
    if (encoded)
        bytes.emplace(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> encode_thumbnail(RgbaPicture const& picture)
{
    if (picture.rgba.size() != size_t { picture.width } * picture.height * 4)
        return std::nullopt;
    bool opaque = true;
    for (size_t i = 3; i < picture.rgba.size(); i += 4) {
        if (picture.rgba[i] != 255) {
            opaque = false;
            break;
        }
    }
    if (!opaque)
        return encode_lossless_webp(picture);
    std::vector<uint8_t> rgb(size_t { picture.width } * picture.height * 3);
    for (size_t i = 0, o = 0; i < picture.rgba.size(); i += 4, o += 3) {
        rgb[o] = picture.rgba[i];
        rgb[o + 1] = picture.rgba[i + 1];
        rgb[o + 2] = picture.rgba[i + 2];
    }
    return encode_jpeg(rgb, picture.width, picture.height, thumbnail_quality);
}

std::optional<RgbaPicture> decode_thumbnail(std::span<uint8_t const> bytes)
{
    auto decoded = decode_picture_thumbnail(bytes, 0xFFFFFFFF);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

} // namespace vumo::core
