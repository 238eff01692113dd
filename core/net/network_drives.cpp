#include "core/net/network_drives.h"

#include "core/location/location.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <span>

namespace vumo::core {

namespace {

constexpr char const* log_target = "vumo_platform::windows::net";

// The Windows values the steps below compare with.
constexpr uint32_t resource_type_any = 0;
constexpr uint32_t resource_type_disk = 1;
constexpr uint32_t drive_no_root_dir = 1;
constexpr uint32_t drive_remote = 4;
constexpr uint32_t error_access_denied = 5;
constexpr uint32_t error_bad_netpath = 53;
constexpr uint32_t error_bad_net_name = 67;
constexpr uint32_t error_already_assigned = 85;
constexpr uint32_t error_invalid_password = 86;
constexpr uint32_t error_mod_not_found = 126;
constexpr uint32_t error_more_data = 234;
constexpr uint32_t error_connection_unavail = 1201;
constexpr uint32_t error_session_credential_conflict = 1219;
constexpr uint32_t error_logon_failure = 1326;
constexpr uint32_t nerr_bad_username = 2202;
constexpr uint32_t dialog_cancelled = 0xFFFFFFFF;
constexpr size_t connection_buffer_units = 1024;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view trim_trailing_backslashes(std::string_view text)
{
    while (text.ends_with('\\'))
        text.remove_suffix(1);
    return text;
}

NetError map_connect_error(uint32_t code)
{
    switch (code) {
    case error_session_credential_conflict:
        return { NetError::Kind::Conflict, {} };
    case error_logon_failure:
    case nerr_bad_username:
    case error_access_denied:
    case error_invalid_password:
        return { NetError::Kind::BadLogin, {} };
    case error_bad_netpath:
    case error_bad_net_name:
        return { NetError::Kind::NotFound, {} };
    case error_already_assigned:
        return { NetError::Kind::LetterUsed, {} };
    default:
        return NetError::os_error(code);
    }
}

// The server part of "\\server\share": the text after the leading backslashes, up to the next one.
std::string credential_target(std::string_view remote)
{
    while (remote.starts_with('\\'))
        remote.remove_prefix(1);
    return std::string(remote.substr(0, remote.find('\\')));
}

void remember_credentials(
    NetApi const& api, std::string_view remote, std::string const& user, std::string const& password)
{
    auto const server = credential_target(remote);
    if (server.empty())
        return;
    auto blob = utf16le_bytes(password);
    uint32_t const result = api.write_credential(to_wide_nul(server), to_wide_nul(user), blob);
    wipe_secret(std::span(blob));
    if (result != 0)
        VUMO_LOG_WARN(log_target, "Credential Manager did not save credentials for {}: {}", server,
            log_text_for_os_error(hresult_from_win32(result), os_error_from_win32(result).message));
}

Result<bool, NetError> show_dialog(NetApi const& api, NetApi::Dialog dialog, void* owner, UseOwner use_owner)
{
    if (!api.dll_available("mpr.dll"))
        return std::unexpected(NetError::os_error(error_mod_not_found));
    uint32_t const result = api.connection_dialog(dialog, use_owner == UseOwner::Yes ? owner : nullptr);
    if (result == 0)
        return true;
    if (result == dialog_cancelled)
        return false;
    return std::unexpected(NetError::os_error(result));
}

} // namespace

NetError NetError::os_error(uint32_t win32_code) { return { Kind::Os, os_error_from_win32(win32_code) }; }

std::string_view NetError::message_key() const
{
    switch (kind) {
    case Kind::BadLogin:
        return "net.bad_login";
    case Kind::Conflict:
        return "net.conflict";
    case Kind::NotFound:
        return "net.not_found";
    case Kind::LetterUsed:
        return "net.letter_used";
    case Kind::Os:
        break;
    }
    return {};
}

std::string NetError::to_string() const
{
    switch (kind) {
    case Kind::BadLogin:
        return "The user name or password is wrong";
    case Kind::Conflict:
        return "This server is already connected with another account. Disconnect that first.";
    case Kind::NotFound:
        return "That shared folder can't be found";
    case Kind::LetterUsed:
        return "That drive letter is already in use";
    case Kind::Os:
        break;
    }
    return os.to_string();
}

Result<void, NetError> connect_network_share(NetApi const& api, ShareConnectRequest const& request)
{
    if (!api.dll_available("mpr.dll"))
        return std::unexpected(NetError::os_error(error_mod_not_found));

    NetResource resource;
    if (auto const server = bare_server_name(request.remote)) {
        // Signing in to a server is a connection to its IPC share.
        resource.type = resource_type_any;
        resource.remote_name = to_wide_nul("\\\\" + *server + "\\IPC$");
    } else {
        resource.type = resource_type_disk;
        resource.remote_name = to_wide_nul(request.remote);
    }
    if (request.letter)
        resource.local_name = to_wide_nul(std::string { *request.letter, ':' });

    // Flags 0: the mapping is not written to the profile, so Windows does not restore it at the
    // next logon.
    uint32_t result;
    if (request.user) {
        auto password = to_wide_nul(request.password);
        result = api.add_connection(resource, password.c_str(), to_wide_nul(*request.user).c_str());
        wipe_secret(std::span(password));
    } else {
        result = api.add_connection(resource, nullptr, nullptr);
    }
    if (result != 0) {
        VUMO_LOG_INFO(log_target, "connecting to {} failed: error {}", request.remote, result);
        return std::unexpected(map_connect_error(result));
    }
    if (request.user && request.remember)
        remember_credentials(api, to_valid_utf8(request.remote), *request.user, request.password);
    return {};
}

Result<void, NetError> disconnect_network_drive(NetApi const& api, std::string_view name)
{
    if (!api.dll_available("mpr.dll"))
        return std::unexpected(NetError::os_error(error_mod_not_found));
    auto const text = to_valid_utf8(name);
    if (uint32_t const result = api.cancel_connection(to_wide_nul(trim_trailing_backslashes(text))); result != 0)
        return std::unexpected(NetError::os_error(result));
    return {};
}

Result<bool, NetError> show_connect_dialog(NetApi const& api, void* owner, UseOwner use_owner)
{
    return show_dialog(api, NetApi::Dialog::Connect, owner, use_owner);
}

Result<bool, NetError> show_disconnect_dialog(NetApi const& api, void* owner, UseOwner use_owner)
{
    return show_dialog(api, NetApi::Dialog::Disconnect, owner, use_owner);
}

std::optional<DriveConnection> network_drive_connection(NetApi const& api, char letter)
{
    if (!api.dll_available("mpr.dll"))
        return std::nullopt;
    uint32_t const type = api.drive_type(letter);
    if (type != drive_remote && type != drive_no_root_dir)
        return std::nullopt;
    std::wstring buffer(connection_buffer_units, L'\0');
    uint32_t const result = api.get_connection(letter, buffer);
    bool const expected = type == drive_remote ? result == 0 : result == error_connection_unavail;
    if (!expected)
        return std::nullopt;
    buffer.resize(std::min(buffer.find(L'\0'), buffer.size()));
    return DriveConnection { std::move(buffer), type == drive_remote };
}

std::optional<std::string> mapped_drive_label(NetApi const& api, char letter)
{
    auto const connection = network_drive_connection(api, letter);
    if (!connection)
        return std::nullopt;
    auto const remote = to_utf8(connection->remote_name);

    std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\";
    for (wchar_t c : connection->remote_name)
        key += c == L'\\' ? L'#' : c;
    if (auto const label = api.read_user_string(key, L"_LabelFromReg")) {
        auto const text = to_utf8(*label);
        if (auto const trimmed = trim_unicode_whitespace(text); !trimmed.empty())
            return std::string(trimmed);
    }

    if (!remote.starts_with("\\\\"))
        return std::nullopt;
    auto const rest = trim_trailing_backslashes(std::string_view(remote).substr(2));
    auto const split = rest.rfind('\\');
    if (split == std::string_view::npos)
        return std::nullopt;
    auto const server = rest.substr(0, split);
    auto const share = rest.substr(split + 1);
    if (server.empty() || share.empty())
        return std::nullopt;
    return fmt::format("{} (\\\\{})", share, server);
}

std::optional<std::pair<char, std::string_view>> drive_letter_and_rest(std::string_view text)
{
    if (!is_valid_utf8(text) || text.size() < 2 || !is_ascii_letter(text[0]) || text[1] != ':')
        return std::nullopt;
    auto rest = text.substr(2);
    while (rest.starts_with('\\'))
        rest.remove_prefix(1);
    return std::pair { text[0], rest };
}

std::optional<std::string> to_unc_path(NetApi const& api, std::string_view path)
{
    auto text = to_valid_utf8(path);
    if (text.starts_with("\\\\?\\UNC\\"))
        return text;
    if (text.starts_with("\\\\") && !text.starts_with("\\\\?\\"))
        return text;
    auto const drive = drive_letter_and_rest(text);
    if (!drive)
        return std::nullopt;
    auto const connection = network_drive_connection(api, drive->first);
    if (!connection)
        return std::nullopt;
    auto unc = to_utf8(connection->remote_name);
    if (!drive->second.empty()) {
        if (!unc.ends_with('\\'))
            unc += '\\';
        unc += drive->second;
    }
    return unc;
}

std::optional<Result<void>> restore_connection(NetApi const& api, std::string_view path)
{
    auto const drive = drive_letter_and_rest(path);
    if (!drive)
        return std::nullopt;
    auto const connection = network_drive_connection(api, drive->first);
    if (!connection || connection->connected)
        return std::nullopt;
    char const letter = drive->first;
    if (!api.dll_available("mpr.dll"))
        return Result<void>(Error::from_win32(error_mod_not_found, "WNetRestoreSingleConnectionW"));
    if (uint32_t const result = api.restore_connection(letter); result != 0) {
        VUMO_LOG_INFO(log_target, "reconnecting mapped drive {}: failed: error {}", letter, result);
        return Result<void>(Error::from_win32(result, "WNetRestoreSingleConnectionW"));
    }
    VUMO_LOG_INFO(log_target, "reconnected mapped drive {}:", letter);
    return Result<void>();
}

Result<std::vector<NetworkShare>> list_shares(NetApi const& api, std::string_view server)
{
    if (!api.dll_available("netapi32.dll"))
        return Error::from_win32(error_mod_not_found, "NetShareEnum");
    auto const name = to_wide_nul("\\\\" + std::string(server));
    std::vector<NetworkShare> shares;
    uint32_t resume = 0;
    for (;;) {
        auto page = api.enum_shares(name, resume);
        if (page.status != 0 && page.status != error_more_data) {
            VUMO_LOG_INFO(log_target, "listing the shares of {} failed: error {}", server, page.status);
            return Error::from_win32(page.status, "NetShareEnum");
        }
        for (auto const& share : page.shares) {
            if (share.name)
                shares.push_back({ to_utf8(*share.name), share.type });
        }
        if (page.status == 0 || page.shares.empty())
            return shares;
    }
}

std::vector<uint8_t> utf16le_bytes(std::string_view text)
{
    auto wide = to_wide_nul(text);
    std::vector<uint8_t> bytes;
    bytes.reserve(wide.size() * 2);
    for (wchar_t unit : wide) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
    // The text is most often a password.
    wipe_secret(std::span(wide));
    return bytes;
}

} // namespace vumo::core
