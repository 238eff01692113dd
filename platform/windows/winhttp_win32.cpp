#include "platform/com_ptr.h"
#include "platform/error.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/winhttp.h"

#include <fmt/format.h>

#include <windows.h>

#include <oaidl.h>
#include <winhttp.h>

#include <algorithm>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_remote::http";

// winhttp.dll's functions, bound once. The DLL is loaded by system_dll_available and never
// freed, so the addresses stay good.
struct WinHttp {
    decltype(&WinHttpOpen) open = nullptr;
    decltype(&WinHttpSetTimeouts) set_timeouts = nullptr;
    decltype(&WinHttpConnect) connect = nullptr;
    decltype(&WinHttpOpenRequest) open_request = nullptr;
    decltype(&WinHttpAddRequestHeaders) add_headers = nullptr;
    decltype(&WinHttpSendRequest) send = nullptr;
    decltype(&WinHttpReceiveResponse) receive = nullptr;
    decltype(&WinHttpQueryHeaders) query_headers = nullptr;
    decltype(&WinHttpReadData) read = nullptr;
    decltype(&WinHttpCloseHandle) close = nullptr;
    bool complete = false;
};

template<class F> void bind(F& slot, char const* name, bool& complete)
{
    slot = reinterpret_cast<F>(system_dll_function("winhttp.dll", name));
    complete = complete && slot != nullptr;
}

WinHttp const& winhttp()
{
    static WinHttp const s_functions = [] {
        WinHttp functions;
        if (!system_dll_available("winhttp.dll"))
            return functions;
        bool complete = true;
        bind(functions.open, "WinHttpOpen", complete);
        bind(functions.set_timeouts, "WinHttpSetTimeouts", complete);
        bind(functions.connect, "WinHttpConnect", complete);
        bind(functions.open_request, "WinHttpOpenRequest", complete);
        bind(functions.add_headers, "WinHttpAddRequestHeaders", complete);
        bind(functions.send, "WinHttpSendRequest", complete);
        bind(functions.receive, "WinHttpReceiveResponse", complete);
        bind(functions.query_headers, "WinHttpQueryHeaders", complete);
        bind(functions.read, "WinHttpReadData", complete);
        bind(functions.close, "WinHttpCloseHandle", complete);
        functions.complete = complete;
        return functions;
    }();
    return s_functions;
}

// The failure of the call that just returned.
int32_t last_error() { return hresult_from_win32(GetLastError()); }

Error unavailable()
{
    return Error::from_win32(system_dll_available("winhttp.dll") ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND, "winhttp.dll");
}

// The failure of the call just made, by its name.
Error failed(std::string_view call) { return Error::from_hresult(last_error(), call); }

} // namespace

Result<HttpHandle> open_http_session(
    std::string_view user_agent, std::optional<std::string_view> proxy, HttpTimeouts const& timeouts)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    auto const agent = to_wide_nul(user_agent);
    HINTERNET session;
    if (proxy) {
        auto const name = to_wide_nul(*proxy);
        session = api.open(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(), L"<local>", 0);
    } else {
        session = api.open(
            agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!session)
        return failed("WinHttpOpen");
    if (!api.set_timeouts(session, timeouts.resolve_ms, timeouts.connect_ms, timeouts.send_ms, timeouts.receive_ms))
        VUMO_LOG_DEBUG(log_target, "WinHTTP timeouts not set: {}", http_error_message(nullptr, last_error()));
    return session;
}

Result<HttpRequestHandles> open_http_request(HttpHandle session, HttpUrl const& url, std::string_view method)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    HINTERNET connection = api.connect(session, to_wide_nul(url.host).c_str(), url.port, 0);
    if (!connection)
        return failed("WinHttpConnect");
    HINTERNET request = api.open_request(connection, to_wide_nul(method).c_str(), to_wide_nul(url.path).c_str(),
        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, url.secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request) {
        Error error = failed("WinHttpOpenRequest");
        api.close(connection);
        return error;
    }
    return HttpRequestHandles { request, connection };
}

Result<void> add_http_header(HttpHandle request, std::string_view line)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    auto const wide = to_wide_nul(line);
    if (!api.add_headers(request, wide.c_str(), static_cast<DWORD>(wide.size()), WINHTTP_ADDREQ_FLAG_ADD))
        return failed("WinHttpAddRequestHeaders");
    return {};
}

Result<void> send_http_request(HttpHandle request)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    if (!api.send(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return failed("WinHttpSendRequest");
    return {};
}

Result<void> receive_http_response(HttpHandle request)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    if (!api.receive(request, nullptr))
        return failed("WinHttpReceiveResponse");
    return {};
}

Result<uint32_t> http_status_code(HttpHandle request)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!api.query_headers(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
            &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failed("WinHttpQueryHeaders");
    return status;
}

std::optional<uint64_t> http_content_length(HttpHandle request)
{
    auto const& api = winhttp();
    if (!api.complete)
        return std::nullopt;
    DWORD length = 0;
    DWORD size = sizeof(length);
    if (!api.query_headers(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    return length;
}

Result<size_t> read_http_body(HttpHandle request, std::span<uint8_t> buffer)
{
    auto const& api = winhttp();
    if (!api.complete)
        return unavailable();
    DWORD read = 0;
    auto const wanted = static_cast<DWORD>(std::min<size_t>(buffer.size(), 0xFFFFFFFFu));
    if (!api.read(request, buffer.data(), wanted, &read))
        return failed("WinHttpReadData");
    return read;
}

void close_http_request(HttpRequestHandles handles)
{
    close_http_handle(handles.request);
    close_http_handle(handles.connection);
}

void close_http_handle(HttpHandle handle)
{
    auto const& api = winhttp();
    if (api.complete && handle)
        api.close(handle);
}

std::string http_error_message(IErrorInfo* info, int32_t code)
{
    auto const owned = ComPtr<IErrorInfo>::adopt(info);
    if (code != 0) {
        auto const message = system_message(code);
        if (auto const trimmed = trim_unicode_whitespace(message); !trimmed.empty())
            return std::string(trimmed);
    }
    auto const bits = static_cast<uint32_t>(code);
    uint32_t const low = bits & 0xFFFFu;
    if ((bits & 0xFFFF0000u) == 0x80070000u && low >= 12001 && low <= 12999) {
        if (HMODULE module = GetModuleHandleW(L"winhttp.dll")) {
            wchar_t buffer[512] = {};
            DWORD const length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                low, 0, buffer, std::size(buffer), nullptr);
            auto const text = to_utf8(std::wstring_view(buffer, std::min<size_t>(length, std::size(buffer))));
            if (auto const trimmed = trim_unicode_whitespace(text); !trimmed.empty())
                return fmt::format("{} ({})", trimmed, low);
        }
    }
    return fmt::format("0x{:08X}", bits);
}

} // namespace vumo
