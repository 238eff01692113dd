#pragma once

// The pipes between the application and its host processes (the thumbnail host, the video host),
// which speak one JSON document a line both ways: on the host's side its standard streams, on the
// application's side the started host's pipe ends.

#include "core/media/host_lines.h"
#include "platform/error.h"
#include "platform/thread.h"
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

// A started host and the thread that reads its output. Ending the owner ends the host without
// asking (a host may be stuck in a system call) and joins the reader, whose pipe ends with it.
class RunningHost {
public:
    RunningHost(PipedChild child, Thread reader);
    ~RunningHost();
    RunningHost(RunningHost const&) = delete;
    RunningHost& operator=(RunningHost const&) = delete;

    // Writes the line and a line feed to the host's input; false when that fails.
    bool write_line(std::string_view line);
    bool has_ended() const;

private:
    PipedChild m_child;
    Thread m_reader;
};

} // namespace vumo::app
