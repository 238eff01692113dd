#pragma once

// The few path rules that folder watches need: joining a reported name onto the watched folder,
// finding a path's last name, and telling whether a path names a direct child of a folder. Paths
// are Windows paths in the lossless UTF-8 form (unpaired surrogates kept, see platform/utf.h).

#include <optional>
#include <string>
#include <string_view>

namespace vumo::core {

// `folder`, a backslash and `name`; no backslash is added when `folder` is empty, already ends
// in a separator, or is a bare drive ("C:").
std::string join_child_path(std::string_view folder, std::string_view name);

// The last component of `path` when it is a name: none for a root, a prefix alone, an empty path
// or a path that ends in "..". Trailing separators and "." components are passed over.
std::optional<std::string_view> final_component(std::string_view path);

// The name of `path` within `folder` when `path` is a direct child of it, comparing the two
// component by component (so separators, doubled separators and "." components do not matter);
// none for a path further below, elsewhere, or without a final name.
std::optional<std::string_view> direct_child_name(std::string_view folder, std::string_view path);

// The extended-length form in which a folder is opened for watching, so that long paths work:
// C:\a\b becomes \\?\C:\a\b and \\server\share\a becomes \\?\UNC\server\share\a, with "." components
// dropped and ".." removing the component before it (at the root it is dropped). A path that is
// already verbatim or in the device form, one without a prefix, and a drive not followed by a
// separator (C:a) are used as they are.
std::string extended_length_path(std::string_view path);

// The text of a name or path for display and for item names: unpaired surrogates (and anything
// else that is not UTF-8) replaced by U+FFFD, one per surrogate.
std::string lossy_text(std::string_view path);

} // namespace vumo::core
