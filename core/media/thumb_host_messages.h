#pragma once

// The messages between the application and a thumbnail host process, one compact JSON object a
// line (core/media/host_lines.h): the application asks for a video or shell thumbnail, a PDF's
// first page or a file's media facts, and the host answers with the request's id, a picture (the
// hexadecimal text of an image file) and the media facts it found.
//
//   {"id":7,"kind":"Pdf","path":"C:\\Docs\\plan.pdf","max_side":256}
//   {"id":8,"picture":null,"details":{"width":1920,"height":1080,"duration_ms":63500,"bitrate":null}}
//
// Both sides read leniently: keys in any order, unknown keys skipped whatever their value, the
// record also as an array of all its field values in order. A line that is not exactly one record
// (blank, cut short, not JSON, text after it, a field missing, of the wrong type or out of range,
// a key given twice) reads as none, and is dropped without an answer.
//
// Pure functions: any thread.

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::core::thumb_host {

enum class ThumbKind : uint8_t {
    Video, // a thumbnail of a video or other file the Windows shell can show one for
    Pdf, // a picture of a PDF's first page
    Details, // no picture, only the media facts
};

struct Request {
    uint64_t id = 0;
    ThumbKind kind = ThumbKind::Video;
    std::string path;
    uint32_t max_side = 0;

    friend bool operator==(Request const&, Request const&) = default;
};

struct MediaDetails {
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    std::optional<uint64_t> duration_ms;
    std::optional<uint32_t> bitrate; // bits a second

    friend bool operator==(MediaDetails const&, MediaDetails const&) = default;
};

struct Reply {
    uint64_t id = 0;
    std::optional<std::string> picture; // hexadecimal text of an image file
    std::optional<MediaDetails> details;

    friend bool operator==(Reply const&, Reply const&) = default;
};

// The line without its line feed. Fails with "path contains invalid UTF-8 characters" for a path
// that is not valid Unicode (a lone surrogate of a Windows name).
Result<std::string> encode_request(Request const& request);
std::optional<Request> parse_request(std::string_view line);

std::string encode_reply(Reply const& reply);
std::optional<Reply> parse_reply(std::string_view line);

std::string_view kind_name(ThumbKind kind);

} // namespace vumo::core::thumb_host
