#include "app/platform/opening.h"

#include "app/platform/pointer_and_recent.h"
#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/model/lower_case.h"

#include <string>

namespace vumo::app {

bool should_add_to_recent_with(std::string_view path, std::string_view temp_folder)
{
    if (is_recent_shortcut_name(core::last_component(path)))
        return false;
    if (temp_folder.empty())
        return true;
    std::string folder(temp_folder);
    if (!folder.ends_with('\\'))
        folder += '\\';
    return !core::is_at_or_under(path, folder + "Vumo") && !core::is_at_or_under(path, folder + "Vumo drops");
}

bool same_program_file(std::string_view registered, std::string_view own)
{
    std::string_view const name = core::last_component(registered);
    return !name.empty() && core::to_lower(name) == core::to_lower(core::last_component(own));
}

} // namespace vumo::app
