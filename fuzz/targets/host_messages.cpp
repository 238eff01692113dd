// The lines the application and its thumbnail and video hosts exchange, read by either side from a
// process it does not trust: the line framing over reads of any length, requests, replies, commands
// and reports, and the hexadecimal pictures. A message that reads writes back to a line that reads
// as the same message; no line handed out holds a line feed or invalid UTF-8.

#include "core/media/host_lines.h"
#include "core/media/thumb_host_messages.h"
#include "core/media/video_host_messages.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <algorithm>

using namespace vumo;
using namespace vumo::core;

namespace {

void check_messages(std::string_view line)
{
    if (auto const request = thumb_host::parse_request(line)) {
        auto const written = thumb_host::encode_request(*request);
        VUMO_FUZZ_CHECK(written.has_value());
        VUMO_FUZZ_CHECK(thumb_host::parse_request(*written) == request);
    }
    if (auto const reply = thumb_host::parse_reply(line))
        VUMO_FUZZ_CHECK(thumb_host::parse_reply(thumb_host::encode_reply(*reply)) == reply);
    if (auto const command = video_host::parse_command(line)) {
        auto const written = video_host::encode_command(*command);
        VUMO_FUZZ_CHECK(written.has_value());
        VUMO_FUZZ_CHECK(video_host::parse_command(*written) == command);
    }
    if (auto const report = video_host::parse_report(line))
        VUMO_FUZZ_CHECK(video_host::parse_report(video_host::encode_report(*report)) == report);
    if (auto const decoded = from_hex(line))
        VUMO_FUZZ_CHECK(from_hex(to_hex(*decoded)) == decoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    // The stream arrives in reads of this length, into a buffer of that size.
    size_t const read_length = 1 + input.take_u8() % 32;
    size_t const buffer_size = 1 + input.take_u8() % 64;
    auto const stream = input.rest();

    size_t at = 0;
    LineReader reader(
        [&](std::span<uint8_t> buffer) -> IoResult<size_t> {
            size_t const n = std::min({ buffer.size(), read_length, stream.size() - at });
            std::copy_n(stream.begin() + static_cast<ptrdiff_t>(at), n, buffer.begin());
            at += n;
            return n;
        },
        buffer_size);
    while (auto line = reader.next_line()) {
        VUMO_FUZZ_CHECK(line->find('\n') == std::string::npos);
        VUMO_FUZZ_CHECK(is_valid_utf8(*line));
        check_messages(*line);
    }
    // The whole input as one line as well, whatever it holds.
    check_messages(input.rest_text());
    return 0;
}
