#include "app/start/start_threads.h"

#include <algorithm>

namespace vumo::app {

std::string_view start_thread_name(StartThread thread)
{
    switch (thread) {
    case StartThread::TypeNames:
        return "type-names";
    case StartThread::PortableDevices:
        return "wpd";
    case StartThread::RemoteCachePrune:
        return "remote-cache-prune";
    case StartThread::DeviceNotify:
        return "device-notify";
    case StartThread::UpdateCleanup:
        return "update-cleanup";
    case StartThread::ResidentService:
        return "vumo-instance";
    case StartThread::ShellHostPrewarm:
        return "shell-host-prewarm";
    case StartThread::BinUsageWarm:
        return "bin-usage-warm";
    case StartThread::MenuIconsLoad:
        return "menu-icons-load";
    }
    return "?";
}

StartThreadPlan::StartThreadPlan(StartThreadFacts const& facts)
{
    m_threads = { StartThread::TypeNames, StartThread::PortableDevices, StartThread::RemoteCachePrune };
    if (!facts.bench_run) {
        m_threads.push_back(StartThread::DeviceNotify);
        m_threads.push_back(StartThread::UpdateCleanup);
    }
    if (facts.resident_pipe)
        m_threads.push_back(StartThread::ResidentService);
    if (!facts.bench_run) {
        m_threads.push_back(StartThread::ShellHostPrewarm);
        m_threads.push_back(StartThread::BinUsageWarm);
        m_threads.push_back(StartThread::MenuIconsLoad);
    }
}

bool StartThreadPlan::starts(StartThread thread) const
{
    return std::ranges::find(m_threads, thread) != m_threads.end();
}

} // namespace vumo::app
