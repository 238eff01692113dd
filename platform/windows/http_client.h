#pragma once

// The HTTP client of release checks and downloads: one blocking GET over HTTPS per call, with
// its own WinHTTP session, the body streamed into a sink, and every handle closed before the
// call returns. Plain http is refused. Two threads may fetch at once; nothing is shared.

#include "platform/error.h"
#include "platform/windows/winhttp.h"

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo {

struct HttpError {
    struct NotHttps {
        std::string url;
    };
    struct BadUrl {
        std::string url;
    };
    struct Transport {
        std::string message;
    };
    struct Status {
        uint32_t code = 0;
    };
    // A failed file operation of a download.
    struct Io {
        uint32_t code = 0; // the Windows error code
        std::string message; // the system's message for it
    };
    struct NotUtf8 {
        std::vector<uint8_t> bytes;
        size_t valid_up_to = 0;
        // The length of the bad sequence; none when the body ends inside a character.
        std::optional<size_t> error_length;
    };
    struct Stopped { };

    std::variant<NotHttps, BadUrl, Transport, Status, Io, NotUtf8, Stopped> value;

    // "only https is supported: URL", "not a valid URL: URL", the transport message,
    // "HTTP 404", "MESSAGE (os error N)", "invalid utf-8 sequence of N bytes from index I" or
    // "incomplete utf-8 byte sequence from index I", "stopped".
    std::string to_string() const;
};

// The transport failure of a WinHTTP or system error code, with http_error_message's text.
HttpError transport_error(int32_t code, IErrorInfo* info = nullptr);

// What http_get hands the response to: first the status with the Content-Length (none when it
// is missing or unreadable), then the body in pieces of 1 to 65,536 bytes. Either handler's
// error ends the request with that error.
struct BodySink {
    std::function<Result<void, HttpError>(uint32_t status, std::optional<uint64_t> content_length)> status;
    std::function<Result<void, HttpError>(std::span<uint8_t const> piece)> chunk;
};

struct HttpRequest {
    std::string user_agent;
    std::string url;
    std::vector<std::string> headers; // complete lines, "Name: value", added in order
    std::optional<std::string> proxy; // none: the system's automatic proxy
    HttpTimeouts timeouts {};
};

Result<void, HttpError> http_get(HttpRequest const& request, BodySink const& sink);

// The body of a 200 answer as UTF-8 text; any other status is an error, and the body is not read.
// Redirects are followed by WinHTTP before the status is seen.
Result<std::string, HttpError> http_get_text(HttpRequest const& request);

// Called after each piece is written with the bytes the file holds and the size it will have;
// false stops the download (the piece stays written).
using DownloadProgress = std::function<bool(uint64_t written, std::optional<uint64_t> total)>;

// Downloads into `file` (a Windows file handle opened for writing, not truncated), resuming after
// what it holds already: a partial file asks for the rest with a byte range. An answer of 200
// starts over, 206 appends, and 416 to a range means the file is whole. On success the file
// holds the whole resource and its position is at its end; after a failure it keeps what was
// written, so a later call resumes from there. The request's own header lines are not sent.
Result<void, HttpError> http_download_to_file(HttpRequest const& request, void* file, DownloadProgress const& progress);

// The byte-range header that asks for everything after the first `size` bytes; none for 0.
std::optional<std::string> resume_range_header(uint64_t size);

// The body as text, or NotUtf8 with the bytes and where the first bad sequence lies.
Result<std::string, HttpError> body_as_text(std::string body);

} // namespace vumo

template<> struct fmt::formatter<vumo::HttpError> : fmt::formatter<std::string_view> {
    auto format(vumo::HttpError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.to_string(), context);
    }
};
