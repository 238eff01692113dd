#pragma once

// The pipes between the application and its host processes (the thumbnail host, the video host),
// which speak one JSON document a line both ways: on the host's side its standard streams, on the
// application's side the started host's pipe ends.

#include "core/media/host_lines.h"
#include "platform/error.h"
#include "platform/windows/child_process.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// Lines read from a pipe; a broken pipe is its end.
core::LineReader pipe_lines(void* pipe);
// Writes the line and a line feed to a pipe; false when that fails.
bool write_pipe_line(void* pipe, std::string_view line);

// Lines of the process's standard input.
core::LineReader standard_input_lines();
// Writes the line and a line feed to the standard output; false when that fails.
bool write_standard_output_line(std::string_view line);

// Starts a host: `program` (this program's own executable when absent) with the arguments, piped,
// in the application's job, so that it ends with the application. `what` names it in the error.
Result<PipedChild> start_host_process(std::optional<std::wstring> const& program,
    std::vector<std::wstring> const& arguments, uint32_t creation_flags, std::string_view what);

} // namespace vumo::app
