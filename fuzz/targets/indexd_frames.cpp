// The index daemon's pipe messages on any payload, both directions: a message decodes or is
// refused as a bad request or reply; one that decodes encodes to a frame whose payload decodes to
// the same message.

#include "fuzz/targets/fuzz_check.h"
#include "indexd/protocol.h"

using namespace vumo;
using namespace vumo::indexd;

namespace {

std::string_view payload_of(std::string const& frame)
{
    VUMO_FUZZ_CHECK(frame.size() >= 4);
    uint32_t length = uint32_t(uint8_t(frame[0])) | uint32_t(uint8_t(frame[1])) << 8 | uint32_t(uint8_t(frame[2])) << 16
        | uint32_t(uint8_t(frame[3])) << 24;
    VUMO_FUZZ_CHECK(length == frame.size() - 4);
    return std::string_view(frame).substr(4);
}

// A message that decodes encodes to a frame whose payload decodes to the same message; one that
// does not is refused as breaking the format, never as anything else.
template<class Decode, class Encode> void check_round_trip(std::string_view payload, Decode decode, Encode encode)
{
    auto message = decode(payload);
    if (!message) {
        VUMO_FUZZ_CHECK(is_protocol_error(message.error()));
        return;
    }
    auto frame = encode(*message);
    VUMO_FUZZ_CHECK(frame.has_value());
    auto again = decode(payload_of(*frame));
    VUMO_FUZZ_CHECK(again.has_value() && *again == *message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto payload = fuzz::as_text(data, size);
    check_round_trip(payload, decode_request, encode_request_frame);
    check_round_trip(payload, decode_reply, encode_reply_frame);
    if (auto reply = decode_reply(payload))
        (void)reply_text(*reply);
    return 0;
}
