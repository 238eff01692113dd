#include "core/net/network_drives.h"

#include "core/tests/fake_net_api.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::core;
using test::FakeNetApi;

namespace {

constexpr uint32_t drive_no_root_dir = 1;
constexpr uint32_t error_more_data = 234;
constexpr uint32_t error_connection_unavail = 1201;

FakeNetApi nas_on_z()
{
    FakeNetApi api;
    api.drives['Z'] = { 4, 0, L"\\\\nas\\media" };
    api.drives['Y'] = { drive_no_root_dir, error_connection_unavail, L"\\\\nas\\backup" };
    return api;
}

} // namespace

TEST(ConnectNetworkShare, SigningInToAServerUsesItsIpcShareAndStoresTheCredential)
{
    FakeNetApi api;
    auto result = connect_network_share(api, { "\\\\server", "DOMAIN\\bob", "p\xC3\xA4ss", std::nullopt, true });
    ASSERT_TRUE(result) << result.error().to_string();

    ASSERT_EQ(api.connections.size(), 1u);
    auto const& connection = api.connections[0];
    EXPECT_EQ(connection.resource.type, 0u);
    EXPECT_EQ(connection.resource.remote_name, L"\\\\server\\IPC$");
    EXPECT_FALSE(connection.resource.local_name);
    EXPECT_EQ(connection.user, L"DOMAIN\\bob");
    EXPECT_EQ(connection.password, L"p\u00E4ss");

    ASSERT_EQ(api.credentials.size(), 1u);
    EXPECT_EQ(api.credentials[0].target, L"server");
    EXPECT_EQ(api.credentials[0].user, L"DOMAIN\\bob");
    EXPECT_EQ(api.credentials[0].blob, (std::vector<uint8_t> { 'p', 0, 0xE4, 0, 's', 0, 's', 0 }));
}

TEST(ConnectNetworkShare, MapsAShareToALetterWithTheCallersOwnCredentials)
{
    FakeNetApi api;
    auto result = connect_network_share(api, { "\\\\nas\\media", std::nullopt, "ignored", 'Z', true });
    ASSERT_TRUE(result);
    ASSERT_EQ(api.connections.size(), 1u);
    auto const& connection = api.connections[0];
    EXPECT_EQ(connection.resource.type, 1u);
    EXPECT_EQ(connection.resource.remote_name, L"\\\\nas\\media");
    EXPECT_EQ(connection.resource.local_name, L"Z:");
    EXPECT_FALSE(connection.user);
    EXPECT_FALSE(connection.password);
    // Without a user there is nothing to remember.
    EXPECT_TRUE(api.credentials.empty());
}

TEST(ConnectNetworkShare, TellsWhyAConnectionFailed)
{
    struct {
        uint32_t code;
        NetError::Kind kind;
    } const cases[] = {
        { 1219, NetError::Kind::Conflict },
        { 1326, NetError::Kind::BadLogin },
        { 2202, NetError::Kind::BadLogin },
        { 5, NetError::Kind::BadLogin },
        { 86, NetError::Kind::BadLogin },
        { 53, NetError::Kind::NotFound },
        { 67, NetError::Kind::NotFound },
        { 85, NetError::Kind::LetterUsed },
        { 1222, NetError::Kind::Os },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.code);
        test::LogCapture log;
        FakeNetApi api;
        api.connect_result = c.code;
        auto result = connect_network_share(api, { "\\\\nas\\media", "bob", "secret", 'Z', true });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        if (c.kind == NetError::Kind::Os) {
            EXPECT_EQ(result.error().os.code, static_cast<int32_t>(0x80070000u | c.code));
        }
        EXPECT_TRUE(api.credentials.empty());
        auto const lines = log.starting_with("connecting to \\\\nas\\media failed: error ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, fmt::format("connecting to \\\\nas\\media failed: error {}", c.code));
    }

    NetError const conflict { NetError::Kind::Conflict, {} };
    EXPECT_EQ(conflict.message_key(), "net.conflict");
    EXPECT_EQ(conflict.to_string(), "This server is already connected with another account. Disconnect that first.");
}

