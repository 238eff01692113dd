#pragma once

// The application start-up: once the UI framework's application exists, on the UI thread, it
// builds the running program in a fixed order (the type-name worker and its redraws, the settings
// store, the remote cache prune, the first window, the resident service) from the start record.
// Every step that cannot work is logged and the rest goes on.

#include "app/start/app_start.h"
#include "app/start/later_services.h"
#include "gui/app/app.h"
#include "platform/thread.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The remote-location hub, a global of the application shared with its worker threads: the cache
// folder of remote files, the SSH known-hosts file (none without a roaming data folder), the
// WinHTTP session of WebDAV locations (null when there is none) and the requests to the
// portable-device worker "wpd".
struct RemoteHub {
    std::filesystem::path cache_folder;
    std::optional<std::string> known_hosts;
    void* http_transport = nullptr;
    Sender<PortableDeviceRequest> portable_devices;
};

inline constexpr size_t start_thread_stack_size = 2 * 1024 * 1024;

// Starts a named background thread (2 MiB of stack) that is never joined: it ends with its work or
// with the process. False, with "failed to spawn thread NAME: ERROR" logged, when it cannot start.
bool spawn_start_thread(std::string name, Thread::Body body);
// The names of the threads started that way so far in this process, in order.
std::vector<std::string> started_thread_names();

// Opens a window for `path` (the default place when none); the window's id, or none.
std::optional<gui::WindowId> open_location_window(gui::App& app, std::optional<std::wstring> const& path);

// The thread "vumo-instance" and the task that runs each request of a later start: an open request
// opens a window, a quit request ends the application.
void start_resident_service(gui::App& app, ResidentPipe pipe);

} // namespace vumo::app
