#include "platform/ui_language.h"

#include "platform/current_locale.h"
#include "platform/testing/locale_guard.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace vumo;

TEST(UiLanguage, LocaleNamesMapToTheirTag)
{
    struct {
        std::string_view locale;
        std::string_view tag;
    } const cases[] = {
        // Traditional Chinese by region or script, in any letter case.
        { "ZH-TW", "zh-TW" },
        { "zh-TW", "zh-TW" },
        { "zh-Hant-TW", "zh-TW" },
        { "zh-HK", "zh-TW" },
        { "zh-MO", "zh-TW" },
        { "zh-Hant", "zh-TW" },
        { "zh_hant", "zh-TW" },
        { "zh-hant-sg", "zh-TW" },
        // Every other Chinese is Simplified; the region rule knows only the hyphen.
        { "zh-CN", "zh-CN" },
        { "zh-SG", "zh-CN" },
        { "zh-Hans-CN", "zh-CN" },
        { "zh", "zh-CN" },
        { "zh_TW", "zh-CN" },
        { "zhx", "en" },
        // Regions and scripts after the language are ignored.
        { "ja-JP", "ja" },
        { "ja_jp", "ja" },
        { "jam", "en" },
        { "de", "de" },
        { "de-AT", "de" },
        { "de-CH", "de" },
        { "deu", "en" },
        { "es-MX", "es" },
        { "pt-PT", "pt-BR" },
        { "pt-BR", "pt-BR" },
        { "pt", "pt-BR" },
        { "ru-RU", "ru" },
        { "fr-CA", "fr" },
        { "ko-KR", "ko" },
        // Everything else, English regions included, is English.
        { "en-US", "en" },
        { "en-GB", "en" },
        { "nl-NL", "en" },
        { "x", "en" },
        { "", "en" },
        { "-", "en" },
        { "\xC3\xA9s", "en" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.locale);
        auto const tag = supported_ui_language(c.locale);
        EXPECT_EQ(tag, c.tag);
        EXPECT_NE(std::ranges::find(ui_language_tags, tag), ui_language_tags.end());
    }
}

TEST(UiLanguage, OverrideWinsUncheckedUnlessItIsNotUnicode)
{
    struct {
        char const* label;
        std::optional<std::wstring_view> override_value;
        std::wstring_view user_locale;
        std::string_view expected;
    } const cases[] = {
        { "unset, German Windows", std::nullopt, L"de-DE", "de" },
        { "unset, no Windows name", std::nullopt, L"", "en" },
        { "unknown code kept", L"xx", L"de-DE", "xx" },
        { "empty kept", L"", L"de-DE", "" },
        { "not mapped", L"zh-hant", L"de-DE", "zh-hant" },
        { "non-ASCII kept", L"fr-\u00e9", L"de-DE", "fr-\xC3\xA9" },
        { "lone high surrogate counts as unset", std::wstring_view(L"ja\xD800", 3), L"ko-KR", "ko" },
        { "lone low surrogate counts as unset", std::wstring_view(L"\xDC00", 1), L"", "en" },
        { "a pair is valid", L"\U0001F600", L"ko-KR", "\xF0\x9F\x98\x80" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(choose_ui_language(c.override_value, c.user_locale), c.expected);
    }
}

TEST(UiLanguage, ReadsVumoLangFromTheEnvironment)
{
    {
        test::EnvVarGuard lang("VUMO_LANG", "xx");
        EXPECT_EQ(ui_language(), "xx");
    }
    {
        test::EnvVarGuard lang("VUMO_LANG", "");
        EXPECT_EQ(ui_language(), "");
    }
    // Unset, or holding a lone surrogate: Windows' locale decides, so one of the ten tags.
    for (std::optional<std::string> value :
        { std::optional<std::string>(), std::optional<std::string>("\xED\xA0\x80") }) {
        test::EnvVarGuard lang("VUMO_LANG", value);
        auto const language = ui_language();
        EXPECT_NE(std::ranges::find(ui_language_tags, language), ui_language_tags.end()) << language;
    }
}

TEST(CurrentLocale, ChangesAreSeenAndOldCodesStayReadable)
{
    test::LocaleGuard restore(current_locale());
    set_current_locale("de");
    std::string_view const before = current_locale();
    EXPECT_EQ(before, "de");
    set_current_locale("pt-BR");
    EXPECT_EQ(current_locale(), "pt-BR");
    EXPECT_EQ(before, "de");

    // Readers on other threads see only whole codes while the code changes under them.
    set_current_locale("ja");
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::thread reader([&] {
        while (!stop.load()) {
            auto const code = current_locale();
            if (code != "ja" && code != "zh-TW")
                ++torn;
        }
    });
    for (int i = 0; i < 10000; ++i)
        set_current_locale(i % 2 ? "ja" : "zh-TW");
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
