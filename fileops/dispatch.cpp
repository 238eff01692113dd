#include "fileops/dispatch.h"

#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "fileops/fast_copy.h"
#include "fileops/fast_move.h"
#include "fileops/fast_recycle.h"
#include "fileops/runner.h"

#include <algorithm>

namespace vumo::fileops {

EngineOutcome dispatch_fast_path(FileOp const& given, HWND__* owner, SharedProgress const& progress)
{
    auto const tag = given.kind.tag();
    if (given.kind.is_recycle())
        return fast_recycle_items(given, owner, progress);
    if (tag != FileOpKind::Tag::Copy && tag != FileOpKind::Tag::Move)
        return perform_with_copy_engine(given, owner, progress);
    // A destination inside an item it would receive is refused before anything is written.
    auto const dest = core::location_lookup_key(*given.kind.dest());
    for (auto const& item : given.kind.items()) {
        auto const key = core::location_lookup_key(item);
        if (dest == key
            || (dest.starts_with(key) && dest.size() > key.size() && (key.back() == '\\' || dest[key.size()] == '\\')))
            return EngineOutcome::failed(PlatformError::items({ { core::strip_verbatim_prefix(item),
                FailureReason::Other, "the destination lies inside this folder", {} } }));
    }
    FileOp request = given.steps.empty() && !given.kind.items().empty() ? [&] {
        FileOp planned = prepare_engine_plan(given.kind);
        planned.replace_guards = given.replace_guards;
        planned.merged_folders = given.merged_folders;
        planned.leftover_files = given.leftover_files;
        planned.no_confirmation = given.no_confirmation;
        return planned;
    }()
                                                                        : given;
    if (tag == FileOpKind::Tag::Move)
        return fast_move_items(request, owner, progress);
    bool const any_wsl = std::any_of(request.steps.begin(), request.steps.end(),
        [](PlanStep const& step) { return core::is_wsl_path(step.source); });
    if (!fast_copy_enabled() && !any_wsl)
        return copy_refused_items_with_engine(request, owner, progress);
    return perform_fast_copy(request, owner, progress);
}

} // namespace vumo::fileops
