#include "app/platform/pointer_and_recent.h"

#include "core/location/location.h"
#include "core/model/lower_case.h"

namespace vumo::app {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) { return core::to_lower(a) == core::to_lower(b); }

} // namespace

bool is_recent_shortcut_name(std::string_view name)
{
    return name.size() > 4 && equal_ignoring_case(name.substr(name.size() - 4), ".lnk");
}

bool recent_target_is(std::string_view target, std::string_view path)
{
    return equal_ignoring_case(core::strip_verbatim_prefix(target), path);
}

} // namespace vumo::app
