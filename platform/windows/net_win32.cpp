#include "platform/handle.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/net.h"

#include <fmt/format.h>

#include <windows.h>

#include <lm.h>
#include <wincred.h>
#include <winnetwk.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::net";

struct SocketTraits {
    using Type = SOCKET;
    static Type invalid() { return INVALID_SOCKET; }
    static void close(Type s) { closesocket(s); }
};
using UniqueSocket = UniqueHandle<SocketTraits>;

struct AddrInfoDeleter {
    void operator()(ADDRINFOW* list) const { FreeAddrInfoW(list); }
};

template<class F> struct Bound {
    F* function = nullptr;
    uint32_t missing = 0; // the error when the function is null
};

template<class F> Bound<F> bind_checked(char const* dll, char const* name)
{
    if (!system_dll_available(dll))
        return { nullptr, ERROR_MOD_NOT_FOUND };
    if (auto* function = system_function<F>(dll, name))
        return { function, 0 };
    return { nullptr, ERROR_PROC_NOT_FOUND };
}

class WindowsNetApi final : public NetApi {
public:
    bool dll_available(std::string_view dll) const override { return system_dll_available(dll); }

    uint32_t add_connection(NetResource const& resource, wchar_t const* password, wchar_t const* user) const override
    {
        auto call = bind_checked<decltype(WNetAddConnection2W)>("mpr.dll", "WNetAddConnection2W");
        if (!call.function)
            return call.missing;
        std::wstring local = resource.local_name.value_or(L"");
        std::wstring remote = resource.remote_name;
        NETRESOURCEW net {};
        net.dwType = resource.type;
        net.lpLocalName = resource.local_name ? local.data() : nullptr;
        net.lpRemoteName = remote.data();
        return call.function(&net, password, user, 0);
    }

    uint32_t cancel_connection(std::wstring const& name) const override
    {
        auto call = bind_checked<decltype(WNetCancelConnection2W)>("mpr.dll", "WNetCancelConnection2W");
        return call.function ? call.function(name.c_str(), 0, FALSE) : call.missing;
    }

    uint32_t connection_dialog(Dialog dialog, void* owner) const override
    {
        auto* window = static_cast<HWND>(owner);
        if (dialog == Dialog::Connect) {
            auto call = bind_checked<decltype(WNetConnectionDialog)>("mpr.dll", "WNetConnectionDialog");
            return call.function ? call.function(window, RESOURCETYPE_DISK) : call.missing;
        }
        auto call = bind_checked<decltype(WNetDisconnectDialog)>("mpr.dll", "WNetDisconnectDialog");
        return call.function ? call.function(window, RESOURCETYPE_DISK) : call.missing;
    }

    uint32_t drive_type(char letter) const override
    {
        wchar_t const root[] = { static_cast<wchar_t>(letter), L':', L'\\', 0 };
        return GetDriveTypeW(root);
    }

    uint32_t get_connection(char letter, std::span<wchar_t> buffer) const override
    {
        auto call = bind_checked<decltype(WNetGetConnectionW)>("mpr.dll", "WNetGetConnectionW");
        if (!call.function)
            return call.missing;
        wchar_t const local[] = { static_cast<wchar_t>(letter), L':', 0 };
        DWORD length = static_cast<DWORD>(buffer.size());
        return call.function(local, buffer.data(), &length);
    }

    uint32_t restore_connection(char letter) const override
    {
        auto call = bind_checked<decltype(WNetRestoreSingleConnectionW)>("mpr.dll", "WNetRestoreSingleConnectionW");
        if (!call.function)
            return call.missing;
        wchar_t const local[] = { static_cast<wchar_t>(letter), L':', 0 };
        return call.function(nullptr, local, FALSE);
    }

    ShareEnumPage enum_shares(std::wstring const& server, uint32_t& resume) const override
    {
        auto call = bind_checked<decltype(NetShareEnum)>("netapi32.dll", "NetShareEnum");
        auto free_buffer = system_function<decltype(NetApiBufferFree)>("netapi32.dll", "NetApiBufferFree");
        if (!call.function || !free_buffer)
            return { call.function ? ERROR_PROC_NOT_FOUND : call.missing, {} };
        std::wstring name = server;
        BYTE* buffer = nullptr;
        DWORD read = 0;
        DWORD total = 0;
        DWORD handle = resume;
        ShareEnumPage page;
        page.status = call.function(name.data(), 1, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &handle);
        resume = handle;
        if (buffer) {
            auto const* shares = reinterpret_cast<SHARE_INFO_1 const*>(buffer);
            if (page.status == NERR_Success || page.status == ERROR_MORE_DATA) {
                for (DWORD i = 0; i < read; ++i) {
                    ShareEnumPage::Share share;
                    if (shares[i].shi1_netname)
                        share.name = std::wstring(shares[i].shi1_netname);
                    share.type = shares[i].shi1_type;
                    page.shares.push_back(std::move(share));
                }
            }
            free_buffer(buffer);
        }
        return page;
    }

