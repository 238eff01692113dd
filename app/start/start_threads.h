#pragma once

// The named threads that the application start-up creates, in the order in which they start. The
// type-name worker and the remote hub's threads run in every start; the Windows integration and
// the warming threads are left out of a user-interface benchmark run; the resident service's
// thread runs only in the copy that holds the resident pipe.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vumo::app {

enum class StartThread : uint8_t {
    TypeNames,
    PortableDevices,
    RemoteCachePrune,
    DeviceNotify,
    UpdateCleanup,
    ResidentService,
    ShellHostPrewarm,
    BinUsageWarm,
    MenuIconsLoad,
};

// The name the operating system sees.
std::string_view start_thread_name(StartThread thread);

struct StartThreadFacts {
    bool bench_run = false;
    bool resident_pipe = false;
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
