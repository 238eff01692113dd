#pragma once

// The list file a copy program may read its sources from instead of its command line ("{list}"
// in its template): one file per hand-off in the user's temporary folder, left there for the
// program, and removed by a later hand-off once it is more than a day old. Pure: the caller
// writes, lists and removes the files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// "vumo-list-<process id>-<counter>.txt".
std::string copy_list_file_name(uint32_t process_id, uint64_t counter);

// The UTF-8 byte-order mark, then each path as UTF-8 (what is not valid text replaced by U+FFFD)
// and CR LF, the last line included.
std::string copy_list_file_content(std::vector<std::string> const& paths);

// Whether an entry of the temporary folder is an old list file to remove: named "vumo-list-…" or
// "vumo-teracopy-…" (letter case as written), with the extension "txt" in any case, and last
// written more than a day before `now` (exactly a day, or a time after `now`, is not). Times are
// Windows file times (100 ns units).
bool is_stale_copy_list_file(std::string_view name, int64_t modified, int64_t now);

} // namespace vumo::app
