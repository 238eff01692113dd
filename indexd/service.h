#pragma once

// The daemon as a Windows service: the `run` command that the service manager starts, its log
// file beside the installed executable, the states it reports and its control handler. Threads:
// the process's main thread sits in the service dispatcher, the service-main thread runs the pipe
// server, and the control handler runs on a thread of the dispatcher's.

#include "platform/log.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vumo::indexd {

// A log file above this size is emptied when the service starts.
inline constexpr uint64_t max_log_file_bytes = 1'048'576;

// One line of the log file: whole seconds since 1970 (0 before it), the level name, the message.
std::string indexd_log_line(int64_t seconds_since_1970, log::Level level, std::string_view message);

// Opens the log file (emptied when above max_log_file_bytes, else appended to) and installs it as
// the process's logger at info level, unless a logger is installed already. A file that cannot be
// opened means no log.
void open_indexd_log(std::string const& path);

// The `run` command: hands the configuration to the service main and runs the dispatcher until
// the service has stopped. 1 when the process was not started by the service manager.
int run_service_command(std::span<std::string const> arguments);

// What the control handler answers: 0 for stop, shutdown and interrogate, 120 for the rest.
uint32_t handle_service_control(uint32_t control);

} // namespace vumo::indexd
