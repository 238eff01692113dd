#pragma once

// Where a path lies below a base folder, component by component.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// The components of `path` below `base` (each as component_key gives it), empty when the path is
// the base itself; none when the path is not below it. Components compare case-blind: ASCII first,
// then under the full Unicode lower case.
std::optional<std::vector<std::string>> relative_path_components(std::string_view path, std::string_view base);

} // namespace vumo::core
