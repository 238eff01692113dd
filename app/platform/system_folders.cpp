#include "app/platform/system_folders.h"

#include "platform/data_folders.h"
#include "platform/environment.h"
#include "platform/once.h"

namespace vumo::app {

SystemFolders system_folders_from(EnvironmentReader const& environment)
{
    SystemFolders folders;
    folders.profile = environment("USERPROFILE");
    for (auto const* name : { "SystemRoot", "ProgramFiles", "ProgramFiles(x86)", "ProgramData" }) {
        if (auto value = environment(name))
            folders.system.push_back(std::move(*value));
    }
    if (folders.profile)
        folders.system.push_back(join_path(*folders.profile, "AppData"));
    return folders;
}

SystemFolders const& system_folders()
{
    static OnceCell<SystemFolders> cell;
    return cell.get_or_init([] { return system_folders_from(environment_variable); });
}

} // namespace vumo::app
