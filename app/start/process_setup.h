#pragma once

// What the application sets up once the process has started, before any window: for now the
// type names, whose worker asks Windows for the names of registered extensions in the background.

#include "core/model/type_names.h"
#include "platform/channel.h"

#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

// The language Windows shows its own texts in (the user's display language), as the UI
// language tag that fits it; none when Windows names none or a language we have no texts for.
std::optional<std::string> windows_display_language();
// The same for a given locale name: the fitting tag, where "en" counts only for English itself
// ("en", or "en-" or "en_" and a region, in any letter case), not for the languages that fall
// back to it.
std::optional<std::string> shell_text_language(std::string_view locale);

// Records Windows' display language (when there is one) as the language of the shell's type names, starts the
// type-name worker thread with a new request channel, and fills the type-name cache for the
// current UI language (which start-up sets before). Once per process: a second call, or a worker
// that cannot be started, leaves the type names to the built-in table. The worker runs until the
// process ends.
//
// The receiver gets one notice after each burst of names from Windows: views that show type
// names or sort by them should look at them again.
Receiver<core::TypeNameNotice> on_app_started();
// The same with the notices going to `notices` (the probe channel the media probes share): false
// when the worker did not start (already started before, or it could not).
bool start_type_names(Sender<core::TypeNameNotice> notices);

} // namespace vumo::app
