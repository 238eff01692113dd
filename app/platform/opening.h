#pragma once

// Handing local items to the programs Windows has registered for them, and what follows an open:
// the user's recent documents, and whether a type's program is this program itself.

#include <string_view>

namespace vumo::app {

// Whether an item the user opened goes into the recent documents: not a shortcut (".lnk", any
// case), nor an item at or below the program's own temporary folders ("Vumo" and "Vumo drops" in
// `temp_folder`), which hold copies that are gone soon.
bool should_add_to_recent_with(std::string_view path, std::string_view temp_folder);
// The same below the system's temporary folder.
bool should_add_to_recent(std::string_view path);

// Whether the program file registered for a type and this program's own file are one program:
// their file names, compared with the full Unicode lower-case mapping (the folders may differ,
// as between an installed and a portable copy).
bool same_program_file(std::string_view registered, std::string_view own);
// Whether the program registered for the item's type is this program; false when none is.
bool opens_with_this_program(std::string_view path);

} // namespace vumo::app
