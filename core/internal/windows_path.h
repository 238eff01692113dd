#pragma once

// A Windows path taken apart lexically: an optional prefix (C:, \\server\share, \\?\UNC\server\share,
// \\?\C:, \\?\name, \\.\name), an optional root (the separator right after the prefix, or at the
// start), then components. "\" and "/" separate, except in verbatim paths where only "\" does;
// empty components are not components. Nothing is resolved against the disk.

#include "core/fs/local_paths.h"

#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::internal {

struct PathElement {
    enum class Kind : uint8_t {
        Prefix,
        Root,
        CurDir, // "."
        ParentDir, // ".."
        Normal,
    };
    Kind kind;
    // A view into the parsed path: the prefix, the root's separator, or the component as written.
    std::string_view text;
};

struct WindowsPath {
    PathPrefix::Kind prefix = PathPrefix::Kind::None;
    std::vector<PathElement> elements; // in order; the prefix and the root come first when present
    bool has_root = false;
};

WindowsPath split_windows_path(std::string_view path);

bool is_verbatim(PathPrefix::Kind kind);

// The server and share of a UNC or verbatim UNC prefix's text (the share may be empty).
struct ServerShare {
    std::string_view server;
    std::string_view share;
};
ServerShare unc_server_share(PathPrefix::Kind kind, std::string_view prefix_text);

// `element` joined onto `base`: an element with a prefix replaces the base; one with a root but no
// prefix keeps the base's prefix and follows it; anything else follows a "\", which is not added
// when the base is empty, already ends in a separator, or is a bare drive ("C:").
void append_path(std::string& base, std::string_view element);

} // namespace vumo::core::internal
