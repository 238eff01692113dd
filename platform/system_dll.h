#pragma once

// Windows libraries the program binds on demand (cldapi.dll, winhttp.dll, mpr.dll, netapi32.dll,
// rstrtmgr.dll) may be missing from a Windows edition. Every feature that needs one asks here
// first and stays off when the answer is no.

#include "platform/locked.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vumo {

// Whether the DLL (a file name such as "cldapi.dll") loads from the Windows system folder, and
// only from there. Worked out once per name, letter case aside, for the life of the process; a
// DLL that loads stays loaded. A missing one is logged once.
bool system_dll_available(std::string_view name);

// The address of a function of a system DLL, the DLL loaded as system_dll_available loads it;
// null when either is missing. The DLL is never freed, so the address stays good for the life of
// the process.
void* system_dll_function(std::string_view dll, char const* name);
template<class F> F* system_function(std::string_view dll, char const* name)
{
    return reinterpret_cast<F*>(system_dll_function(dll, name));
}

// The cache behind system_dll_available, with the loader it asks: tests give it their own.
class DllAvailability {
public:
    // Loads the named DLL, or says that it cannot.
    using Loader = std::function<bool(std::string_view name)>;
    explicit DllAvailability(Loader loader);

    // The lock is held across the load, so two threads asking about one DLL at once load it once
    // and log at most once.
    bool available(std::string_view name);

private:
    Loader m_loader;
    Locked<std::unordered_map<std::string, bool>> m_known;
};

} // namespace vumo
