#pragma once

// The free space of a volume asked without the system's dialogs, the process-wide list of the
// system's own folders (the computer search raises hits under the profile and lowers hits under
// these), and the order in which places are listed by name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::app {

struct DriveSpace {
    uint64_t free = 0; // bytes free to the calling user
    uint64_t total = 0;
    friend bool operator==(DriveSpace const&, DriveSpace const&) = default;
};

// The free and total bytes of the volume that holds `folder`; none when Windows cannot tell or
// reports a total of 0. A removable drive without a medium fails quietly: no dialog asks for a
// disk.
std::optional<DriveSpace> free_space(std::string_view folder);

struct SystemFolders {
    std::optional<std::string> profile; // USERPROFILE
    // SystemRoot, ProgramFiles, ProgramFiles(x86), ProgramData and the profile's AppData, in that
    // order, each only when its variable is set.
    std::vector<std::string> system;
    friend bool operator==(SystemFolders const&, SystemFolders const&) = default;
};
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;
SystemFolders system_folders_from(EnvironmentReader const& environment);
// Built from the environment on the first call and kept for the process.
SystemFolders const& system_folders();

} // namespace vumo::app
