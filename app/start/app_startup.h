#pragma once

// The application start-up: once the UI framework's application exists, on the UI thread, it
// builds the running program in a fixed order (the type-name worker and its redraws, the settings
// store, the remote cache prune, the first window, the resident service) from the start record.
// Every step that cannot work is logged and the rest goes on.

#include "app/start/app_start.h"
#include "gui/app/app.h"
#include "platform/thread.h"

#include <optional>
#include <string>

namespace vumo::app {

// Creates the UI framework's platform and application and runs it with on_app_started until it
// quits. A platform that cannot be made ends the start with "failed to initialize Windows
// platform".
void run_application(AppStart start);

// The closure the application runs first.
void on_app_started(AppStart start, gui::App& app);
// Its steps after the type-name worker, which starts once per process: the settings store and
// what follows it, the first window and the resident service.
void start_app_after_probes(AppStart start, gui::App& app);

// Starts a named background thread (2 MiB of stack) that is never joined: it ends with its work or
// with the process. False, with "failed to spawn thread NAME: ERROR" logged, when it cannot start.
bool spawn_start_thread(std::string name, Thread::Body body);

// Opens a window for `path` (the default place when none); the window's id, or none.
std::optional<gui::WindowId> open_location_window(gui::App& app, std::optional<std::wstring> const& path);

// The thread "vumo-instance" and the task that runs each request of a later start: an open request
// opens a window, a quit request ends the application.
void start_resident_service(gui::App& app, ResidentPipe pipe);

} // namespace vumo::app
