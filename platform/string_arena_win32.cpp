#include <windows.h>

namespace vumo {

// Whole allocations of the system's 64 KiB granularity, which are aligned to it.
void* allocate_string_chunk() { return VirtualAlloc(nullptr, 64 * 1024, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void free_string_chunk(void* chunk) noexcept { VirtualFree(chunk, 0, MEM_RELEASE); }

} // namespace vumo