TEST(ConnectNetworkShare, AFailedCredentialStoreIsLoggedAndTheConnectionStands)
{
    test::LogCapture log;
    FakeNetApi api;
    api.credential_result = 1312; // ERROR_NO_SUCH_LOGON_SESSION
    auto result = connect_network_share(api, { "\\\\nas\\media\\", "bob", "secret", std::nullopt, true });
    EXPECT_TRUE(result);
    ASSERT_EQ(api.credentials.size(), 1u);
    EXPECT_EQ(api.credentials[0].target, L"nas");
    auto const lines = log.starting_with("Credential Manager did not save credentials for nas: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Warn);
    EXPECT_TRUE(lines[0].message.ends_with("(0x80070520)")) << lines[0].message;
}

TEST(NetworkDrives, AMissingLibraryTurnsEveryOperationOff)
{
    FakeNetApi api = nas_on_z();
    api.missing_dlls = { "mpr.dll", "netapi32.dll" };
    auto const module_not_found = static_cast<int32_t>(0x8007007E);

    auto connected = connect_network_share(api, { "\\\\nas\\media", std::nullopt, {}, 'Z', false });
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, NetError::Kind::Os);
    EXPECT_EQ(connected.error().os.code, module_not_found);
    auto disconnected = disconnect_network_drive(api, "Z:");
    ASSERT_FALSE(disconnected);
    EXPECT_EQ(disconnected.error().os.code, module_not_found);
    auto dialog = show_connect_dialog(api, nullptr, UseOwner::No);
    ASSERT_FALSE(dialog);
    EXPECT_EQ(dialog.error().os.code, module_not_found);
    EXPECT_FALSE(network_drive_connection(api, 'Z'));
    EXPECT_FALSE(to_unc_path(api, "Z:\\docs"));
    EXPECT_FALSE(mapped_drive_label(api, 'Z'));
    auto shares = list_shares(api, "nas");
    ASSERT_FALSE(shares);
    EXPECT_EQ(shares.error().code(), module_not_found);
    EXPECT_TRUE(api.connections.empty());
    EXPECT_TRUE(api.cancelled.empty());
    EXPECT_TRUE(api.dialogs.empty());
}

TEST(NetworkDrives, DisconnectsADriveWrittenWithItsRoot)
{
    FakeNetApi api;
    ASSERT_TRUE(disconnect_network_drive(api, "Z:\\"));
    ASSERT_TRUE(disconnect_network_drive(api, "\\\\nas\\media\\\\"));
    EXPECT_EQ(api.cancelled, (std::vector<std::wstring> { L"Z:", L"\\\\nas\\media" }));

    api.cancel_result = 2401; // ERROR_OPEN_FILES
    auto result = disconnect_network_drive(api, "Z:");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, NetError::Kind::Os);
    EXPECT_EQ(result.error().os.code, static_cast<int32_t>(0x80070961));
}

TEST(NetworkDrives, DialogsTellConnectedFromCancelled)
{
    int window = 0;
    FakeNetApi api;
    EXPECT_EQ(show_connect_dialog(api, &window, UseOwner::Yes), true);
    api.dialog_result = 0xFFFFFFFF;
    EXPECT_EQ(show_disconnect_dialog(api, &window, UseOwner::No), false);
    api.dialog_result = 1222;
    auto failed = show_connect_dialog(api, &window, UseOwner::Yes);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().os.code, static_cast<int32_t>(0x800704C6));

    ASSERT_EQ(api.dialogs.size(), 3u);
    EXPECT_EQ(api.dialogs[0], std::pair(NetApi::Dialog::Connect, static_cast<void*>(&window)));
    EXPECT_EQ(api.dialogs[1], std::pair(NetApi::Dialog::Disconnect, static_cast<void*>(nullptr)));
}

TEST(NetworkDrives, TakesPathsToTheirUncForm)
{
    FakeNetApi api = nas_on_z();
    api.drives['X'] = { drive_no_root_dir, 2250, L"\\\\gone\\share" }; // not a remembered drive
    struct {
        char const* path;
        std::optional<std::string> unc;
    } const cases[] = {
        { "Z:\\docs\\a.txt", "\\\\nas\\media\\docs\\a.txt" },
        { "z:docs", "\\\\nas\\media\\docs" },
        { "Z:", "\\\\nas\\media" },
        { "Z:\\", "\\\\nas\\media" },
        { "Y:\\old", "\\\\nas\\backup\\old" }, // remembered, not connected
        { "X:\\a", std::nullopt },
        { "C:\\x", std::nullopt },
        { "\\\\?\\UNC\\nas\\media", "\\\\?\\UNC\\nas\\media" },
        { "\\\\server\\share\\x", "\\\\server\\share\\x" },
        { "\\\\.\\pipe\\x", "\\\\.\\pipe\\x" },
        { "\\\\?\\Z:\\docs", std::nullopt },
        { "docs", std::nullopt },
        { "1:\\docs", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(to_unc_path(api, c.path), c.unc);
    }

    EXPECT_EQ(network_drive_connection(api, 'Z'), (DriveConnection { L"\\\\nas\\media", true }));
    EXPECT_EQ(network_drive_connection(api, 'Y'), (DriveConnection { L"\\\\nas\\backup", false }));
    EXPECT_FALSE(network_drive_connection(api, 'X'));

    auto const split = drive_letter_and_rest("d:\\\\a/b");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, 'd');
    EXPECT_EQ(split->second, "a/b");
    EXPECT_FALSE(drive_letter_and_rest("\xC3:\\"));
}

