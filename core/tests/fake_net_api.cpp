#include "core/tests/fake_net_api.h"

#include <algorithm>

namespace vumo::test {

namespace {

// Drive letters name the same drive in either case.
char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

} // namespace

bool FakeNetApi::dll_available(std::string_view dll) const { return !missing_dlls.contains(std::string(dll)); }

uint32_t FakeNetApi::add_connection(NetResource const& resource, wchar_t const* password, wchar_t const* user) const
{
    Connection connection { resource, std::nullopt, std::nullopt };
    if (password)
        connection.password = password;
    if (user)
        connection.user = user;
    connections.push_back(std::move(connection));
    return connect_result;
}

uint32_t FakeNetApi::cancel_connection(std::wstring const& name) const
{
    cancelled.push_back(name);
    return cancel_result;
}

uint32_t FakeNetApi::connection_dialog(Dialog dialog, void* owner) const
{
    dialogs.emplace_back(dialog, owner);
    return dialog_result;
}

uint32_t FakeNetApi::drive_type(char letter) const
{
    auto const found = drives.find(upper(letter));
    return found == drives.end() ? 3 : found->second.type; // DRIVE_FIXED
}

uint32_t FakeNetApi::get_connection(char letter, std::span<wchar_t> buffer) const
{
    auto const found = drives.find(upper(letter));
    if (found == drives.end())
        return 2250; // ERROR_NOT_CONNECTED
    auto const& remote = found->second.remote;
    std::copy_n(remote.begin(), std::min(remote.size(), buffer.size()), buffer.begin());
    return found->second.connection_result;
}

uint32_t FakeNetApi::restore_connection(char letter) const
{
    restored.push_back(letter);
    return restore_result;
}

ShareEnumPage FakeNetApi::enum_shares(std::wstring const& server, uint32_t& resume) const
{
    share_servers.push_back(server);
    resume_handles.push_back(resume);
    if (resume >= share_pages.size())
        return { 0, {} };
    return share_pages[resume++];
}

uint32_t FakeNetApi::write_credential(
    std::wstring const& target, std::wstring const& user, std::span<uint8_t const> blob) const
{
    credentials.push_back({ target, user, { blob.begin(), blob.end() } });
    return credential_result;
}

std::optional<std::wstring> FakeNetApi::read_user_string(std::wstring const& key, std::wstring const& value) const
{
    if (value != L"_LabelFromReg")
        return std::nullopt;
    auto const found = labels.find(key);
    if (found == labels.end())
        return std::nullopt;
    return found->second;
}

} // namespace vumo::test
