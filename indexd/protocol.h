#pragma once

// The wire format of the index daemon's pipe, for both ends. A frame is a u32 payload length
// (little-endian, at most 16 MiB) and the payload: a tag byte and the message's fields, packed
// without gaps. The encoders and decoders here work on byte buffers and need no Windows header;
// the frame readers and writers take a ByteStream (a pipe handle in protocol_win32.cpp).

#include "core/index/daemon_records.h"
#include "core/index/storage.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::indexd {

using core::index::Change;
using core::index::Cursor;
using core::index::Listed;
using core::index::listed_in_root;

inline constexpr uint32_t protocol_version = 1;
inline constexpr size_t max_frame_payload = 16 * 1024 * 1024; // exactly this much is allowed

namespace request {
struct Hello {
    uint32_t version = protocol_version;
    friend bool operator==(Hello const&, Hello const&) = default;
};
// `volume` is the volume's root ("C:\"), WTF-8, as every wide string on the wire.
struct GetCursor {
    std::string volume;
    friend bool operator==(GetCursor const&, GetCursor const&) = default;
};
struct Follow {
    std::string volume;
    Cursor cursor;
    friend bool operator==(Follow const&, Follow const&) = default;
};
struct List {
    std::string volume;
    bool low_priority = false; // read the volume with the lowest I/O priority
    friend bool operator==(List const&, List const&) = default;
};
} // namespace request

using IndexdRequest = std::variant<request::Hello, request::GetCursor, request::Follow, request::List>;

namespace reply {
struct Hello {
    uint32_t version = protocol_version;
    friend bool operator==(Hello const&, Hello const&) = default;
};
struct Cursor {
    std::optional<core::index::Cursor> cursor;
    friend bool operator==(Cursor const&, Cursor const&) = default;
};
struct Changes {
    std::vector<Change> changes;
    core::index::Cursor cursor; // where following goes on after this batch
    friend bool operator==(Changes const&, Changes const&) = default;
};
struct CaughtUp {
    friend bool operator==(CaughtUp const&, CaughtUp const&) = default;
};
struct Lost {
    friend bool operator==(Lost const&, Lost const&) = default;
};
struct Ping {
    friend bool operator==(Ping const&, Ping const&) = default;
};
struct Listing {
    std::vector<Listed> records;
    friend bool operator==(Listing const&, Listing const&) = default;
};
struct ListDone {
    friend bool operator==(ListDone const&, ListDone const&) = default;
};
struct ListFailed {
    std::string text;
    friend bool operator==(ListFailed const&, ListFailed const&) = default;
};
} // namespace reply

using IndexdReply = std::variant<reply::Hello, reply::Cursor, reply::Changes, reply::CaughtUp, reply::Lost, reply::Ping,
    reply::Listing, reply::ListDone, reply::ListFailed>;

// The messages' error texts. A peer that breaks the format gets an error of kind Other with one
// of these as its context; `is_protocol_error` tells them from I/O errors.
inline constexpr std::string_view frame_too_large_text = "frame too large";
inline constexpr std::string_view bad_request_text = "bad request";
inline constexpr std::string_view bad_reply_text = "bad reply";
inline constexpr std::string_view write_zero_text = "pipe write took no bytes";

// True for an error that says the bytes received broke the format (an announced frame too
// large, a bad request or reply), as opposed to a failed read or an early end of data.
bool is_protocol_error(Error const& error);

// The bytes a frame adds and the encodings of its fields: appended to `out`.
void encode_wide_string(std::string& out, std::string_view text);

// A read position in a payload; every take fails instead of reading past the end.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload)
        : m_rest(payload)
    {
    }
    size_t remaining() const { return m_rest.size(); }
    std::optional<uint8_t> take_u8();
    std::optional<uint16_t> take_u16();
    std::optional<uint32_t> take_u32();
    std::optional<uint64_t> take_u64();
    std::optional<std::string_view> take_bytes(size_t count);

private:
    std::string_view m_rest;
};

// The count, then that many UTF-16 units; the text comes back as WTF-8, so an unpaired surrogate
// is kept. None when the payload ends early.
std::optional<std::string> decode_wide_string(PayloadReader& reader);

// Whole frames (length prefix and payload) of one message. Fails with "frame too large" (kind
// InvalidInput) when the payload would pass the limit.
Result<std::string> encode_request_frame(IndexdRequest const& request);
Result<std::string> encode_reply_frame(IndexdReply const& reply);

// One payload (without its length prefix) to a message; "bad request" / "bad reply" when any
// length, count, tag or text breaks the format or bytes are left over.
Result<IndexdRequest> decode_request(std::string_view payload);
Result<IndexdReply> decode_reply(std::string_view payload);

// The text of a reply for logs and error messages: "Hello { version: 1 }", "Cursor(None)",
// "ListFailed(\"no access\")".
std::string reply_text(IndexdReply const& reply);

// Both ends of one connection, as the frame functions use them.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads at least one byte, or 0 at the end of the data.
    virtual Result<size_t> read_some(std::span<char> buffer) = 0;
    // Writes some of the bytes; 0 means the other end took nothing.
    virtual Result<size_t> write_some(std::string_view bytes) = 0;
};

// Writes a whole encoded frame, repeating partial writes.
Result<void> write_frame(ByteStream& stream, std::string_view frame);
// Reads one frame's payload. An announced length past the limit fails before the payload is
// read, after which the stream is out of step and the conversation must end.
Result<std::string> read_frame(ByteStream& stream);

Result<void> write_index_frame(ByteStream& stream, IndexdRequest const& request);
Result<void> write_index_reply(ByteStream& stream, IndexdReply const& reply);
Result<IndexdRequest> read_index_request(ByteStream& stream);
Result<IndexdReply> read_index_reply(ByteStream& stream);

} // namespace vumo::indexd
