#pragma once

// Broken invariants stop the program; user and OS input never do (those are errors as values).
// A panic runs the installed hook (the crash log writes its line there), then aborts.

#include <source_location>
#include <string_view>

namespace vumo {

struct PanicInfo {
    std::string_view message;
    std::source_location location;
};

using PanicHook = void (*)(PanicInfo const&);

// Installs `hook` and returns the one it replaces, so a new hook can call the previous one.
// The default hook writes "panicked at FILE:LINE:COLUMN: MESSAGE" to the standard error stream.
PanicHook set_panic_hook(PanicHook hook);
void default_panic_hook(PanicInfo const&);

[[noreturn]] void panic(std::string_view message, std::source_location location = std::source_location::current());

} // namespace vumo

#define VUMO_VERIFY(condition)                                 \
    do {                                                       \
        if (!(condition)) [[unlikely]]                         \
            ::vumo::panic("verification failed: " #condition); \
    } while (0)

#define VUMO_VERIFY_NOT_REACHED() ::vumo::panic("unreachable code was reached")
