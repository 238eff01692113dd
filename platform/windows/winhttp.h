#pragma once

// The steps of one WinHTTP request, each a thin call into winhttp.dll, which is bound at run time
// (callers ask system_dll_available("winhttp.dll") first). A failure is an Error of kind Os whose
// code is the Windows error in its HRESULT form (0x8007xxxx; 0 when the call left no error). Handles are WinHTTP
// handles, closed with close_http_handle or close_http_request.

#include "platform/error.h"
#include "platform/forward.h"
#include "platform/windows/http_url.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo {

using HttpHandle = void*;

struct HttpTimeouts {
    int resolve_ms = 10'000;
    int connect_ms = 15'000;
    int send_ms = 30'000;
    int receive_ms = 30'000;
};

// A synchronous session: with a proxy, that named proxy with "<local>" bypassed; without, the
// system's automatic proxy. Time-outs that cannot be set are logged and the session is kept.
Result<HttpHandle> open_http_session(
    std::string_view user_agent, std::optional<std::string_view> proxy, HttpTimeouts const& timeouts);

struct HttpRequestHandles {
    HttpHandle request = nullptr;
    HttpHandle connection = nullptr;
};
// Connects to the URL's host and port and opens a request for the method and path (secure for
// https). When the request cannot be opened, the connection is closed again.
Result<HttpRequestHandles> open_http_request(HttpHandle session, HttpUrl const& url, std::string_view method);

// One header line ("Name: value").
Result<void> add_http_header(HttpHandle request, std::string_view line);
Result<void> send_http_request(HttpHandle request);
Result<void> receive_http_response(HttpHandle request);
Result<uint32_t> http_status_code(HttpHandle request);
// None when the header is missing or cannot be read as a 32-bit number.
std::optional<uint64_t> http_content_length(HttpHandle request);
// Bytes read into the buffer; 0 at the end of the body.
Result<size_t> read_http_body(HttpHandle request, std::span<uint8_t> buffer);

void close_http_request(HttpRequestHandles handles);
void close_http_handle(HttpHandle handle);

// The text of a failure: the system's message; else, for WinHTTP's own codes (12001 to 12999),
// winhttp.dll's message and the code in parentheses; else the code as "0x" and eight
// upper-case hexadecimal digits. `info` is released.
std::string http_error_message(IErrorInfo* info, int32_t code);

} // namespace vumo
