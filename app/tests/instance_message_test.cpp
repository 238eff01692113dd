#include "app/start/instance_message.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::app {
namespace {

std::vector<uint8_t> words(std::initializer_list<std::wstring_view> list)
{
    std::vector<uint8_t> out;
    for (auto word : list) {
        for (wchar_t unit : word) {
            out.push_back(static_cast<uint8_t>(unit & 0xFF));
            out.push_back(static_cast<uint8_t>(unit >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

TEST(InstanceMessage, RequestsComeBackAsTheyWereSent)
{
    InstanceOpen full;
    // A lone surrogate: a name that is not valid Unicode must reach the resident copy unchanged.
    full.path = std::wstring(L"C:\\a\xD800z");
    full.bench_out = L"C:\\out.txt";
    full.start_time_ms = 1'765'000'000'123;
    full.new_window = true;
    full.target_kind = 1;
    full.bench = 2;
    InstanceOpen plain;
    InstanceOpen max_time;
    max_time.start_time_ms = UINT64_MAX;

    struct {
        char const* name;
        InstanceRequest request;
    } const cases[] = {
        { "open, every field", full },
        { "open, default place", plain },
        { "open, largest time", max_time },
        { "search", SearchRequest { "r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x81" } },
        { "quit", QuitRequest { L"C:\\Program Files\\Vumo\\vumo.exe" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const bytes = encode_instance_message(c.request);
        auto const decoded = decode_instance_message(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.request);
    }
}

TEST(InstanceMessage, OnlyBenchmarkModesZeroToTwoTravel)
{
    struct {
        std::optional<uint8_t> bench;
        uint8_t sent;
    } const cases[] = {
        { std::nullopt, 0xFF },
        { 0, 0 },
        { 2, 2 },
        { 3, 0xFF },
        { 4, 0xFF },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sent);
        InstanceOpen open;
        open.bench = bench_mode_for_request(c.bench);
        auto const decoded = decode_instance_message(encode_instance_message(open));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(std::get<InstanceOpen>(*decoded).bench, c.sent);
    }
}

TEST(InstanceMessage, BytesThatAreNotAMessageAreRefused)
{
    auto odd = words({ L"quit", L"C:\\vumo.exe" });
    odd.push_back(0);
    auto unterminated = words({ L"quit", L"C:\\vumo.exe" });
    unterminated.resize(unterminated.size() - 2);

    struct {
        char const* name;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        { "nothing", {} },
        { "odd length", odd },
        { "last word without its NUL", unterminated },
        { "unknown command", words({ L"open-now", L"C:\\" }) },
        { "command case differs", words({ L"QUIT", L"C:\\vumo.exe" }) },
        { "open with too few words", words({ L"open", L"C:\\", L"", L"0", L"0", L"2" }) },
        { "open with too many words", words({ L"open", L"C:\\", L"", L"0", L"0", L"2", L"255", L"x" }) },
        { "time not a number", words({ L"open", L"C:\\", L"", L"12a", L"0", L"2", L"255" }) },
        { "time too large", words({ L"open", L"C:\\", L"", L"18446744073709551616", L"0", L"2", L"255" }) },
        { "negative kind", words({ L"open", L"C:\\", L"", L"0", L"0", L"-2", L"255" }) },
        { "new window neither 0 nor 1", words({ L"open", L"C:\\", L"", L"0", L"2", L"2", L"255" }) },
        { "kind above a byte", words({ L"open", L"C:\\", L"", L"0", L"0", L"256", L"255" }) },
        { "empty search", words({ L"search", L"" }) },
        { "search text not Unicode", words({ L"search", std::wstring_view(L"a\xDC00", 2) }) },
        { "quit without executable", words({ L"quit", L"" }) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode_instance_message(c.bytes));
    }
}

TEST(InstanceMessage, ExecutablesCompareAsWindowsNames)
{
    EXPECT_TRUE(same_executable(L"C:\\Tools\\Vumo.EXE", L"c:/tools/vumo.exe"));
    EXPECT_FALSE(same_executable(L"C:\\Tools\\vumo.exe", L"C:\\Tools2\\vumo.exe"));
    EXPECT_FALSE(same_executable(L"C:\\Tools\\vumo.exe", L"C:\\Tools\\vumo.ex"));
}

} // namespace
} // namespace vumo::app
