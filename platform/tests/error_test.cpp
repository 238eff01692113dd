#include "platform/error.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

using namespace vumo;

namespace {

Result<int> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return Error::from_kind(ErrorKind::InvalidInput, std::string("not a digit: ") + c);
    return c - '0';
}

Result<std::unique_ptr<int>> boxed_sum(std::string_view digits)
{
    int sum = 0;
    for (char c : digits)
        sum += VUMO_TRY(parse_digit(c));
    return std::make_unique<int>(sum);
}

Result<void> check_sum(std::string_view digits, int expected)
{
    // A move-only value comes out of VUMO_TRY intact.
    std::unique_ptr<int> sum = VUMO_TRY(boxed_sum(digits));
    if (*sum != expected)
        return Error::from_kind(ErrorKind::Other, "wrong sum");
    return {};
}

} // namespace

TEST(Result, TryPassesTheFirstErrorUpAndYieldsValues)
{
    EXPECT_TRUE(check_sum("123", 6));
    auto const failed = check_sum("12x4", 7);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(failed.error().to_string(), "not a digit: x");
    auto const wrong = check_sum("11", 3);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().context(), "wrong sum");
}

TEST(Result, VoidResultsPropagateThroughTry)
{
    auto chain = [](std::string_view digits) -> Result<int> {
        VUMO_TRY(check_sum(digits, 3));
        return 42;
    };
    EXPECT_EQ(chain("12").value(), 42);
    EXPECT_FALSE(chain("13"));
}

TEST(Error, WindowsCodesTakeTheirHresultForm)
{
    struct Case {
        uint32_t code;
        int32_t hresult;
        uint32_t win32;
    } const cases[] = {
        { ERROR_ACCESS_DENIED, static_cast<int32_t>(0x80070005), 5 },
        { ERROR_FILE_NOT_FOUND, static_cast<int32_t>(0x80070002), 2 },
        { 0, 0, 0 },
        // A code that is already an HRESULT stays as it is.
        { static_cast<uint32_t>(E_NOINTERFACE), static_cast<int32_t>(E_NOINTERFACE), 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.code);
        auto const e = Error::from_win32(c.code, "CreateFileW");
        EXPECT_EQ(e.code(), c.hresult);
        EXPECT_EQ(e.win32_code(), c.win32);
        EXPECT_EQ(hresult_from_win32(c.code), HRESULT_FROM_WIN32(c.code));
    }
}

TEST(Error, OsErrorTextNamesContextMessageAndCode)
{
    auto const e = Error::from_win32(ERROR_FILE_NOT_FOUND, "open settings.json").with_context("load settings");
    auto const text = e.to_string();
    EXPECT_TRUE(text.starts_with("load settings: open settings.json: ")) << text;
    EXPECT_EQ(fmt::format("{}", e), text);
    EXPECT_TRUE(text.ends_with(" (0x80070002)")) << text;
    // The system's message sits between them, without its line break.
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string("load settings: open settings.json:  (0x80070002)").size()) << text;
}
