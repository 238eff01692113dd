#include "app/platform/pointer_and_recent.h"

#include "core/location/location.h"

namespace vumo::app {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

} // namespace

bool is_recent_shortcut_name(std::string_view name)
{
    return name.size() > 4 && equal_ignoring_ascii_case(name.substr(name.size() - 4), ".lnk");
}

bool recent_target_is(std::string_view target, std::string_view path)
{
    return equal_ignoring_ascii_case(core::strip_verbatim_prefix(target), path);
}

} // namespace vumo::app
