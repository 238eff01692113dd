#pragma once

// What the application sets up once the process has started, before any window: for now the
// type names, whose worker asks Windows for the names of registered extensions in the background.

#include "core/type_names.h"
#include "platform/channel.h"

#include <string>

namespace vumo::app {

// The language Windows shows its own texts in (the user's display language), as the UI
// language tag that fits it; "en" when Windows names none.
std::string windows_display_language();

// Records Windows' display language as the language of the shell's type names, starts the
// type-name worker thread with a new request channel, and fills the type-name cache for the
// current UI language (which start-up sets before). Once per process: a second call, or a worker
// that cannot be started, leaves the type names to the built-in table. The worker runs until the
// process ends.
//
// The receiver gets one notice after each burst of names from Windows: views that show type
// names or sort by them should look at them again.
Receiver<core::TypeNameNotice> on_app_started();

} // namespace vumo::app
