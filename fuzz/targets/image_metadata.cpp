// The picture readers that look at sizes and metadata without decoding: TIFF/EXIF blocks, and
// PNG, WebP and ISO-media camera-raw files read through a seekable reader over the input. Any
// bytes give facts or nothing; a size given is never 0.

#include "core/image/image_size.h"
#include "core/image/tiff_metadata.h"
#include "fuzz/targets/fuzz_check.h"

#include <algorithm>

using namespace vumo;
using namespace vumo::core;

namespace {

class BufferReader final : public SeekableReader {
public:
    explicit BufferReader(std::span<uint8_t const> bytes)
        : m_bytes(bytes)
    {
    }
    bool seek(uint64_t offset) override
    {
        if (offset > m_bytes.size())
            return false;
        m_pos = offset;
        return true;
    }
    bool read_exact(std::span<uint8_t> buffer) override
    {
        if (buffer.size() > m_bytes.size() - m_pos)
            return false;
        std::copy_n(m_bytes.begin() + m_pos, buffer.size(), buffer.begin());
        m_pos += buffer.size();
        return true;
    }

private:
    std::span<uint8_t const> m_bytes;
    uint64_t m_pos = 0;
};

void check(std::optional<ImageFacts> const& facts)
{
    if (facts)
        VUMO_FUZZ_CHECK(facts->width != 0 && facts->height != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::span<uint8_t const> bytes(data, size);
    (void)read_tiff_metadata(bytes);

    // Each reader as its caller picks it, by the signature, and also on any bytes.
    BufferReader reader(bytes);
    check(png_image_size(reader, bytes.first(std::min<size_t>(size, 96)), size));
    reader.seek(0);
    check(webp_image_size(reader, size));
    reader.seek(0);
    check(cr3_image_size(reader, size));
    reader.seek(0);
    (void)read_file_range(reader, size / 2, 4096, size);
    return 0;
}
