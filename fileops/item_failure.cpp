#include "fileops/item_failure.h"

namespace vumo::fileops {

FailureReason failure_reason_of(core::IoError const& error)
{
    if (auto const code = error.win32_code())
        return reason_of_win32(*code);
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
