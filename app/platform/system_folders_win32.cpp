#include "app/platform/system_folders.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::app {

std::optional<DriveSpace> free_space(std::string_view folder)
{
    DWORD old_mode = 0;
    bool const mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_mode);
    ULARGE_INTEGER free_to_caller {};
    ULARGE_INTEGER total {};
    bool const ok = GetDiskFreeSpaceExW(to_wide_nul(folder).c_str(), &free_to_caller, &total, nullptr);
    if (mode_set)
        SetThreadErrorMode(old_mode, nullptr);
    if (!ok || total.QuadPart == 0)
        return std::nullopt;
    return DriveSpace { free_to_caller.QuadPart, total.QuadPart };
}

} // namespace vumo::app
