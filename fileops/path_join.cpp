#include "fileops/path_join.h"

#include "core/fs/local_paths.h"

namespace vumo::fileops {

std::string path_join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && !core::is_path_separator(path.back()))
        path += '\\';
    path += name;
    return path;
}

} // namespace vumo::fileops
