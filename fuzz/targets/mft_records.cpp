// The master file table's records as they come off a damaged disk: the input is a run of
// 1024-byte file records (the last one padded with zeros), parsed in table order into a listing,
// then read as a whole volume whose table the extent finder locates. Nothing may be read outside
// the bytes given, and the listing's names must lie inside its name pool.

#include "fuzz/targets/fuzz_check.h"
#include "indexd/mft_reader.h"
#include "indexd/mft_records.h"

#include <algorithm>
#include <vector>

using namespace vumo;
using namespace vumo::indexd;

namespace {

constexpr size_t record_bytes = 1024;

class BufferVolume final : public VolumeReader {
public:
    explicit BufferVolume(std::span<uint8_t const> bytes)
        : m_bytes(bytes)
    {
    }
    bool read_at(uint64_t offset, std::span<uint8_t> buffer) const override
    {
        if (offset > m_bytes.size() || buffer.size() > m_bytes.size() - offset)
            return false;
        std::copy_n(m_bytes.begin() + offset, buffer.size(), buffer.begin());
        return true;
    }

private:
    std::span<uint8_t const> m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const shape = input.take_u8();
    auto bytes = input.rest();
    // Sectors of 512 or 4096 bytes; a record limit that keeps the tables small.
    uint64_t const bytes_per_sector = shape & 1 ? 4096 : 512;

    MftListing listing;
    RecordSink sink { listing, bytes_per_sector, 4096 };
    std::vector<uint8_t> record(record_bytes);
    for (size_t start = 0, number = 0; start < bytes.size(); start += record_bytes, ++number) {
        size_t const count = std::min(record_bytes, bytes.size() - start);
        std::fill(std::copy_n(bytes.begin() + start, count, record.begin()), record.end(), uint8_t(0));
        parse_mft_record(sink, number, record);
        // The same bytes as a record on their own, as the extent finder walks them.
        std::fill(std::copy_n(bytes.begin() + start, count, record.begin()), record.end(), uint8_t(0));
        if (apply_fixups(record, bytes_per_sector)) {
            for (auto const& attribute : record_attributes(record)) {
                if (attribute.resident())
                    (void)attribute.resident_value();
                else
                    (void)decode_data_runs(attribute.bytes);
            }
        }
    }
    VUMO_FUZZ_CHECK(listing.records.size() <= 4096);
    for (auto const& name : listing.names) {
        VUMO_FUZZ_CHECK(uint64_t(name.name_offset) + name.name_len <= listing.name_bytes.size());
        (void)listing.name_of(name);
    }

    // The input as a volume whose table starts at cluster 0 or 1.
    BufferVolume volume(bytes);
    VolumeGeometry geometry;
    geometry.bytes_per_sector = bytes_per_sector;
    geometry.bytes_per_cluster = uint64_t(512) << ((shape >> 1) & 3);
    geometry.bytes_per_record = record_bytes;
    geometry.mft_start_lcn = (shape >> 3) & 1;
    geometry.mft_valid_length = bytes.size();
    if (auto extent = locate_mft_runs(volume, geometry)) {
        uint8_t buffer[64];
        (void)read_through_runs(volume, geometry.bytes_per_cluster, extent->runs, 0, buffer);
    }
    return 0;
}
