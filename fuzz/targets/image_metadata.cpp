// The picture readers that look at sizes and metadata without decoding: TIFF/EXIF blocks, and
// PNG, WebP and ISO-media camera-raw files read through a file reader over the input. Any
// bytes give facts or nothing; a size given is never 0.

#include "core/fs/memory_reader.h"
#include "core/image/image_size.h"
#include "core/image/tiff_metadata.h"
#include "fuzz/targets/fuzz_check.h"

#include <algorithm>

using namespace vumo;
using namespace vumo::core;

namespace {

void check(std::optional<ImageFacts> const& facts)
{
    if (facts)
        VUMO_FUZZ_CHECK(facts->width != 0 && facts->height != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::span<uint8_t const> bytes(data, size);
    if (auto metadata = read_tiff_metadata(bytes); metadata && metadata->size)
        VUMO_FUZZ_CHECK(metadata->size->width != 0 && metadata->size->height != 0);
    (void)read_exif(bytes);

    // Each reader as its caller picks it, by the signature, and also on any bytes.
    MemoryReader reader(Bytes(bytes.begin(), bytes.end()));
    check(png_dimensions(reader, bytes.first(std::min<size_t>(size, 96)), size));
    (void)reader.seek(FileReader::Origin::Start, 0);
    check(webp_dimensions(reader, size));
    (void)reader.seek(FileReader::Origin::Start, 0);
    check(iso_media_dimensions(reader, size));
    (void)reader.seek(FileReader::Origin::Start, 0);
    (void)read_file_range(reader, size / 2, 4096, size);
    return 0;
}
