#pragma once

// A free name for an item whose name is taken: "report (2).txt", "photos (3)".

#include <functional>
#include <string>
#include <string_view>

namespace vumo::fileops {

// `name` itself when it is not taken, else the first of "stem (2).ext" to "stem (99999).ext" that
// is not (a folder, a name without a dot, or one whose only dot comes first gets the number at the
// end); `name` unchanged when all are taken. `taken` receives each candidate as it is written.
std::string unique_name(std::string_view name, bool is_folder, std::function<bool(std::string_view)> const& taken);

} // namespace vumo::fileops
