#pragma once

// A NetApi that answers from tables and records every call, for the network-drive logic.

#include "platform/windows/net.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vumo::test {

class FakeNetApi final : public NetApi {
public:
    struct Drive {
        uint32_t type = 4; // DRIVE_REMOTE
        uint32_t connection_result = 0;
        std::wstring remote;
    };
    struct Connection {
        NetResource resource;
        std::optional<std::wstring> password;
        std::optional<std::wstring> user;
    };
    struct Credential {
        std::wstring target;
        std::wstring user;
        std::vector<uint8_t> blob;
    };

    std::set<std::string> missing_dlls;
    uint32_t connect_result = 0;
    uint32_t cancel_result = 0;
    uint32_t dialog_result = 0;
    uint32_t restore_result = 0;
    uint32_t credential_result = 0;
    std::map<char, Drive> drives; // every other letter is a fixed disk
    std::map<std::wstring, std::wstring> labels; // key below HKCU -> _LabelFromReg
    std::vector<ShareEnumPage> share_pages; // handed out in order

    // What was asked.
    mutable std::vector<Connection> connections;
    mutable std::vector<std::wstring> cancelled;
    mutable std::vector<std::pair<Dialog, void*>> dialogs;
    mutable std::vector<char> restored;
    mutable std::vector<Credential> credentials;
    mutable std::vector<uint32_t> resume_handles; // as each enum_shares call got it
    mutable std::vector<std::wstring> share_servers;

    bool dll_available(std::string_view dll) const override;
    uint32_t add_connection(NetResource const& resource, wchar_t const* password, wchar_t const* user) const override;
    uint32_t cancel_connection(std::wstring const& name) const override;
    uint32_t connection_dialog(Dialog dialog, void* owner) const override;
    uint32_t drive_type(char letter) const override;
    uint32_t get_connection(char letter, std::span<wchar_t> buffer) const override;
    uint32_t restore_connection(char letter) const override;
    ShareEnumPage enum_shares(std::wstring const& server, uint32_t& resume) const override;
    uint32_t write_credential(
        std::wstring const& target, std::wstring const& user, std::span<uint8_t const> blob) const override;
    std::optional<std::wstring> read_user_string(std::wstring const& key, std::wstring const& value) const override;
};

} // namespace vumo::test
