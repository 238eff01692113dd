#include "indexd/client_session.h"
#include "indexd/volume.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <winioctl.h>

#include <chrono>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::mft";
constexpr DWORD storage_query_property = 0x2D1400;
constexpr DWORD get_ntfs_volume_data = 0x90064;

OsError os_error(int32_t hresult) { return OsError { hresult, system_message(hresult) }; }

// Positioned reads of a volume or image handle. Both threads of a read use one handle: each read
// carries its own offset, so no file position is shared.
class HandleVolume final : public VolumeReader {
public:
    HandleVolume(HANDLE handle, uint64_t sector_size)
        : m_handle(handle)
        , m_sector_size(sector_size)
    {
    }

    bool read_at(uint64_t offset, std::span<uint8_t> buffer) const override
    {
        auto const read = [this](uint64_t at, uint8_t* data, uint64_t size) -> std::optional<uint64_t> {
            if (size > 0xFFFFFFFFu)
                return std::nullopt;
            OVERLAPPED position {};
            position.Offset = static_cast<DWORD>(at);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            if (!ReadFile(m_handle, data, static_cast<DWORD>(size), &got, &position))
                return std::nullopt;
            return got;
        };
        return read_sector_aligned(read, m_sector_size, offset, buffer);
    }

private:
    HANDLE m_handle;
    uint64_t m_sector_size;
};

SeekPenalty query_seek_penalty(HANDLE volume)
{
    // Property 7 is the seek penalty, query type 0 the standard query.
    uint32_t query[3] = { 7, 0, 0 };
    uint8_t answer[12] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(
            volume, storage_query_property, query, sizeof(query), answer, sizeof(answer), &returned, nullptr))
        return SeekPenalty::NotReported;
    return seek_penalty_from_answer(answer, returned);
}

bool set_lowest_io_priority(HANDLE volume)
{
    // A four-byte hint; 0 is the lowest ("very low").
    int32_t hint = 0;
    return SetFileInformationByHandle(volume, FileIoPriorityHintInfo, &hint, sizeof(hint));
}

} // namespace

Result<MftListing, MftError> open_mft_volume(
    std::string_view volume_root, bool low_priority, StopProbe const& should_stop)
{
    auto const start = std::chrono::steady_clock::now();
    auto volume = open_volume(volume_root, FILE_FLAG_NO_BUFFERING);
    if (!volume)
        return std::unexpected(MftError { MftError::Kind::Open, os_error(volume.error().code()) });
    HANDLE const handle = volume->get();
    bool const priority_set = low_priority && set_lowest_io_priority(handle);
    SeekPenalty const penalty = query_seek_penalty(handle);

    uint8_t answer[96] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(handle, get_ntfs_volume_data, nullptr, 0, answer, sizeof(answer), &returned, nullptr))
        return std::unexpected(
            MftError { MftError::Kind::NotNtfs, os_error(Error::from_win32(GetLastError(), "").code()) });
    auto const geometry = geometry_from_volume_data(std::span(answer).first(std::min<size_t>(returned, 96)));
    if (!geometry)
        return std::unexpected(MftError { MftError::Kind::Unreadable, {} });

    HandleVolume const reader(handle, geometry->bytes_per_sector);
    auto listing = parse_mft(reader, *geometry, chunk_size_for(penalty), should_stop);
    if (!listing)
        return std::unexpected(MftError { MftError::Kind::Unreadable, {} });
    auto const elapsed = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    VUMO_LOG_INFO(log_target, "{}", mft_summary_line(volume_root, *listing, elapsed, penalty, priority_set));
    return std::move(*listing);
}

Result<MftListing, MftError> open_mft_image(std::string_view path, StopProbe const& should_stop)
{
    UniqueFile const image(CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!image)
        return std::unexpected(
            MftError { MftError::Kind::Open, os_error(Error::from_win32(GetLastError(), "").code()) });
    uint8_t boot[512] = {};
    HandleVolume const whole_bytes(image.get(), 1);
    auto const geometry = whole_bytes.read_at(0, boot) ? geometry_from_boot_sector(boot) : std::nullopt;
    if (!geometry)
        return std::unexpected(
            MftError { MftError::Kind::NotNtfs, os_error(Error::from_win32(ERROR_UNRECOGNIZED_VOLUME, "").code()) });
    // Reads go through the same sector-aligned path as a raw volume's.
    HandleVolume const reader(image.get(), geometry->bytes_per_sector);
    auto listing = parse_mft(reader, *geometry, chunk_size_for(SeekPenalty::NotReported), should_stop);
    if (!listing)
        return std::unexpected(MftError { MftError::Kind::Unreadable, {} });
    return std::move(*listing);
}

} // namespace vumo::indexd
