#pragma once

// Folders whose contents stay out of the name index while the folders themselves stay
// searchable: build and tool folders (when the user skips them) and the locations the user
// excluded. Names are given already folded to lower case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index {

// Package caches, version-control stores and tool caches, known by name alone.
bool is_build_folder_name(std::string_view name);

// A build folder by name, or build output beside its project: "bin" and "obj" next to a .NET
// project file, "target" next to cargo.toml. `siblings` are the names listed in the same folder.
bool is_build_output_folder(std::string_view name, std::vector<std::string> const& siblings);

// The path is itself one of the excluded locations, in any spelling of it.
bool is_excluded_location(std::vector<std::string> const& excluded, std::string_view path);

// The first excluded location that lies strictly above the path, as the list spells it.
std::optional<std::string> excluded_ancestor(std::vector<std::string> const& excluded, std::string_view path);

} // namespace vumo::core::index
