#pragma once

// The thumbnail host: a second copy of the program, started by the application with the one
// argument --thumb-host, so that the shell's thumbnail handlers, the PDF renderer and the shell's
// property handlers run outside the application, where one that hangs or crashes takes only the
// host down. It reads requests on its standard input, serves them one at a time in the order they
// came, and writes one reply line per request on its standard output (core/media/
// thumb_host_messages.h). It has no window, keeps nothing between requests, logs nothing, and
// ends by itself after 60 seconds without a request, when its input closes (after serving what
// came before), or when its output cannot be written.
//
// Threads: "thumb-host-in" reads and decodes the input; the main thread does all the rest.

#include "core/media/host_lines.h"
#include "core/media/thumb_host_messages.h"
#include "platform/rgba_picture.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vumo::app {

// What the host asks of the system for each kind of request; every failure is an absent value.
class ThumbHostServices {
public:
    virtual ~ThumbHostServices() = default;
    virtual std::optional<RgbaPicture> video(std::string_view path, uint32_t max_side) = 0;
    virtual std::optional<RgbaPicture> pdf(std::string_view path, uint32_t max_side) = 0;
    virtual std::optional<core::thumb_host::MediaDetails> details(std::string_view path) = 0;
};

// The request loop over a line reader and a line writer (which adds the line feed and flushes,
// false when that fails). Returns when the host is to end.
void serve_thumb_requests(core::LineReader input, std::function<bool(std::string_view)> const& write_line,
    ThumbHostServices& services, std::chrono::milliseconds idle_limit = std::chrono::seconds(60));

// The facts a Details request answers from the property values read (0 where a value could not be
// read): none when nothing is known; width and height only both together.
std::optional<core::thumb_host::MediaDetails> media_details_from(uint64_t duration_100ns, uint32_t total_bitrate,
    uint32_t video_bitrate, uint32_t audio_bitrate, uint32_t width, uint32_t height);

// The --thumb-host role on the process's standard handles and the system's services.
void run_thumb_host();

} // namespace vumo::app
