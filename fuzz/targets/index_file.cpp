// The index file loader on any bytes (truncated files, wrong counts, offsets past the end): a
// file it takes can be read everywhere later reads go, and writes back to an image that loads to
// the same image again.

#include "core/index/persist.h"
#include "core/index/storage.h"
#include "fuzz/targets/fuzz_check.h"

#include <memory>
#include <vector>

using namespace vumo;
using namespace vumo::core::index;

namespace {

std::vector<uint8_t> image_of(GlobalIndex const& index)
{
    std::vector<uint8_t> bytes;
    auto written = write_index_file(index, [&](std::span<uint8_t const> piece) -> Result<void> {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return {};
    });
    VUMO_FUZZ_CHECK(written.has_value());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto index = index_from_map(std::make_shared<BufferIndexMap>(std::vector<uint8_t>(data, data + size)));
    if (!index) {
        VUMO_FUZZ_CHECK(is_index_format_error(index.error()));
        return 0;
    }
    // What the searches and listings read of every entry.
    for (uint32_t entry = 0; entry < index->entry_count(); ++entry) {
        (void)entry_name(*index, entry);
        (void)entry_size(*index, entry);
        if (entry < 64)
            (void)entry_path(*index, entry);
    }
    auto image = image_of(*index);
    auto again = index_from_map(std::make_shared<BufferIndexMap>(image));
    VUMO_FUZZ_CHECK(again.has_value());
    VUMO_FUZZ_CHECK(image_of(*again) == image);
    return 0;
}
