#include "core/walk/dirsize.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::core {

std::optional<uint64_t> compressed_file_size(std::string_view path)
{
    DWORD high = 0;
    SetLastError(0);
    DWORD const low = GetCompressedFileSizeW(to_wide_nul(path).c_str(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != 0)
        return std::nullopt;
    return uint64_t { high } << 32 | low;
}

} // namespace vumo::core