TEST(NetworkDrives, ReconnectsOnlyARememberedDrive)
{
    test::LogCapture log;
    FakeNetApi api = nas_on_z();
    EXPECT_FALSE(restore_connection(api, "Z:\\docs")); // connected already
    EXPECT_FALSE(restore_connection(api, "C:\\docs")); // local
    EXPECT_FALSE(restore_connection(api, "\\\\nas\\media"));
    EXPECT_TRUE(api.restored.empty());

    auto restored = restore_connection(api, "Y:\\old");
    ASSERT_TRUE(restored);
    EXPECT_TRUE(*restored);
    EXPECT_EQ(log.starting_with("reconnected mapped drive Y:").size(), 1u);

    api.restore_result = 1326;
    restored = restore_connection(api, "Y:\\old");
    ASSERT_TRUE(restored);
    ASSERT_FALSE(*restored);
    EXPECT_EQ(restored->error().win32_code(), 1326u);
    EXPECT_EQ(log.starting_with("reconnecting mapped drive Y: failed: error 1326").size(), 1u);
    EXPECT_EQ(api.restored, (std::vector<char> { 'Y', 'Y' }));
}

TEST(NetworkDrives, LabelsAMappedDriveFromTheRegistryElseByItsShare)
{
    FakeNetApi api = nas_on_z();
    auto const key = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\##nas#media");
    EXPECT_EQ(mapped_drive_label(api, 'Z'), "media (\\\\nas)");
    api.labels[key] = L"  \t ";
    EXPECT_EQ(mapped_drive_label(api, 'Z'), "media (\\\\nas)");
    api.labels[key] = L" Film Box ";
    EXPECT_EQ(mapped_drive_label(api, 'Z'), "Film Box");
    EXPECT_FALSE(mapped_drive_label(api, 'C'));

    api.drives['W'] = { 4, 0, L"\\\\lonely\\" };
    EXPECT_FALSE(mapped_drive_label(api, 'W'));
}

TEST(NetworkDrives, ListsEverySharePageByPage)
{
    FakeNetApi api;
    api.share_pages = {
        { error_more_data, { { L"media", 0 }, { std::nullopt, 0 } } },
        { error_more_data, { { L"IPC$", 0x80000003u } } },
        { 0, { { L"print", 1 } } },
    };
    auto shares = list_shares(api, "nas");
    ASSERT_TRUE(shares) << shares.error().to_string();
    ASSERT_EQ(shares->size(), 3u);
    EXPECT_EQ((*shares)[0].name, "media");
    EXPECT_EQ((*shares)[1].name, "IPC$");
    EXPECT_EQ((*shares)[1].type, 0x80000003u);
    EXPECT_EQ((*shares)[2].name, "print");
    EXPECT_EQ(api.resume_handles, (std::vector<uint32_t> { 0, 1, 2 }));
    EXPECT_EQ(api.share_servers[0], L"\\\\nas");

    // A page that says more but brings nothing ends the list rather than looping.
    api.share_pages = { { error_more_data, {} } };
    api.resume_handles.clear();
    EXPECT_EQ(list_shares(api, "nas").value().size(), 0u);
    EXPECT_EQ(api.resume_handles.size(), 1u);

    test::LogCapture log;
    api.share_pages = { { error_more_data, { { L"media", 0 } } }, { 53, {} } };
    auto failed = list_shares(api, "nas");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().win32_code(), 53u);
    EXPECT_EQ(log.starting_with("listing the shares of nas failed: error 53").size(), 1u);
}

TEST(NetworkDrives, PasswordBlobsAreLittleEndianUtf16WithoutATerminator)
{
    EXPECT_EQ(utf16le_bytes(""), std::vector<uint8_t> {});
    EXPECT_EQ(
        utf16le_bytes("a\xC3\xA9\xF0\x9F\x98\x80"), (std::vector<uint8_t> { 'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE }));
}

TEST(NetworkDrives, WindowsAnswersForLocalDrives)
{
    // On the machine itself: a fixed disk is no network drive, and a path on it has no UNC form.
    auto const& api = windows_net_api();
    EXPECT_FALSE(network_drive_connection(api, 'C'));
    EXPECT_FALSE(to_unc_path(api, "C:\\Windows"));
    EXPECT_FALSE(restore_connection(api, "C:\\Windows"));
}
