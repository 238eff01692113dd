#include "platform/item_failure.h"

#include <fmt/format.h>

namespace vumo {

std::string_view failure_reason_name(FailureReason reason)
{
    switch (reason) {
    case FailureReason::InUse:
        return "InUse";
    case FailureReason::AccessDenied:
        return "AccessDenied";
    case FailureReason::ReadOnly:
        return "ReadOnly";
    case FailureReason::PathTooLong:
        return "PathTooLong";
    case FailureReason::NoRecycleBin:
        return "NoRecycleBin";
    case FailureReason::TooBigForBin:
        return "TooBigForBin";
    case FailureReason::BadName:
        return "BadName";
    case FailureReason::BadNameInside:
        return "BadNameInside";
    case FailureReason::DiskFull:
        return "DiskFull";
    case FailureReason::Offline:
        return "Offline";
    case FailureReason::Gone:
        return "Gone";
    case FailureReason::DriveGone:
        return "DriveGone";
    case FailureReason::NameTaken:
        return "NameTaken";
    case FailureReason::PropertiesLost:
        return "PropertiesLost";
    case FailureReason::StillBusy:
        return "StillBusy";
    case FailureReason::Other:
        return "Other";
    }
    return "Other";
}

std::string debug_string(ItemFailure const& failure)
{
    std::string holders;
    for (auto const& holder : failure.holders) {
        if (!holders.empty())
            holders += ", ";
        holders += fmt::format("Holder {{ app: {:?}, pid: {} }}", holder.app, holder.pid);
    }
    return fmt::format("ItemFailure {{ path: {:?}, reason: {}, detail: {:?}, holders: [{}] }}", failure.path,
        failure_reason_name(failure.reason), failure.detail, holders);
}

FailureReason reason_of_win32(uint32_t code)
{
    switch (code) {
    case 2: // ERROR_FILE_NOT_FOUND
    case 3: // ERROR_PATH_NOT_FOUND
        return FailureReason::Gone;
    case 5: // ERROR_ACCESS_DENIED
    case 1920: // ERROR_CANT_ACCESS_FILE
        return FailureReason::AccessDenied;
    case 19: // ERROR_WRITE_PROTECT
    case 6009: // ERROR_FILE_READ_ONLY
        return FailureReason::ReadOnly;
    case 32: // ERROR_SHARING_VIOLATION
    case 33: // ERROR_LOCK_VIOLATION
    case 170: // ERROR_BUSY
    case 1224: // ERROR_USER_MAPPED_FILE
        return FailureReason::InUse;
    case 39: // ERROR_HANDLE_DISK_FULL
    case 112: // ERROR_DISK_FULL
        return FailureReason::DiskFull;
    case 53: // ERROR_BAD_NETPATH
    case 64: // ERROR_NETNAME_DELETED
    case 67: // ERROR_BAD_NET_NAME
    case 1231: // ERROR_NETWORK_UNREACHABLE
        return FailureReason::Offline;
    case 80: // ERROR_FILE_EXISTS
    case 183: // ERROR_ALREADY_EXISTS
        return FailureReason::NameTaken;
    case 111: // ERROR_BUFFER_OVERFLOW
    case 206: // ERROR_FILENAME_EXCED_RANGE
        return FailureReason::PathTooLong;
    default:
        return FailureReason::Other;
    }
}

FailureReason reason_of_hresult(int32_t hresult)
{
    auto const bits = static_cast<uint32_t>(hresult);
    if ((bits & 0xFFFF0000u) == 0x80070000u)
        return reason_of_win32(bits & 0xFFFFu);
    // The copy engine's own codes (facility 0x27), grouped by what they mean.
    switch (bits) {
    case 0x80270002:
    case 0x80270021:
    case 0x80270022:
        return FailureReason::AccessDenied;
    case 0x8027000E:
    case 0x80270032:
    case 0x80270033:
        return FailureReason::DiskFull;
    case 0x8027000F:
    case 0x80270012:
    case 0x8027003F:
        return FailureReason::ReadOnly;
    case 0x8027001D:
    case 0x8027001E:
    case 0x80270038:
    case 0x8027003B:
    case 0x8027003C:
        return FailureReason::PathTooLong;
    case 0x80270023:
        return FailureReason::Gone;
    case 0x80270025:
    case 0x80270026:
        return FailureReason::Offline;
    case 0x80270027:
    case 0x80270028:
        return FailureReason::InUse;
    case 0x80270036:
    case 0x80270037:
    case 0x8027003A:
        return FailureReason::NoRecycleBin;
    case 0x8027002D:
    case 0x8027002E:
    case 0x8027002F:
        return FailureReason::PropertiesLost;
    default:
        return FailureReason::Other;
    }
}

std::string bare_hresult_text(int32_t hresult) { return fmt::format("HRESULT({:#x})", static_cast<uint32_t>(hresult)); }

} // namespace vumo
