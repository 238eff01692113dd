#pragma once

// The text operations that take personal parts out of the paths in a problem report: the user's
// profile folder, user and server names, and (when the user asks) other folder and file names.
// Positions and lengths are bytes of UTF-8 text and fall on character boundaries.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::core {

// How many bytes at the start of `text` match the whole of `pattern`: either slash matches
// either slash, and letters match regardless of case. None when they do not match.
std::optional<size_t> match_path_prefix(std::string_view text, std::string_view pattern);

// Every occurrence of the profile folder that ends at a word boundary becomes "%USERPROFILE%";
// "C:\Users\Ann" in "C:\Users\Anna" stays. `profile` must not be empty.
std::string replace_profile_path(std::string_view text, std::string_view profile);

// The length of the path segment at the start of `text`: up to a character that cannot be part
// of a name, or, for a last segment, up to its first space when a "." comes before it (so
// "report.txt (12 KB)" gives "report.txt").
size_t path_segment_end(std::string_view text);

// Appends the path that starts at `text` (at a separator) to `out` with every segment that is not
// a kept name or a mask already replaced by "***" (keeping a short extension), and returns how
// many bytes of `text` the path took.
size_t scrub_path_segments(std::string_view text, std::string& out);

} // namespace vumo::core
