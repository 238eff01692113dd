#include "app/thumb_host/thumb_host_process.h"

#include "core/image/thumbnail_codec.h"
#include "platform/channel.h"
#include "platform/thread.h"

namespace vumo::app {

using core::thumb_host::MediaDetails;
using core::thumb_host::Reply;
using core::thumb_host::Request;
using core::thumb_host::ThumbKind;

void serve_thumb_requests(core::LineReader input, std::function<bool(std::string_view)> const& write_line,
    ThumbHostServices& services, std::chrono::milliseconds idle_limit)
{
    auto [sender, requests] = channel<Request>();
    // A failure to start the reader leaves no sender: the loop ends at its first wait.
    auto reader = Thread::spawn(
        "thumb-host-in", [input = std::move(input), sender = std::move(sender)](std::stop_token) mutable {
            // The sender goes when the reading ends, not with the thread's body at the join: the
            // end of the input (the application gone) ends the loop at once.
            Sender<Request> const out = std::move(sender);
            while (auto line = input.next_line()) {
                if (auto request = core::thumb_host::parse_request(*line)) {
                    if (!out.send(std::move(*request)))
                        return;
                }
            }
        });
    bool input_ended = false;
    for (;;) {
        auto request = requests.recv_until(std::chrono::steady_clock::now() + idle_limit);
        if (!request) {
            input_ended = request.error() == RecvError::Closed;
            break;
        }
        Reply reply { request->id, std::nullopt, std::nullopt };
        std::optional<RgbaPicture> picture;
        switch (request->kind) {
        case ThumbKind::Video:
            picture = services.video(request->path, request->max_side);
            break;
        case ThumbKind::Pdf:
            picture = services.pdf(request->path, request->max_side);
            break;
        case ThumbKind::Details:
            reply.details = services.details(request->path);
            break;
        }
        if (picture) {
            if (auto encoded = core::encode_thumbnail(*picture))
                reply.picture = core::to_hex(*encoded);
        }
        if (!write_line(core::thumb_host::encode_reply(reply)))
            break;
    }
    requests.close();
    // After an idle time-out or a failed write the reader may be blocked on input that never
    // closes; it is let loose, and the end of the process, which follows the loop, does not wait
    // for it.
    if (reader && !input_ended)
        let_loose(std::move(*reader));
}

std::optional<MediaDetails> media_details_from(uint64_t duration_100ns, uint32_t total_bitrate, uint32_t video_bitrate,
    uint32_t audio_bitrate, uint32_t width, uint32_t height)
{
    uint32_t const bitrate = total_bitrate ? total_bitrate : video_bitrate ? video_bitrate : audio_bitrate;
    bool const sized = width != 0 && height != 0;
    if (!sized && duration_100ns == 0 && bitrate == 0)
        return std::nullopt;
    MediaDetails details;
    if (sized) {
        details.width = width;
        details.height = height;
    }
    if (duration_100ns != 0)
        details.duration_ms = duration_100ns / 10'000;
    if (bitrate != 0)
        details.bitrate = bitrate;
    return details;
}

} // namespace vumo::app
