#include "platform/system_dll.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo {

bool system_dll_available(std::string_view name)
{
    static DllAvailability s_availability([](std::string_view dll) {
        // Only System32 is searched: never the program's folder or the current one, where a
        // planted copy could lie. The module is never freed, so later binds find it loaded.
        return LoadLibraryExW(to_wide_nul(dll).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32) != nullptr;
    });
    return s_availability.available(name);
}

void* system_dll_function(std::string_view dll, char const* name)
{
    if (!system_dll_available(dll))
        return nullptr;
    HMODULE const module = GetModuleHandleW(to_wide_nul(dll).c_str());
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace vumo
