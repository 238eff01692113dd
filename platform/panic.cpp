#include "platform/panic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vumo {

namespace {
std::atomic<PanicHook> g_hook { default_panic_hook };
}

PanicHook set_panic_hook(PanicHook hook) { return g_hook.exchange(hook ? hook : default_panic_hook); }

void default_panic_hook(PanicInfo const& info)
{
    std::fprintf(stderr, "panicked at %s:%u:%u:\n%.*s\n", info.location.file_name(),
        static_cast<unsigned>(info.location.line()), static_cast<unsigned>(info.location.column()),
        static_cast<int>(info.message.size()), info.message.data());
    std::fflush(stderr);
}

void panic(std::string_view message, std::source_location location)
{
    // A panic inside the hook must not recurse forever.
    static thread_local bool s_panicking = false;
    if (!s_panicking) {
        s_panicking = true;
        g_hook.load()(PanicInfo { message, location });
    }
    std::abort();
}

} // namespace vumo
