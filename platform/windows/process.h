#pragma once

// Process-wide set-up of the program's roles: the job that ends helper processes with the
// application, waiting for another process, the console of command-line roles, background mode,
// the unhandled-exception filter that hands a native crash to the crash log, and elevation.
// Every step fails soft: a failure is logged (target vumo_platform::windows::process) or ignored.

#include "platform/forward.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo {

// Puts a child process that was just started (its process handle) into the application's job,
// made on first use and never closed: when the application ends, however it ends, the child
// ends with it. A child that cannot be put in the job keeps running outside it.
void assign_to_app_job(void* process);

// Returns when the process has ended, after at most `limit`, or at once when it cannot be opened.
void wait_for_process(uint32_t process_id, std::chrono::milliseconds limit = std::chrono::milliseconds(15'000));

// Whether this process shows a visible top-level window.
bool own_visible_window_exists();

// Points the standard output and error at the parent's console, so that a command-line role
// started from one can print. False (and nothing changed) when the output goes somewhere already
// or there is no parent console.
bool attach_parent_console();

// Low memory priority and execution-speed throttling for resident and idle phases, or back to
// normal memory priority with throttling left to the system. The priority class is not touched.
void set_background_priority(bool background);
void set_memory_priority(bool low);

// What a crash writer is told: the exception's code and address, and "FILE+0xOFFSET" of the
// module that holds the address ("?" when none does).
using CrashWriter = void (*)(uint32_t code, uint64_t address, std::string_view module);
// Registers the writer and installs crash_log_exception_filter as the process's filter.
void install_crash_filter(CrashWriter writer);
// Hands the crash to the registered writer, then lets Windows' own handling follow
// (EXCEPTION_CONTINUE_SEARCH). It only reads, formats and calls the writer.
long __stdcall crash_log_exception_filter(_EXCEPTION_POINTERS* pointers);

// "FILE+0xOFFSET" in upper-case hexadecimal without padding, or "?" without a module.
std::string crash_module_text(std::optional<std::string_view> module_file, uint64_t address, uint64_t module_base);

enum class Elevation : uint8_t {
    NotElevated,
    Elevated,
    Unknown,
};
// For a process handle with query rights.
Elevation process_is_elevated(void* process);

} // namespace vumo
