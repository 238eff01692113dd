#include "app/start/later_services.h"

#include <thread>

namespace vumo::app {

void run_portable_device_worker(Receiver<PortableDeviceRequest> requests)
{
    while (requests.recv()) { }
}

void clean_update_leftovers(Sender<UpdateReport> reports) { (void)reports; }

void prewarm_shell_host(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

bool tray_icon_wanted(bool resident, bool no_tray_variable_present) { return resident && !no_tray_variable_present; }

Result<void> set_tray_icon(bool shown)
{
    if (!shown)
        return {};
    return Error::from_kind(ErrorKind::Unsupported, "the notification-area icon is not built yet");
}

} // namespace vumo::app
