#include "indexd/volume.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vumo::indexd {

namespace {

template<class T> T load(std::span<uint8_t const> bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

constexpr uint64_t page_bytes = 4096;

struct PageFree {
    void operator()(uint8_t* data) const { ::operator delete[](data, std::align_val_t(page_bytes)); }
};

} // namespace

std::string MftError::text() const
{
    switch (kind) {
    case Kind::Open:
        return os.to_string();
    case Kind::NotNtfs:
        return "not NTFS: " + os.to_string();
    case Kind::Unreadable:
        break;
    }
    return "cannot read the MFT";
}

uint64_t chunk_size_for(SeekPenalty penalty) { return penalty == SeekPenalty::Yes ? 0x100000 : 0x400000; }

SeekPenalty seek_penalty_from_answer(std::span<uint8_t const> answer, uint64_t returned)
{
    if (returned < 9 || answer.size() < 9)
        return SeekPenalty::NotReported;
    return answer[8] != 0 ? SeekPenalty::Yes : SeekPenalty::No;
}

std::optional<VolumeGeometry> geometry_from_volume_data(std::span<uint8_t const> answer)
{
    if (answer.size() < 72)
        return std::nullopt;
    auto const not_negative = [](int64_t value) { return value < 0 ? uint64_t(0) : uint64_t(value); };
    VolumeGeometry geometry;
    geometry.bytes_per_sector = load<uint32_t>(answer, 40);
    geometry.bytes_per_cluster = load<uint32_t>(answer, 44);
    geometry.bytes_per_record = load<uint32_t>(answer, 48);
    geometry.mft_valid_length = not_negative(load<int64_t>(answer, 56));
    geometry.mft_start_lcn = not_negative(load<int64_t>(answer, 64));
    return geometry;
}

std::optional<VolumeGeometry> geometry_from_boot_sector(std::span<uint8_t const> sector)
{
    if (sector.size() < 512 || std::memcmp(sector.data() + 3, "NTFS    ", 8) != 0)
        return std::nullopt;
    uint64_t const bytes_per_sector = load<uint16_t>(sector, 0x0B);
    uint8_t const sectors_code = sector[0x0D];
    // Up to 128 sectors per cluster the byte is the count; above, it is a negative power of two.
    uint64_t const sectors_per_cluster = sectors_code <= 0x80 ? sectors_code : uint64_t(1) << (256 - sectors_code);
    auto const record_code = static_cast<int8_t>(sector[0x40]);
    VolumeGeometry geometry;
    geometry.bytes_per_sector = bytes_per_sector;
    geometry.bytes_per_cluster = bytes_per_sector * sectors_per_cluster;
    if (record_code > 0)
        geometry.bytes_per_record = geometry.bytes_per_cluster * uint64_t(record_code);
    else if (record_code < 0 && record_code > -31)
        geometry.bytes_per_record = uint64_t(1) << -record_code;
    geometry.mft_start_lcn = load<uint64_t>(sector, 0x30);
    geometry.mft_valid_length = UINT64_MAX;
    if (bytes_per_sector < 256 || bytes_per_sector > 4096 || (bytes_per_sector & (bytes_per_sector - 1)) != 0
        || sectors_per_cluster == 0 || geometry.bytes_per_record == 0)
        return std::nullopt;
    return geometry;
}

bool read_sector_aligned(RawRead const& read, uint64_t sector_size, uint64_t offset, std::span<uint8_t> buffer)
{
    uint64_t const s = sector_size == 0 ? 1 : sector_size;
    uint64_t const length = buffer.size();
    auto const address = reinterpret_cast<uintptr_t>(buffer.data());
    if (offset % s == 0 && address % s == 0 && length % s == 0) {
        auto const got = read(offset, buffer.data(), length);
        return got && *got == length;
    }
    uint64_t const start = offset / s * s;
    uint64_t end = 0;
    if (__builtin_add_overflow(offset, length, &end))
        return false;
    if (end % s != 0 && __builtin_add_overflow(end / s * s, s, &end))
        return false;
    uint64_t const size = end - start;
    uint64_t const pages = std::max<uint64_t>(1, (size + page_bytes - 1) / page_bytes);
    std::unique_ptr<uint8_t[], PageFree> bounce(
        static_cast<uint8_t*>(::operator new[](pages* page_bytes, std::align_val_t(page_bytes), std::nothrow)));
    if (!bounce)
        return false;
    std::memset(bounce.get(), 0, pages * page_bytes);
    auto const got = read(start, bounce.get(), size);
    if (!got || *got != size)
        return false;
    std::memcpy(buffer.data(), bounce.get() + (offset - start), length);
    return true;
}

std::string mft_summary_line(
    std::string_view volume_root, MftListing const& listing, float seconds, SeekPenalty penalty, bool low_priority_set)
{
    std::string_view const penalty_text = penalty == SeekPenalty::Yes ? "Some(true)"
        : penalty == SeekPenalty::No                                  ? "Some(false)"
                                                                      : "None";
    return fmt::format("{}: MFT {} records, {} names, {:.1f} s (seek penalty {}, low priority {})", volume_root,
        listing.records.size(), listing.names.size(), seconds, penalty_text, low_priority_set);
}

} // namespace vumo::indexd
