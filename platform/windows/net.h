#pragma once

// What the program asks of Windows networking: name resolution and TCP connection attempts
// (WinSock), and the calls behind network drives and shares (mpr.dll and netapi32.dll, which are
// loaded on demand, the Credential Manager and the labels Windows keeps for mapped drives).
//
// NetApi is the narrow set of system calls the network-drive logic makes; it holds no logic of
// its own, so that logic can be tested with a fake. Log target: vumo_platform::windows::net.

#include "platform/error.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo {

struct IpAddress {
    enum class Family : uint8_t {
        V4,
        V6,
    };
    Family family = Family::V4;
    // Network byte order; an IPv4 address uses the first four bytes.
    std::array<uint8_t, 16> bytes {};

    static IpAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return { Family::V4, { a, b, c, d } }; }
    // "127.0.0.1", "::1"
    std::string to_string() const;

    friend bool operator==(IpAddress const&, IpAddress const&) = default;
};

struct SocketAddress {
    IpAddress ip;
    uint16_t port = 0;

    friend bool operator==(SocketAddress const&, SocketAddress const&) = default;
};

// Starts WinSock 2.2 for the process, once; a failure is logged and later calls fail on their own.
void start_winsock();

// The addresses the system resolver gives for a host name, IPv4 and IPv6 alike, in its order,
// each once (other families are skipped; the list may be empty). Fails with GetAddrInfoW's code. Blocks
// for as long as the resolver takes.
Result<std::vector<IpAddress>> resolve_host(std::string_view host);

// Whether a TCP connection to the address opens within the time-out; the connection is closed
// again at once.
bool try_tcp_connect(SocketAddress const& address, std::chrono::milliseconds timeout);

// A NETRESOURCEW as the connect call takes it; texts are NUL-terminated UTF-16.
struct NetResource {
    uint32_t type = 0; // RESOURCETYPE_ANY (0) or RESOURCETYPE_DISK (1)
    std::optional<std::wstring> local_name; // "Z:"
    std::wstring remote_name;
};

// One page of NetShareEnum at level 1.
struct ShareEnumPage {
    uint32_t status = 0; // NERR_Success, ERROR_MORE_DATA or an error
    struct Share {
        std::optional<std::wstring> name; // none for an entry without a name
        uint32_t type = 0;
    };
    std::vector<Share> shares;
};

// Every call returns the Windows error code it ended with (0 for success) unless it says
// otherwise. Calls into mpr.dll and netapi32.dll give ERROR_PROC_NOT_FOUND (127) when the
// library lacks the function, and ERROR_MOD_NOT_FOUND (126) when it cannot be loaded.
class NetApi {
public:
    virtual ~NetApi() = default;

    // system_dll_available for "mpr.dll" and "netapi32.dll".
    virtual bool dll_available(std::string_view dll) const = 0;
    // WNetAddConnection2W with flags 0; a null user or password is passed as null.
    virtual uint32_t add_connection(
        NetResource const& resource, wchar_t const* password, wchar_t const* user) const = 0;
    // WNetCancelConnection2W(name, 0, FALSE).
    virtual uint32_t cancel_connection(std::wstring const& name) const = 0;
    enum class Dialog : uint8_t {
        Connect,
        Disconnect,
    };
    // WNetConnectionDialog or WNetDisconnectDialog for disk resources; `owner` is a window or
    // null. 0xFFFFFFFF when the user cancelled.
    virtual uint32_t connection_dialog(Dialog dialog, void* owner) const = 0;
    // GetDriveTypeW of "X:\".
    virtual uint32_t drive_type(char letter) const = 0;
    // WNetGetConnectionW of "X:" into a buffer of `buffer.size()` units.
    virtual uint32_t get_connection(char letter, std::span<wchar_t> buffer) const = 0;
    // WNetRestoreSingleConnectionW(no window, "X:", no user interface).
    virtual uint32_t restore_connection(char letter) const = 0;
    // NetShareEnum(server, 1, ..., MAX_PREFERRED_LENGTH, ..., resume); the buffer is freed.
    virtual ShareEnumPage enum_shares(std::wstring const& server, uint32_t& resume) const = 0;
    // CredWriteW of a domain-password credential with enterprise persistence.
    virtual uint32_t write_credential(
        std::wstring const& target, std::wstring const& user, std::span<uint8_t const> blob) const = 0;
    // The REG_SZ value `value` of the key below HKEY_CURRENT_USER, read into a buffer of 512
    // bytes; none when it cannot be read.
    virtual std::optional<std::wstring> read_user_string(std::wstring const& key, std::wstring const& value) const = 0;
};

// The one implementation on Windows.
NetApi const& windows_net_api();

// Overwrites memory that held a secret, in a way the compiler keeps.
void wipe_secret(std::span<std::byte> bytes);
template<class T> void wipe_secret(std::span<T> items) { wipe_secret(std::as_writable_bytes(items)); }

} // namespace vumo
