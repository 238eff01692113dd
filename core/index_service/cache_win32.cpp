#include "core/index_service/cache.h"
#include "platform/system_dll.h"

#include <windows.h>

namespace vumo::core::index_service {

namespace {

// Looked up at run time: a static import of a function the system lacks stops the program
// from loading at all.
struct MemoryRange {
    void* start;
    size_t bytes;
};
using PrefetchVirtualMemoryFn = BOOL(WINAPI*)(HANDLE, ULONG_PTR, MemoryRange*, ULONG);

PrefetchVirtualMemoryFn prefetch_function()
{
    static auto const function
        = reinterpret_cast<PrefetchVirtualMemoryFn>(system_dll_function("kernel32.dll", "PrefetchVirtualMemory"));
    return function;
}

} // namespace

void read_ahead_index_file(std::function<void()> const& thread_hook, std::shared_ptr<index::IndexMap const> map)
{
    if (thread_hook)
        thread_hook();
    auto const bytes = map->bytes();
    if (bytes.empty())
        return;
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status) || !should_read_ahead(bytes.size(), status.ullAvailPhys))
        return;
    if (auto prefetch = prefetch_function()) {
        MemoryRange range { const_cast<uint8_t*>(bytes.data()), bytes.size() };
        prefetch(GetCurrentProcess(), 1, &range, 0);
    }
}

} // namespace vumo::core::index_service
