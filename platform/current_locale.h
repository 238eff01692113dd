#pragma once

// The language the user interface speaks now: one process-wide code that start-up sets (usually
// from ui_language()) and the language setting changes later. Every translated text is looked up
// under it. It may hold a code that has no translation, such as a tester's VUMO_LANG.

#include <string_view>

namespace vumo {

// The current code, "en" until it is first set. Any thread; never blocks. The text stays valid
// until the process ends, also after the code changes.
std::string_view current_locale();

// Replaces the current code. Texts looked up afterwards, on any thread, use the new code.
void set_current_locale(std::string_view code);

} // namespace vumo
