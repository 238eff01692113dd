// The picture readers that look at sizes and metadata without decoding: TIFF/EXIF blocks, JPEG
// segment headers, PNG, WebP, BMP and ISO-media camera-raw files read through a file reader over
// the input, the cached size records, and the small helpers of embedded previews. Any bytes give
// facts or nothing; a size given is never 0, and text given is valid UTF-8.

#include "core/fs/memory_reader.h"
#include "core/image/camera_raw.h"
#include "core/image/image_dimensions.h"
#include "core/image/image_size.h"
#include "core/image/jpeg_header.h"
#include "core/image/tiff_metadata.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <algorithm>

using namespace vumo;
using namespace vumo::core;

namespace {

void check(std::optional<ImageFacts> const& facts)
{
    if (facts)
        VUMO_FUZZ_CHECK(facts->width != 0 && facts->height != 0);
}

void check_text(std::optional<std::string> const& text)
{
    if (text)
        VUMO_FUZZ_CHECK(is_valid_utf8(*text));
}

void rewind(FileReader& reader) { (void)reader.seek(FileReader::Origin::Start, 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::span<uint8_t const> bytes(data, size);
    if (auto metadata = read_tiff_metadata(bytes); metadata && metadata->size)
        VUMO_FUZZ_CHECK(metadata->size->width != 0 && metadata->size->height != 0);
    if (auto exif = read_exif(bytes)) {
        check_text(exif->camera);
        check_text(exif->lens);
        check_text(exif->exposure);
        check_text(exif->taken);
    }

    // Each reader as its caller picks it, by the signature, and also on any bytes.
    MemoryReader reader(Bytes(bytes.begin(), bytes.end()));
    check(png_dimensions(reader, bytes.first(std::min<size_t>(size, 96)), size));
    rewind(reader);
    check(webp_dimensions(reader, size));
    rewind(reader);
    check(iso_media_dimensions(reader, size));
    rewind(reader);
    if (auto const header = read_jpeg_header(reader, 0, size); header && header->tiff && header->tiff->size)
        VUMO_FUZZ_CHECK(header->tiff->size->width != 0 && header->tiff->size->height != 0);
    rewind(reader);
    check(read_image_dimensions(reader));
    rewind(reader);
    (void)read_file_range(reader, size / 2, 4096, size);
    if (auto const bmp = bmp_dimensions(bytes))
        VUMO_FUZZ_CHECK(bmp->width != 0 && bmp->height != 0);

    if (auto const record = decode_dimensions_record(bytes))
        VUMO_FUZZ_CHECK(decode_dimensions_record(encode_dimensions_record(record)) == record);

    if (auto const box = find_iso_box(bytes, "PRVW"))
        VUMO_FUZZ_CHECK(box->data() >= data && box->data() + box->size() <= data + size);
    (void)thumbnail_resource_jpeg(bytes);
    (void)is_picture_data(bytes);
    VUMO_FUZZ_CHECK(is_valid_utf8(percent_decode(fuzz::as_text(data, size))));
    return 0;
}
