#include "fileops/item_probes.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::fileops {

bool is_file_locked(std::string_view path)
{
    UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return !file;
}

} // namespace vumo::fileops
