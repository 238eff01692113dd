#include "platform/error.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/windows/http_client.h"

#include <windows.h>

#include <vector>

namespace vumo {

namespace {

constexpr size_t body_buffer_size = 65'536;

HttpError io_error(DWORD code) { return { HttpError::Io { code, os_error_from_win32(code).message } }; }

HttpError last_io_error() { return io_error(GetLastError()); }

// Closes the request, then the connection, then the session, whatever happened in between.
struct OpenRequest {
    HttpHandle session = nullptr;
    HttpRequestHandles handles;
    ~OpenRequest()
    {
        close_http_request(handles);
        close_http_handle(session);
    }
};

Result<void, HttpError> write_all(HANDLE file, std::span<uint8_t const> bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        auto const chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return std::unexpected(last_io_error());
        if (written == 0)
            return std::unexpected(io_error(ERROR_WRITE_FAULT));
        bytes = bytes.subspan(written);
    }
    return {};
}

bool seek(HANDLE file, DWORD method) { return SetFilePointerEx(file, LARGE_INTEGER {}, nullptr, method); }

} // namespace

Result<void, HttpError> http_get(HttpRequest const& request, BodySink const& sink)
{
    auto const url = parse_http_url(request.url);
    if (!url) {
        if (request.url.size() >= 7 && request.url.starts_with("http://"))
            return std::unexpected(HttpError { HttpError::NotHttps { request.url } });
        return std::unexpected(HttpError { HttpError::BadUrl { request.url } });
    }
    if (!url->secure)
        return std::unexpected(HttpError { HttpError::NotHttps { request.url } });

    if (!system_dll_available("winhttp.dll"))
        return std::unexpected(transport_error(hresult_from_win32(ERROR_MOD_NOT_FOUND)));

    auto session = open_http_session(request.user_agent,
        request.proxy ? std::optional<std::string_view>(*request.proxy) : std::nullopt, request.timeouts);
    if (!session)
        return std::unexpected(transport_error(session.error().code()));
    OpenRequest open { *session, {} };
    auto handles = open_http_request(open.session, *url, "GET");
    if (!handles)
        return std::unexpected(transport_error(handles.error().code()));
    open.handles = *handles;
    HttpHandle const handle = handles->request;

    for (auto const& line : request.headers) {
        if (auto added = add_http_header(handle, line); !added)
            return std::unexpected(transport_error(added.error().code()));
    }
    if (auto sent = send_http_request(handle); !sent)
        return std::unexpected(transport_error(sent.error().code()));
    if (auto received = receive_http_response(handle); !received)
        return std::unexpected(transport_error(received.error().code()));
    auto const status = http_status_code(handle);
    if (!status)
        return std::unexpected(transport_error(status.error().code()));
    if (auto accepted = sink.status(*status, http_content_length(handle)); !accepted)
        return accepted;

    std::vector<uint8_t> buffer(body_buffer_size, 0);
    for (;;) {
        auto const read = read_http_body(handle, buffer);
        if (!read)
            return std::unexpected(transport_error(read.error().code()));
        if (*read == 0)
            return {};
        if (auto taken = sink.chunk(std::span<uint8_t const>(buffer.data(), *read)); !taken)
            return taken;
    }
}

Result<std::string, HttpError> http_get_text(HttpRequest const& request)
{
    std::optional<uint64_t> expected_length; // told, not trusted: the body ends where the server ends it
    std::string body;
    uint64_t received = 0;
    BodySink const sink {
        [&](uint32_t status, std::optional<uint64_t> length) -> Result<void, HttpError> {
            if (status != 200)
                return std::unexpected(HttpError { HttpError::Status { status } });
            expected_length = length;
            return {};
        },
        [&](std::span<uint8_t const> piece) -> Result<void, HttpError> {
            body.append(reinterpret_cast<char const*>(piece.data()), piece.size());
            received += piece.size();
            return {};
        },
    };
    if (auto fetched = http_get(request, sink); !fetched)
        return std::unexpected(std::move(fetched.error()));
    return body_as_text(std::move(body));
}

Result<void, HttpError> http_download_to_file(
    HttpRequest const& request, void* file_handle, DownloadProgress const& progress)
{
    HANDLE const file = file_handle;
    FILE_STANDARD_INFO info {};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof(info)))
        return std::unexpected(last_io_error());
    auto const size = static_cast<uint64_t>(info.EndOfFile.QuadPart);

    HttpRequest ranged = request;
    ranged.headers.clear();
    if (auto range = resume_range_header(size))
        ranged.headers.push_back(std::move(*range));

    std::optional<uint64_t> expected_total;
    uint64_t position = size;
    bool complete = false;
    BodySink const sink {
        [&](uint32_t status, std::optional<uint64_t> length) -> Result<void, HttpError> {
            switch (status) {
            case 200: {
                // The whole resource comes: start the file over.
                position = 0;
                expected_total = length;
                FILE_END_OF_FILE_INFO end {};
                if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof(end)) || !seek(file, FILE_BEGIN))
                    return std::unexpected(last_io_error());
                return {};
            }
            case 206:
                expected_total = length ? std::optional(*length + size) : std::nullopt;
                if (!seek(file, FILE_END))
                    return std::unexpected(last_io_error());
                return {};
            case 416:
                if (position > 0) {
                    // The range starts at the end: the file holds the whole resource already.
                    expected_total = position;
                    complete = true;
                    if (!seek(file, FILE_END))
                        return std::unexpected(last_io_error());
                    return {};
                }
                break;
            default:
                break;
            }
            return std::unexpected(HttpError { HttpError::Status { status } });
        },
        [&](std::span<uint8_t const> piece) -> Result<void, HttpError> {
            if (complete)
                return {};
            if (auto written = write_all(file, piece); !written)
                return written;
            position += piece.size();
            if (!progress(position, expected_total))
                return std::unexpected(HttpError { HttpError::Stopped {} });
            return {};
        },
    };
    return http_get(ranged, sink);
}

} // namespace vumo
