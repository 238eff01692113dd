#include "app/platform/folder_handler.h"

#include "platform/utf.h"

#include <windows.h>

namespace vumo::app {

bool program_file_exists(std::string const& path)
{
    DWORD const attributes = GetFileAttributesW(to_wide_nul(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace vumo::app
