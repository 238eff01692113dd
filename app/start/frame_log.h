#pragma once

// The frame log: a diagnostic file of one timing line per drawn frame, kept only when the
// variable VUMO_FRAME_LOG names its file at start. The thread "frame-log" writes the lines so that
// drawing never waits for the disk; the UI thread keeps the sending end.

#include "platform/channel.h"

#include <string>

namespace vumo::app {

inline constexpr char const* frame_log_header = "t_ms\tinterval_ms\tcpu_ms";

// Starts the writer on `path` and keeps its sender for the UI thread. Once per process; false,
// without a log line, when the thread cannot start (the program runs without the log).
bool start_frame_log(std::string const& path);
// The UI thread's sender of frame records, or null without a frame log.
Sender<std::string> const* frame_log_sender();

// The body of "frame-log": creates the file anew (others may read, write and delete it
// meanwhile), writes the header line, then each record as a line until every sender is gone. A
// file that cannot be created ends the thread; write errors are ignored.
void run_frame_log_writer(std::string const& path, Receiver<std::string> records);

} // namespace vumo::app
