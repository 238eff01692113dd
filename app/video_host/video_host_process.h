#pragma once

// The video host: a copy of the program started with the one argument --video-host, which plays
// one media file at a time for the application through the platform video player and reports on
// its standard output what happens (core/media/video_host_messages.h). It reads commands on its
// standard input; it ends when that closes, after 60 seconds with no session and no command, or
// when a report cannot be written.
//
// A change of the picture's size writes Resized (with the new ring's handles) before the Frame of
// the new ring, so the application never reads an index of a ring it does not have yet.
//
// Threads: "video-host-in" reads commands; the loop thread does everything else.

#include "core/media/host_lines.h"
#include "core/media/video_host_messages.h"
#include "platform/error.h"
#include "platform/windows/video/video_player.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace vumo::app {

using VideoPlayerOpener = std::function<Result<std::unique_ptr<VideoPlayer>>(VideoOpenRequest const&)>;

struct VideoHostTiming {
    std::chrono::milliseconds idle_limit { 60'000 };
    std::chrono::milliseconds playing_wait { 4 };
    std::chrono::milliseconds paused_wait { 50 };
    std::chrono::milliseconds command_window { 1'000 };
    std::chrono::milliseconds position_every { 500 };
};

// The loop over a line reader and a line writer (which adds the line feed and flushes; false when
// that fails). Returns when the host is to end.
void serve_video_commands(core::LineReader input, std::function<bool(std::string_view)> const& write_line,
    VideoPlayerOpener const& open, VideoHostTiming const& timing = {});

// The --video-host role on the process's standard handles and the system's media engine.
void run_video_host();

} // namespace vumo::app
