#include "core/net/network_path.h"

namespace vumo::core {

NetworkPathClass network_path_class(std::string_view path)
{
    if (path.starts_with("\\\\?\\UNC\\"))
        return NetworkPathClass::Network;
    if (path.starts_with("\\\\"))
        return path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\") ? NetworkPathClass::Local
                                                                          : NetworkPathClass::Network;
    bool const letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path.size() >= 2 && path[1] == ':')
        return NetworkPathClass::AskDrive;
    return NetworkPathClass::Local;
}

} // namespace vumo::core
