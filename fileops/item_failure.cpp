#include "fileops/item_failure.h"

namespace vumo::fileops {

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

FailureReason failure_reason_of(core::IoError const& error)
{
    if (auto const code = error.win32_code()) {
        switch (*code) {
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
    switch (error.kind()) {
    case core::IoErrorKind::NotFound:
        return FailureReason::Gone;
    case core::IoErrorKind::PermissionDenied:
        return FailureReason::AccessDenied;
    case core::IoErrorKind::ReadOnlyFilesystem:
        return FailureReason::ReadOnly;
    case core::IoErrorKind::StorageFull:
        return FailureReason::DiskFull;
    default:
        return FailureReason::Other;
    }
}

ItemFailure item_failure_from_io(std::string path, core::IoError const& error)
{
    std::string text = error.to_string();
    size_t const cut = text.rfind(" (os error");
    if (cut != std::string::npos)
        text.resize(cut);
    return { std::move(path), failure_reason_of(error), std::move(text), {} };
}

} // namespace vumo::fileops
