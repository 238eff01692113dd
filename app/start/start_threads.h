#pragma once

// The named threads that the application start-up creates, in the order in which they start. The
// three probe workers and the remote hub's threads run in every start; the Windows integration and
// the warming threads are left out of a user-interface benchmark run; the folder handler's threads
// need a registrar (never in portable mode), the jump list needs a copy that is not portable, and
// the resident service's thread runs only in the copy that holds the resident pipe.
//
// "autostart" and "update-discard" are not in a plan: they start later, on a change of the
// autostart setting and for each installer the update schedule discards.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vumo::app {

enum class StartThread : uint8_t {
    TypeNames,
    IconProbe,
    ThumbHandlerProbe,
    FrameLog,
    PortableDevices,
    RemoteCachePrune,
    DeviceNotify,
    Autostart,
    MachineComClass,
    FolderHandler,
    JumpList,
    UpdateCleanup,
    ResidentService,
    ShellHostPrewarm,
    BinUsageWarm,
    MenuIconsLoad,
    UpdateDiscard,
};

// The name the operating system sees.
std::string_view start_thread_name(StartThread thread);

struct StartThreadFacts {
    bool bench_run = false;
    bool resident_pipe = false;
    bool frame_log = false; // VUMO_FRAME_LOG is present
    bool portable = false;
    bool folder_handler = false; // a folder-handler registrar was given (never in portable mode)
};

class StartThreadPlan {
public:
    explicit StartThreadPlan(StartThreadFacts const& facts);
    bool starts(StartThread thread) const;
    std::vector<StartThread> const& threads() const { return m_threads; }

private:
    std::vector<StartThread> m_threads;
};

} // namespace vumo::app
