#include "core/net/network_path.h"

#include <windows.h>

namespace vumo::core {

bool is_network_path(std::string_view path)
{
    switch (network_path_class(path)) {
    case NetworkPathClass::Network:
        return true;
    case NetworkPathClass::Local:
        return false;
    case NetworkPathClass::AskDrive:
        break;
    }
    wchar_t const root[] = { static_cast<wchar_t>(path[0]), L':', L'\\', 0 };
    return GetDriveTypeW(root) == DRIVE_REMOTE;
}

} // namespace vumo::core
