#pragma once

// Whether a path lies on a network share or a mapped network drive.

#include <string_view>

namespace vumo::core {

// What the text of a path tells: a UNC path (also verbatim, \\?\UNC\...) is on the network, a
// drive path needs the drive's type, anything else (verbatim drive paths included) is local.
enum class NetworkPathClass : uint8_t {
    Local,
    Network,
    AskDrive,
};
NetworkPathClass network_path_class(std::string_view path);

// True for UNC paths and for paths on drives that Windows reports as remote. May take as long as
// the drive takes to answer; never fails.
bool is_network_path(std::string_view path);

} // namespace vumo::core
