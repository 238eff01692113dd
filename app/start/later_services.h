#pragma once

// The services that the start-up calls whose subsystems come later. Each does the least its
// caller needs, so that the start-up already runs in its final order with its threads and tasks.

#include "platform/channel.h"
#include "platform/error.h"

#include <chrono>
#include <string>
#include <vector>

namespace vumo::app {

// A request of the remote hub to the portable-device worker.
struct PortableDeviceRequest {
    std::string device;
};
// The body of the "wpd" thread: it takes requests until every sender is gone; without a
// portable-device backend each request is dropped unanswered.
void run_portable_device_worker(Receiver<PortableDeviceRequest> requests);

// What the update leftovers' clean-up reports to the update schedule: the installers it kept.
struct UpdateReport {
    std::vector<std::string> kept_installers;
};
// The body of the "update-cleanup" thread. A program without an updater leaves nothing behind:
// it reports nothing.
void clean_update_leftovers(Sender<UpdateReport> reports);

// The body of "shell-host-prewarm": after `delay` it would make sure a spare shell host runs;
// without a shell host program there is nothing to start.
void prewarm_shell_host(std::chrono::milliseconds delay);

// Whether the resident copy shows a notification-area icon: `VUMO_NO_TRAY`, with any value, the
// empty one included, turns it off.
bool tray_icon_wanted(bool resident, bool no_tray_variable_present);
// Shows or hides the notification-area icon; an error while there is none to show.
Result<void> set_tray_icon(bool shown);

} // namespace vumo::app
