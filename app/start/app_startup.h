#pragma once

// The application start-up: once the UI framework's application exists, on the UI thread, it
// builds the running program in a fixed order from the start record: the probe workers and their
// redraws, the frame log, the settings store, the key bindings, the small stores, the interface
// language, the remote hub with its saved places, the tables every window uses and the automation
// host; then, unless a benchmark runs, the drive notices, the tray icon, the followers that carry
// settings over to Windows, the computer search and the update leftovers; then the first window,
// the resident service and the warming threads. The code numbers these steps in that order. Every
// step that cannot work is logged and the rest goes on.

#include "app/start/app_start.h"
#include "app/start/hub_places.h"
#include "app/start/later_services.h"
#include "app/start/start_services.h"
#include "app/start/start_tables.h"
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
// Its steps after the probe workers, which start once per process: the settings store and what
// follows it, the first window and the resident service. `services` and `environment` stand in
// for the later subsystems and the process's facts in tests.
void start_app_after_probes(AppStart start, gui::App& app);
void start_app_after_probes(
    AppStart start, gui::App& app, std::shared_ptr<StartServices> services, StartEnvironment const& environment);

// The remote-location hub, a global of the application shared with its worker threads: the cache
// folder of remote files, the SSH known-hosts file (none without a roaming data folder), the
// WinHTTP session of WebDAV locations (null when there is none) and the requests to the
// portable-device worker "wpd".
struct RemoteHub {
    std::filesystem::path cache_folder;
    std::optional<std::string> known_hosts;
    void* http_transport = nullptr;
    Sender<PortableDeviceRequest> portable_devices;
    std::shared_ptr<CredentialStore> credentials;
    HubPlaceOptions places;
};
// The hub as the application keeps it: one record shared by every window's panes.
struct RemoteHubGlobal {
    std::shared_ptr<RemoteHub> hub;
};

// The tables every window reaches files and the system through, a global of the application.
struct StartTablesGlobal {
    StartTables tables;
};

// What remote locations report to the views (the remote-location event task's input); the
// sender is kept in the global `RemoteEvents` for the hub.
struct RemoteEvent { };
struct RemoteEvents {
    Sender<RemoteEvent> sender;
};

// A request of the automation interface, run by the automation host task; the sender is kept in
// the global `AutomationHost` for the resident service.
struct AutomationRequest {
    std::string text;
    Sender<std::string> reply;
};
struct AutomationHost {
    Sender<AutomationRequest> requests;
};

inline constexpr size_t start_thread_stack_size = 2 * 1024 * 1024;

// Starts a named background thread (2 MiB of stack) that is never joined: it ends with its work or
// with the process. False, with "failed to spawn thread NAME: ERROR" logged, when it cannot start.
bool spawn_start_thread(std::string name, Thread::Body body);
// The same without the line, for a thread whose failure its caller reports in its own words (or
// not at all).
Result<void> try_spawn_start_thread(std::string name, Thread::Body body);
// The names of the threads started that way so far in this process, in order.
std::vector<std::string> started_thread_names();


// The thread "vumo-instance" and the task that runs each request of a later start: an open request
// opens a window, a quit request ends the application.
void start_resident_service(gui::App& app, ResidentPipe pipe);

} // namespace vumo::app
