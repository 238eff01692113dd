#include "fileops/recycle_purge.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/path_join.h"

namespace vumo::fileops {

ItemFailure failure_at_origin(ItemFailure failure, std::string_view recycled, std::string_view origin)
{
    std::string const entry = core::strip_verbatim_prefix(recycled);
    std::string const place = core::strip_verbatim_prefix(origin);
    std::string_view path = failure.path;
    bool const below = path.size() > entry.size() + 1 && path.starts_with(entry) && path[entry.size()] == '\\';
    failure.path = below ? path_join(place, path.substr(entry.size() + 1)) : place;
    if (failure.reason == FailureReason::AccessDenied)
        failure.reason = FailureReason::StillBusy;
    return failure;
}

} // namespace vumo::fileops
