#include "app/start/start_threads.h"

#include <algorithm>

namespace vumo::app {

std::string_view start_thread_name(StartThread thread)
{
    switch (thread) {
    case StartThread::TypeNames:
        return "type-names";
    case StartThread::IconProbe:
        return "icon-probe";
    case StartThread::ThumbHandlerProbe:
        return "thumb-handler-probe";
    case StartThread::FrameLog:
        return "frame-log";
    case StartThread::PortableDevices:
        return "wpd";
    case StartThread::RemoteCachePrune:
        return "remote-cache-prune";
    case StartThread::DeviceNotify:
        return "device-notify";
    case StartThread::Autostart:
        return "autostart";
    case StartThread::MachineComClass:
        return "machine-com-class";
    case StartThread::FolderHandler:
        return "folder-handler";
    case StartThread::JumpList:
        return "jump-list";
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
    case StartThread::UpdateDiscard:
        return "update-discard";
    }
    return "?";
}

StartThreadPlan::StartThreadPlan(StartThreadFacts const& facts)
{
    m_threads = { StartThread::TypeNames, StartThread::IconProbe, StartThread::ThumbHandlerProbe };
    if (facts.frame_log)
        m_threads.push_back(StartThread::FrameLog);
    m_threads.push_back(StartThread::PortableDevices);
    m_threads.push_back(StartThread::RemoteCachePrune);
    if (!facts.bench_run) {
        m_threads.push_back(StartThread::DeviceNotify);
        if (!facts.portable && facts.folder_handler) {
            if (facts.resident_pipe)
                m_threads.push_back(StartThread::MachineComClass);
            m_threads.push_back(StartThread::FolderHandler);
        }
        if (!facts.portable)
            m_threads.push_back(StartThread::JumpList);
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
