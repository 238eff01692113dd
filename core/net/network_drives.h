#pragma once

// Network drives and shares: connecting a share or signing in to a server, mapping and
// disconnecting drive letters, the system's connect and disconnect dialogs, the share behind a
// mapped drive and its label, reconnecting a remembered drive, and the shares of a server.
//
// Every operation takes the system calls it makes as a NetApi (windows_net_api() in the program,
// a fake in tests), blocks while Windows talks to the network, and keeps no state: callers run
// them on their own worker threads. Log target: vumo_platform::windows::net.

#include "platform/error.h"
#include "platform/network_access.h"
#include "platform/os_error.h"
#include "platform/windows/net.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::core {

struct ShareConnectRequest {
    std::string remote; // "\\server\share", or a bare "\\server" to sign in to it
    std::optional<std::string> user; // "name" or "DOMAIN\name"
    std::string password; // used only together with a user
    std::optional<char> letter;
    // Keep the user and password in the Credential Manager once connected.
    bool remember = false;
};

struct NetError {
    enum class Kind : uint8_t {
        BadLogin,
        Conflict,
        NotFound,
        LetterUsed,
        Os,
    };
    Kind kind = Kind::Os;
    OsError os; // for Os: the failed call's code and message

    static NetError os_error(uint32_t win32_code);
    // The catalogue key of the first four kinds ("net.bad_login"); empty for Os.
    std::string_view message_key() const;
    // The English sentence of the key, or the OS error's own text.
    std::string to_string() const;

    friend bool operator==(NetError const&, NetError const&) = default;
};

Result<void, NetError> connect_network_share(NetApi const& api, ShareConnectRequest const& request);
// `name` is a drive ("Z:", "Z:\") or a share path.
Result<void, NetError> disconnect_network_drive(NetApi const& api, std::string_view name);

enum class UseOwner : uint8_t {
    No,
    Yes,
};
// True when the user connected (or disconnected), false when the user cancelled.
Result<bool, NetError> show_connect_dialog(NetApi const& api, void* owner, UseOwner use_owner);
Result<bool, NetError> show_disconnect_dialog(NetApi const& api, void* owner, UseOwner use_owner);

struct DriveConnection {
    std::wstring remote_name;
    bool connected = false; // false for a remembered drive that is not connected now

    friend bool operator==(DriveConnection const&, DriveConnection const&) = default;
};
// None for a drive that is not a network drive.
std::optional<DriveConnection> network_drive_connection(NetApi const& api, char letter);

// The label Windows keeps for a mapped drive, else "share (\\server)".
std::optional<std::string> mapped_drive_label(NetApi const& api, char letter);

// "Z:\docs" gives ('Z', "docs"): the rest with its leading backslashes removed.
std::optional<std::pair<char, std::string_view>> drive_letter_and_rest(std::string_view text);

// The path itself when it is UNC already, or a device path; the mapped drive's remote name
// joined with the rest of the path for a path on a network drive (connected or not); none
// otherwise (verbatim drive paths included).
std::optional<std::string> to_unc_path(NetApi const& api, std::string_view path);

// Reconnects the remembered network drive of the path. None when there is nothing to restore
// (no drive letter, not a network drive, or connected already).
std::optional<Result<void>> restore_connection(NetApi const& api, std::string_view path);

// Every share of the server, hidden, IPC and printer shares included, with their types.
Result<std::vector<NetworkShare>> list_shares(NetApi const& api, std::string_view server);

// The bytes of the text's UTF-16 form, each unit low byte first, with no terminating zero: the
// blob of a stored password.
std::vector<uint8_t> utf16le_bytes(std::string_view text);

} // namespace vumo::core
