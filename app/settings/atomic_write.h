#pragma once

// The one routine through which every persistent file of the program is replaced: the new bytes
// go to a temporary file beside the target, reach the disk, and only then take the target's
// place, so a reader sees the old file or the new one whole, never half of either.
//
// Any thread may call it; it holds no lock of its own. Two writers that share a temporary path
// would collide, so a store that writes one file from several threads serialises the writes.

#include "core/fs/io_error.h"

#include <functional>
#include <string>
#include <string_view>

namespace vumo::app {

// Puts the finished temporary file in the target's place, replacing the target if it exists.
using ReplaceStep = std::function<core::IoResult<void>(std::string_view temporary, std::string_view target)>;

// The system's replace: a rename over the target, and when Windows refuses that with access
// denied, a second rename through a handle of the temporary file with POSIX semantics.
core::IoResult<void> replace_file(std::string_view temporary, std::string_view target);

// Writes `bytes` to `temporary` (created or truncated), flushes it to the disk and renames it over
// `target`. The target is touched only by that last step. The error of the first step that failed
// is returned unchanged; a temporary file left by a failure is reused by the next write. The
// target's folder must exist. Paths are UTF-8 (or WTF-8) with backslashes.
core::IoResult<void> write_json_atomically(std::string_view target, std::string_view temporary, std::string bytes);
// The same with another replace step (tests stand in for the system's).
core::IoResult<void> write_json_atomically(
    std::string_view target, std::string_view temporary, std::string bytes, ReplaceStep const& replace);

// `path` with its extension (what follows the last dot of the last component) replaced by
// `extension`, or `extension` appended after a dot when there is none: settings.json gives
// settings.json.tmp for "json.tmp".
std::string with_extension(std::string_view path, std::string_view extension);

} // namespace vumo::app
