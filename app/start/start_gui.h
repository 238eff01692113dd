#pragma once

// The start of every process that is not a one-shot role: the child host roles, or the
// interactive start, which prepares the process, may relaunch it or hand its request to the
// resident copy, and otherwise runs the UI framework's application with the start record. Runs on
// the main thread, which becomes the UI thread.

#include "app/start/start_options.h"

namespace vumo::app {

// Reads the child roles and --after-update from the process's own command line; `options` are
// that command line as the general start read it.
void start_gui(StartOptions options);

} // namespace vumo::app
