#pragma once

// Reading, joining, splitting and checking the locations panes, the address bar, file operations
// and the sidebar deal with. A location is a remote address (core/location/remote_address.h) or a Windows
// path. The functions that resolve, normalise or split a location first ask whether it is a
// remote address and then hand back its canonical text; the others work on Windows paths or plain
// names only.
//
// Paths are WTF-8 (lossless Windows text, see core/internal/wtf8.h); texts meant to be shown are
// well-formed UTF-8. All of this is pure: nothing touches the disk, any thread may call it.

#include "core/location/name_problem.h"
#include "core/model/entry.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// One crumb of the address bar.
struct LocationCrumb {
    std::string label; // shown
    std::string location; // what clicking it goes to

    friend bool operator==(LocationCrumb const&, LocationCrumb const&) = default;
};

struct FoldedComponent {
    std::string folded; // lower-cased with the full Unicode mapping, for comparing
    std::string raw; // as written

    friend bool operator==(FoldedComponent const&, FoldedComponent const&) = default;
};

// A remote address in canonical text; "\\server" for a bare server; otherwise the path with "."
// dropped, ".." applied (never above the root or the start), "\" as the only separator and no
// doubled or trailing one.
std::string normalize_location(std::string_view path);

// The server of a bare "\\server" (one trailing "\" allowed); none for anything else, "\\?" and
// "\\." included.
std::optional<std::string> bare_server_name(std::string_view text);

// \\?\UNC\server\share\dir gives \\server\share\dir and \\?\c:\dir gives C:\dir; other verbatim
// and device paths keep their prefix.
std::string strip_verbatim_prefix(std::string_view path);

// The path without its first `count` elements (the prefix and the root count as elements).
std::string path_from_components(std::string_view path, size_t count);

// What the user typed into the address bar, resolved against the pane's location: quotes and
// white space around it are dropped, a remote address is taken as it is (percent escapes
// decoded), a relative text is joined to the base, and "D:" means the drive's root. None when
// nothing is left.
std::optional<std::string> join_location(std::string_view base, std::string_view typed);

// The folder above; none at a drive root, a verbatim share, a bare server or a remote root. The
// parent of a plain share is its server.
std::optional<std::string> parent_location(std::string_view path);

// The address bar's crumbs: C:\Users\Bob gives "C:" (C:\), "Users" (C:\Users) and "Bob".
std::vector<LocationCrumb> location_crumbs(std::string_view path);

// The last name in the path, or the share of a share's root; none for a drive root.
std::optional<std::string> path_display_name(std::string_view path);

// The text after the last separator without control characters and surrounding white space;
// none when nothing is left.
std::optional<std::string> display_leaf_name(std::string_view path);

// The components of the normalised location (the prefix as one), each with its folded form.
std::vector<FoldedComponent> folded_components(std::string_view path);

// Whether `path` is `root` or lies under it, component by component as Windows compares names.
bool is_at_or_under(std::string_view path, std::string_view root);

// The text without white space around it and, when it is wholly one quoted text, without its
// quotes. A view into `text`.
std::string_view strip_surrounding_quotes(std::string_view text);

// The first problem with a name for a new or renamed item: empty, a character Windows refuses,
// a trailing space or period, more than 255 UTF-16 units, or a reserved device name (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension).
std::optional<NameProblem> check_file_name(std::string_view name);

// 260 UTF-16 units or more: beyond the classic limit of Windows paths.
bool is_long_path(std::string_view path);

// A path into a WSL distribution: \\wsl$\... or \\wsl.localhost\..., plain or verbatim UNC.
bool is_wsl_path(std::string_view path);

// parent + "\" + name (no check for a separator already at the end of parent), or name alone.
SharedString child_path(std::optional<std::string_view> parent, std::string_view name);

// A FILETIME count as a time value; none when it does not fit a signed 64-bit count.
std::optional<FileTime> time_from_filetime(uint64_t count);
std::optional<FileTime> filetime_parts_to_time(uint32_t low, uint32_t high);

} // namespace vumo::core
