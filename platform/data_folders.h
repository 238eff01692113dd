#pragma once

// Where the program keeps its own files: the local data folder (log, name index, thumbnail cache,
// updates, menu icons) under %LOCALAPPDATA%\Vumo and the roaming one (settings and the small
// stores) under %APPDATA%\Vumo; in portable mode both are the folder "data" beside the executable.
//
// These only compute paths: callers create what they write. Paths are WTF-8 with backslashes.
// Any thread may call them.

#include "platform/once.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo {

// The folder "data" beside the executable when a folder "data", a file "portable" or a file
// "portable.txt" lies there (links followed; whatever cannot be examined counts as missing).
std::optional<std::string> portable_data_dir_for(std::string_view executable_path);

// The data folders of one executable. Portable mode is decided on first use and never again,
// whatever appears or vanishes beside the executable later; the environment is read on every call.
class DataFolders {
public:
    // `executable_path` gives the executable's full path, or the empty text when it is unknown.
    explicit DataFolders(std::function<std::string()> executable_path);
    DataFolders(DataFolders const&) = delete;
    DataFolders& operator=(DataFolders const&) = delete;

    std::optional<std::string> portable_data_dir();
    std::optional<std::string> local_data_dir();
    // `name` is a relative file name.
    std::optional<std::string> roaming_data_file(std::string_view name);
    std::optional<std::string> thumbs_dir();
    std::optional<std::string> updates_dir();
    std::optional<std::string> menu_icons_path();

private:
    std::optional<std::string> local_file(std::string_view name);

    std::function<std::string()> m_executable_path;
    OnceCell<std::optional<std::string>> m_portable;
};

// The running program's data folders; portable mode is on exactly when portable_data_dir() gives
// a folder, and then nothing may be written into Windows (shortcuts, registrations).
DataFolders& data_folders();
std::optional<std::string> portable_data_dir();
std::optional<std::string> local_data_dir();
std::optional<std::string> roaming_data_file(std::string_view name);
std::optional<std::string> thumbs_dir();
std::optional<std::string> updates_dir();
std::optional<std::string> menu_icons_path();

// Removes each folder with everything in it, in order. Links inside are removed, never followed.
// A folder that cannot be removed, wholly or in part, is left as it is and the next one is tried;
// nothing is reported.
void remove_folder_trees(std::vector<std::string> const& folders);

// `base` and `name` with one backslash between them (none added when `base` is empty or already
// ends in a separator).
std::string join_path(std::string_view base, std::string_view name);

} // namespace vumo
