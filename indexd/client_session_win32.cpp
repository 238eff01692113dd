#include "indexd/client_session.h"
#include "indexd/listing.h"
#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "indexd/usn.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/panic.h"
#include "platform/utf.h"

#include <windows.h>

#include <sddl.h>
#include <userenv.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::server";
constexpr DWORD max_token_user_bytes = 65'536;
constexpr DWORD max_profile_units = 32'768;

std::string os_text(DWORD code)
{
    return log_text_for_os_error(hresult_from_win32(code), system_message(hresult_from_win32(code)));
}

std::optional<std::string> profile_text(std::wstring_view units)
{
    units = units.substr(0, units.find(L'\0'));
    if (units.empty())
        return std::nullopt;
    return to_wtf8(units);
}

std::optional<std::string> user_profile_folder(HANDLE token)
{
    DWORD units = 0;
    GetUserProfileDirectoryW(token, nullptr, &units);
    if (units < 1 || units > max_profile_units)
        return std::nullopt;
    std::wstring buffer(units, L'\0');
    if (!GetUserProfileDirectoryW(token, buffer.data(), &units))
        return std::nullopt;
    return profile_text(buffer);
}

struct Identity {
    std::string sid;
    std::optional<std::string> profile;
};

Result<Identity> identify_client(HANDLE pipe)
{
    Error const unidentified = Error::from_kind(ErrorKind::Other, "cannot identify client");
    if (!ImpersonateNamedPipeClient(pipe))
        return unidentified;
    HANDLE raw_token = nullptr;
    BOOL const opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw_token);
    // Going on as the client would give this thread the client's rights.
    if (!RevertToSelf())
        panic("cannot revert to the daemon's own identity");
    if (!opened)
        return unidentified;
    UniqueKernelHandle const token(raw_token);
    auto sid = token_user_sid(token.get());
    if (!sid || !is_sid_string(*sid))
        return unidentified;
    return Identity { std::move(*sid), user_profile_folder(token.get()) };
}

Result<void> serve_requests(IndexdServer& server, HANDLE pipe)
{
    PipeStream stream(pipe);
    IndexdRequest const first = VUMO_TRY(read_index_request(stream));
    Identity const identity = VUMO_TRY(identify_client(pipe));
    auto const& allowed = server.config().allowed;
    if (std::find(allowed.begin(), allowed.end(), identity.sid) == allowed.end())
        return Error::from_kind(ErrorKind::Other, "not allowed");
    if (!identity.profile)
        VUMO_LOG_WARN(log_target, "cannot find the profile folder of {}", identity.sid);
    ClientScope const scope { profiles_directory(), identity.profile };
    (void)scope; // for the follower and the volume listing

    VUMO_TRY(write_index_reply(stream, reply::Hello { protocol_version }));
    auto const* hello = std::get_if<request::Hello>(&first);
    if (!hello || hello->version != protocol_version)
        return {};

    for (;;) {
        IndexdRequest const request = VUMO_TRY(read_index_request(stream));
        if (auto const* get = std::get_if<request::GetCursor>(&request)) {
            VUMO_TRY(write_index_reply(stream, reply::Cursor { volume_journal_cursor(get->volume) }));
            continue;
        }
        if (std::holds_alternative<request::Hello>(request))
            return {};
        if (auto const* follow = std::get_if<request::Follow>(&request))
            return follow_usn_journal(server, stream, follow->volume, follow->cursor, scope);
        auto const& list = std::get<request::List>(request);
        return list_volume_for_client(
            server, stream, list.volume, list.low_priority, scope, client_alive_probe(server, pipe));
    }
}

} // namespace

void ClientConnection::cancel_io()
{
    std::lock_guard lock(m_lock);
    // A blocking read on the server's end ends with the cancel on Windows; disconnecting also
    // fails it where the cancel does not reach synchronous reads.
    if (m_pipe) {
        CancelIoEx(m_pipe.get(), nullptr);
        DisconnectNamedPipe(m_pipe.get());
    }
}

void ClientConnection::close()
{
    std::lock_guard lock(m_lock);
    m_pipe.reset();
    m_ended.store(true);
}

void serve_index_client(std::shared_ptr<IndexdServer> server, ClientConnection& connection)
{
    HANDLE const pipe = connection.pipe();
    auto const result = serve_requests(*server, pipe);
    if (!result)
        VUMO_LOG_DEBUG(log_target, "client ended: {}", result.error().to_string());
    if (!FlushFileBuffers(pipe))
        VUMO_LOG_DEBUG(log_target, "pipe flush failed: {}", os_text(GetLastError()));
    if (!DisconnectNamedPipe(pipe))
        VUMO_LOG_DEBUG(log_target, "pipe disconnect failed: {}", os_text(GetLastError()));
    server->touch_activity();
    connection.close();
    // Only now: the count never falls below the pipe instances that connections hold.
    server->clients.fetch_sub(1);
}

std::optional<std::string> token_user_sid(HANDLE token)
{
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size < 1 || size > max_token_user_bytes)
        return std::nullopt;
    std::vector<std::byte> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return std::nullopt;
    TOKEN_USER user;
    std::memcpy(&user, buffer.data(), sizeof(user));
    UniqueLocalMemory<wchar_t> text;
    if (!ConvertSidToStringSidW(user.User.Sid, text.put()))
        return std::nullopt;
    return to_utf8(text.get());
}

std::optional<std::string> current_user_sid()
{
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token))
        return std::nullopt;
    UniqueKernelHandle const token(raw_token);
    return token_user_sid(token.get());
}

std::optional<std::string> profiles_directory()
{
    DWORD units = 0;
    GetProfilesDirectoryW(nullptr, &units);
    if (units < 1 || units > max_profile_units)
        return std::nullopt;
    std::wstring buffer(units, L'\0');
    if (!GetProfilesDirectoryW(buffer.data(), &units))
        return std::nullopt;
    return profile_text(buffer);
}

Result<UniqueFile> open_volume(std::string_view volume, uint32_t flags)
{
    bool const drive_root = volume.size() == 3 && volume[1] == ':' && volume[2] == '\\'
        && ((volume[0] >= 'A' && volume[0] <= 'Z') || (volume[0] >= 'a' && volume[0] <= 'z'));
    if (!drive_root)
        return Error::from_win32(ERROR_INVALID_NAME, "open volume");
    wchar_t const letter = static_cast<wchar_t>(volume[0] & ~0x20);
    std::wstring const device = std::wstring(L"\\\\.\\") + letter + L":";
    UniqueFile handle(CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle)
        return Error::from_win32(GetLastError(), "open volume");
    return handle;
}

std::optional<Cursor> volume_journal_cursor(std::string_view volume)
{
    auto const handle = open_volume(volume, 0);
    if (!handle)
        return std::nullopt;
    // Room for the newest layout; the version fields tell which one the volume gave.
    unsigned char answer[80] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(
            handle->get(), FSCTL_QUERY_USN_JOURNAL, nullptr, 0, answer, sizeof(answer), &returned, nullptr))
        return std::nullopt;
    auto const read = [&](size_t offset, auto value) {
        std::memcpy(&value, answer + offset, sizeof(value));
        return value;
    };
    if (returned >= 57) {
        auto const min_major = read(56, uint16_t {});
        auto const max_major = read(58, uint16_t {});
        if (max_major < 2 || min_major > 3)
            return std::nullopt;
    } else if (returned < 24) {
        return std::nullopt;
    }
    return Cursor { read(0, uint64_t {}), read(16, int64_t {}) };
}

} // namespace vumo::indexd
