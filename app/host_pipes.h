#pragma once

// The standard streams of a host process (the thumbnail host, the video host): its input read as
// lines, its output written a line at a time. Both hosts speak one JSON document a line.

#include "core/media/host_lines.h"

#include <string_view>

namespace vumo::app {

// Lines of the process's standard input; a broken pipe is its end.
core::LineReader standard_input_lines();
// Writes the line and a line feed to the standard output; false when that fails.
bool write_standard_output_line(std::string_view line);

} // namespace vumo::app
