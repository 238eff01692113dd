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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto payload = fuzz::as_text(data, size);
    if (auto request = decode_request(payload)) {
        auto frame = encode_request_frame(*request);
        VUMO_FUZZ_CHECK(frame.has_value());
        auto again = decode_request(payload_of(*frame));
        VUMO_FUZZ_CHECK(again.has_value() && *again == *request);
    } else {
        VUMO_FUZZ_CHECK(is_protocol_error(request.error()));
    }
    if (auto reply = decode_reply(payload)) {
        (void)reply_text(*reply);
        auto frame = encode_reply_frame(*reply);
        VUMO_FUZZ_CHECK(frame.has_value());
        auto again = decode_reply(payload_of(*frame));
        VUMO_FUZZ_CHECK(again.has_value() && *again == *reply);
    } else {
        VUMO_FUZZ_CHECK(is_protocol_error(reply.error()));
    }
    return 0;
}
