#pragma once

// Joining a folder and a name as the engine forms every path it makes.

#include <string>
#include <string_view>

namespace vumo::fileops {

// folder + "\" + name, with no second separator after a folder that ends in one ("C:\").
std::string path_join(std::string_view folder, std::string_view name);

} // namespace vumo::fileops
