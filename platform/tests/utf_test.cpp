#include "platform/utf.h"

#include <gtest/gtest.h>

using namespace vumo;

TEST(Utf, WideConversionTable)
{
    struct Case {
        char const* name;
        std::string utf8;
        std::wstring wide;
    } const cases[] = {
        { "ascii", "C:\\Users", L"C:\\Users" },
        { "two and three bytes", "Ä日", { 0x00C4, 0x65E5 } },
        { "astral plane as a pair", "\xF0\x9F\x98\x80", { 0xD83D, 0xDE00 } },
        { "lone high surrogate kept (WTF-8)", "a\xED\xA0\x80z", { 'a', 0xD800, 'z' } },
        { "lone low surrogate kept (WTF-8)", "\xED\xBF\xBF", { 0xDFFF } },
        { "empty", "", L"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const wide = to_wide_nul(c.utf8);
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(wide.c_str()[wide.size()], L'\0');
        // The lossless form gives back the same bytes, surrogates included.
        EXPECT_EQ(to_wtf8(wide), c.utf8);
    }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementForDisplay)
{
    std::wstring const text { 'x', 0xDC00, 0xD800, 'y', 0xD800 };
    EXPECT_EQ(to_utf8(text), "x\xEF\xBF\xBD\xEF\xBF\xBDy\xEF\xBF\xBD");
    EXPECT_TRUE(is_valid_utf8(to_utf8(text)));
    EXPECT_FALSE(is_valid_utf8(to_wtf8(text)));
}

TEST(Utf, IllFormedBytes)
{
    struct Case {
        char const* name;
        std::string bytes;
        std::string repaired;
    } const cases[] = {
        { "stray continuation", "a\x80z", "a\xEF\xBF\xBDz" },
        { "overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "truncated at the end", "ok\xE6\x97", "ok\xEF\xBF\xBD" },
        { "encoded surrogate (valid WTF-8, not UTF-8)", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "a real U+FFFD is fine", "\xEF\xBF\xBD", "\xEF\xBF\xBD" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.repaired);
    }
    // Bad bytes never make the wide form fail; they arrive as U+FFFD.
    EXPECT_EQ(to_wide_nul("a\x80\xC0z"), (std::wstring { 'a', 0xFFFD, 0xFFFD, 'z' }));
}
