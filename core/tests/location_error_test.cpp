#include "core/fs/location_error.h"

#include "platform/os_error.h"
#include "platform/testing/locale_guard.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::core;

namespace {

constexpr int32_t hresult(uint32_t code) { return static_cast<int32_t>(0x80070000u | code); }

} // namespace

TEST(LocationError, WindowsCodesGiveTheirSentenceAndWhatMayHelp)
{
    test::LocaleGuard locale("en");
    using enum LocationErrorKind;
    std::string_view const net_offline = "The server isn't responding; check your network or VPN connection";
    std::string_view const net_login = "You need to sign in to this server";
    std::string_view const net_account
        = "The server didn't accept your account (password expired, account locked, or restricted)";
    struct {
        int32_t code;
        bool network;
        std::string_view message;
        LocationErrorKind kind;
    } const cases[] = {
        // Local failures by their standard kind, codes in either form.
        { hresult(3), false, "This location can't be found", Other },
        { 3, false, "This location can't be found", Other },
        { 2, false, "This location can't be found", Other },
        { 15, false, "This location can't be found", Other },
        { 5, false, "Access denied", Other },
        { hresult(5), false, "Access denied", Other },
        { 10013, false, "Access denied", Other },
        { 267, false, "This isn't a folder", Other },
        { hresult(267), true, "This isn't a folder", Other },
        // Access denied on a share may want another account.
        { 5, true, "Access denied; you may need to sign in with another account", NeedsLogin },
        { hresult(5), true, "Access denied; you may need to sign in with another account", NeedsLogin },
        // Network failures, whatever the flag says.
        { 53, false, "Can't find the network path; check the server name and that the server is on", Offline },
        { hresult(53), true, "Can't find the network path; check the server name and that the server is on", Offline },
        { 67, true, "The server has no shared folder with this name", Other },
        { 1219, true, "You're already connected to this server with a different account; disconnect it first", Other },
        { 59, true, net_offline, Offline },
        { 64, true, net_offline, Offline },
        { 121, true, net_offline, Offline },
        { 1203, true, net_offline, Offline },
        { 1222, true, net_offline, Offline },
        { 1231, true, net_offline, Offline },
        { hresult(1232), true, net_offline, Offline },
        { 1722, true, net_offline, Offline },
        { 1726, true, net_offline, Offline },
        { 86, true, net_login, NeedsLogin },
        { 1244, true, net_login, NeedsLogin },
        { hresult(1326), true, net_login, NeedsLogin },
        { 1327, true, net_account, NeedsLogin },
        { 1330, true, net_account, NeedsLogin },
        { 1331, true, net_account, NeedsLogin },
        { 1909, true, net_account, NeedsLogin },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.network ? " on a share" : " local"));
        auto const e = io_error_key(IoError::from_os_code(c.code), c.network);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.kind, c.kind);
    }
}

TEST(LocationError, OtherErrorsShowTheirOwnText)
{
    test::LocaleGuard locale("en");
    // A code outside the table with no kind of its own: the system's message and the code.
    auto const sharing = io_error_key(IoError::from_os_code(32), false);
    EXPECT_EQ(sharing.kind, LocationErrorKind::Other);
    EXPECT_EQ(sharing.message, system_message(hresult(32)) + " (os error 32)");
    EXPECT_FALSE(sharing.message.starts_with(" ("));

    // Errors the program made: known kinds get the sentence, the rest keep their message.
    struct {
        IoErrorKind kind;
        std::string_view message;
    } const cases[] = {
        { IoErrorKind::NotFound, "This location can't be found" },
        { IoErrorKind::PermissionDenied, "Access denied" },
        { IoErrorKind::NotADirectory, "This isn't a folder" },
        { IoErrorKind::InvalidInput, "path contains a NUL character" },
        { IoErrorKind::Unsupported, "path contains a NUL character" },
        { IoErrorKind::Other, "path contains a NUL character" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        auto const e = io_error_key(IoError::from_kind(c.kind, "path contains a NUL character"), true);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.kind, LocationErrorKind::Other);
    }
}

TEST(LocationError, CarriedErrorsComeBackUntouched)
{
    test::LocaleGuard locale("de");
    LocationError const archive { "Das Archiv ist beschädigt: x", LocationErrorKind::NeedsLogin };
    auto const io = to_io_error(archive);
    EXPECT_EQ(io.kind(), IoErrorKind::Other);
    EXPECT_EQ(io.to_string(), archive.message);
    EXPECT_EQ(io_error_key(io, false), archive);
    EXPECT_EQ(io_error_key(io, true), archive);
}

TEST(LocationError, SentencesFollowTheCurrentLanguage)
{
    auto const error = IoError::from_os_code(hresult(3));
    {
        test::LocaleGuard locale("de");
        EXPECT_EQ(io_error_key(error, false).message, "Dieser Speicherort wurde nicht gefunden");
    }
    test::LocaleGuard locale("ja");
    EXPECT_EQ(io_error_key(error, false).message, "この場所が見つかりません");
}

TEST(LocationError, DiagnosticForm)
{
    LocationError const e { "a \"quoted\" word", LocationErrorKind::Offline };
    EXPECT_EQ(e.debug_string(), "LocationError { message: \"a \\\"quoted\\\" word\", kind: Offline }");
    EXPECT_EQ(fmt::format("{}", e), "a \"quoted\" word");
}
