#include "fileops/solid_state.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <winioctl.h>

namespace vumo::fileops {

namespace {

std::optional<bool> query_seek_penalty(std::string_view device)
{
    UniqueFile volume(CreateFileW(
        to_wide_nul(device).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume)
        return std::nullopt;
    STORAGE_PROPERTY_QUERY query {};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR descriptor {};
    DWORD returned = 0;
    if (!DeviceIoControl(volume.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &descriptor,
            sizeof descriptor, &returned, nullptr)
        || returned < 9)
        return std::nullopt;
    return !descriptor.IncursSeekPenalty;
}

} // namespace

bool is_solid_state_volume(std::string_view volume_path)
{
    static SolidStateCache cache(query_seek_penalty);
    return cache.answer(volume_path);
}

} // namespace vumo::fileops
