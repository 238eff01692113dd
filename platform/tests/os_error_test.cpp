#include "platform/os_error.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

using namespace vumo;

TEST(OsError, TextFormShowsTheTrimmedMessageOrTheCode)
{
    struct Case {
        char const* name;
        int32_t code;
        std::string message;
        std::string text;
    } const cases[] = {
        { "sentence and line break", 5, "Access is denied.\r\n", "Access is denied." },
        { "only a line break", -2147024891, "\r\n", "0x80070005" },
        { "empty message, code 0", 0, "", "0x00000000" },
        { "negative code in two's complement", -1, "", "0xffffffff" },
        { "unicode spaces at both ends", 2, "\xC2\xA0\xE3\x80\x80 Not found.\xE2\x80\xA9\t", "Not found." },
        { "inner line breaks stay", 7, "First.\r\nSecond.\r\n", "First.\r\nSecond." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((OsError { c.code, c.message }.to_string()), c.text);
    }
}

TEST(OsError, DiagnosticForms)
{
    OsError const e { -2147024891, "Access \"is\" denied.\r\n" };
    EXPECT_EQ(e.debug_string(), R"(OsError { code: -2147024891, message: "Access \"is\" denied.\r\n" })");
    EXPECT_EQ(
        e.debug_string(OsError::Debug::Hex), R"(OsError { code: 0x80070005, message: "Access \"is\" denied.\r\n" })");
    EXPECT_EQ(fmt::format("{}", e), e.debug_string());
    EXPECT_EQ(e.debug_string(OsError::Debug::MultiLine),
        "OsError {\n    code: -2147024891,\n    message: \"Access \\\"is\\\" denied.\\r\\n\",\n}");
}

TEST(OsError, LogTextForWindowsErrors)
{
    EXPECT_EQ(log_text_for_os_error(static_cast<int32_t>(0x80070005), "Access is denied.\r\n"),
        "Access is denied. (0x80070005)");
    EXPECT_EQ(log_text_for_os_error(static_cast<int32_t>(0x8007ABCD), " \r\n"), "0x8007ABCD");
}

TEST(OsError, FromWin32CarriesTheSystemMessage)
{
    auto const e = os_error_from_win32(ERROR_ACCESS_DENIED);
    EXPECT_EQ(e.code, static_cast<int32_t>(0x80070005));
    EXPECT_FALSE(e.message.empty());
    EXPECT_FALSE(e.message.ends_with("\n")) << e.message;
    EXPECT_EQ(e.to_string(), e.message);
    EXPECT_EQ(os_error_from_win32(0), OsError {});
    // A code the system has no message for shows as its number.
    EXPECT_EQ(os_error_from_win32(0xFFFE).to_string(), "0x8007fffe");
}