    uint32_t write_credential(
        std::wstring const& target, std::wstring const& user, std::span<uint8_t const> blob) const override
    {
        std::wstring target_copy = target;
        std::wstring user_copy = user;
        CREDENTIALW credential {};
        credential.Flags = 0;
        credential.Type = CRED_TYPE_DOMAIN_PASSWORD;
        credential.TargetName = target_copy.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = const_cast<BYTE*>(blob.data());
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        credential.UserName = user_copy.data();
        return CredWriteW(&credential, 0) ? 0 : GetLastError();
    }

    std::optional<std::wstring> read_user_string(std::wstring const& key, std::wstring const& value) const override
    {
        wchar_t buffer[256] = {};
        DWORD size = sizeof(buffer);
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring_view text(buffer, std::size(buffer));
        return std::wstring(text.substr(0, text.find(L'\0')));
    }
};

sockaddr_storage to_sockaddr(SocketAddress const& address, int& length)
{
    sockaddr_storage storage {};
    if (address.ip.family == IpAddress::Family::V4) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(address.port);
        std::memcpy(&v4.sin_addr, address.ip.bytes.data(), 4);
        length = sizeof(sockaddr_in);
    } else {
        // Flow information and scope stay 0.
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(address.port);
        std::memcpy(&v6.sin6_addr, address.ip.bytes.data(), 16);
        length = sizeof(sockaddr_in6);
    }
    return storage;
}

} // namespace

std::string IpAddress::to_string() const
{
    wchar_t text[64] = {};
    if (family == Family::V4) {
        in_addr address {};
        std::memcpy(&address, bytes.data(), 4);
        InetNtopW(AF_INET, &address, text, std::size(text));
    } else {
        in6_addr address {};
        std::memcpy(&address, bytes.data(), 16);
        InetNtopW(AF_INET6, &address, text, std::size(text));
    }
    return to_utf8(text);
}

void start_winsock()
{
    static std::once_flag s_started;
    std::call_once(s_started, [] {
        WSADATA data {};
        if (int const result = WSAStartup(MAKEWORD(2, 2), &data); result != 0)
            VUMO_LOG_DEBUG(log_target, "WinSock did not start: error {}", result);
    });
}

Result<std::vector<IpAddress>> resolve_host(std::string_view host)
{
    start_winsock();
    ADDRINFOW* found = nullptr;
    if (int const result = GetAddrInfoW(to_wide_nul(host).c_str(), nullptr, nullptr, &found); result != 0)
        return Error::from_win32(static_cast<uint32_t>(result), "GetAddrInfoW");
    std::unique_ptr<ADDRINFOW, AddrInfoDeleter> list(found);
    std::vector<IpAddress> addresses;
    for (auto const* entry = found; entry; entry = entry->ai_next) {
        if (!entry->ai_addr)
            continue;
        IpAddress address;
        if (entry->ai_family == AF_INET) {
            address.family = IpAddress::Family::V4;
            std::memcpy(address.bytes.data(), &reinterpret_cast<sockaddr_in const*>(entry->ai_addr)->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            address.family = IpAddress::Family::V6;
            std::memcpy(address.bytes.data(), &reinterpret_cast<sockaddr_in6 const*>(entry->ai_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        // Without hints some resolvers list an address once per socket type; one is enough.
        if (std::ranges::find(addresses, address) == addresses.end())
            addresses.push_back(address);
    }
    return addresses;
}

bool try_tcp_connect(SocketAddress const& address, std::chrono::milliseconds timeout)
{
    start_winsock();
    int const family = address.ip.family == IpAddress::Family::V4 ? AF_INET : AF_INET6;
    UniqueSocket socket_handle(socket(family, SOCK_STREAM, IPPROTO_TCP));
    if (!socket_handle)
        return false;
    SOCKET const s = socket_handle.get();
    u_long non_blocking = 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0)
        return false;
    int length = 0;
    auto const target = to_sockaddr(address, length);
    if (connect(s, reinterpret_cast<sockaddr const*>(&target), length) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    // A refused attempt shows in the exception set, an open connection in the write set.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    auto const micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    timeval wait { static_cast<long>(micros / 1'000'000), static_cast<long>(micros % 1'000'000) };
    if (select(0, nullptr, &writable, &failed, &wait) <= 0 || !FD_ISSET(s, &writable))
        return false;
    int error = 0;
    int size = sizeof(error);
    return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
}

NetApi const& windows_net_api()
{
    static WindowsNetApi const s_api;
    return s_api;
}

void wipe_secret(std::span<std::byte> bytes) { SecureZeroMemory(bytes.data(), bytes.size()); }

} // namespace vumo
