#include "app/i18n/interface_language.h"

#include "app/settings/settings_store.h"
#include "gui/test/test_app.h"
#include "gui/text/text_system.h"
#include "platform/current_locale.h"
#include "platform/testing/locale_guard.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

class RecordingTextSystem final : public gui::TextSystem {
public:
    gui::ShapedLine shape_line(std::string_view, float, std::span<gui::TextRun const>) override { return {}; }
    void set_font_locale(std::string locale) override { font_locales.push_back(std::move(locale)); }
    std::vector<std::string> font_locales;
};

} // namespace

TEST(InterfaceLanguage, TheSettingGivesItsCodeUnlessTheEnvironmentSaysOtherwise)
{
    struct Case {
        UiLanguage language;
        bool override_exists;
        std::string_view ui_language;
        std::string_view code;
    } const cases[] = {
        { UiLanguage::System, false, "ko", "ko" },
        { UiLanguage::ZhTw, false, "ko", "zh-TW" },
        { UiLanguage::ZhCn, false, "ko", "zh-CN" },
        { UiLanguage::En, false, "ko", "en" },
        { UiLanguage::Ja, false, "ko", "ja" },
        { UiLanguage::De, false, "ko", "de" },
        { UiLanguage::Es, false, "ko", "es" },
        { UiLanguage::PtBr, false, "ko", "pt-BR" },
        { UiLanguage::Ru, false, "ko", "ru" },
        { UiLanguage::Fr, false, "ko", "fr" },
        { UiLanguage::Ko, false, "en", "ko" },
        // VUMO_LANG is taken as it is, even a code without a table or an empty one.
        { UiLanguage::De, true, "fr", "fr" },
        { UiLanguage::De, true, "de-AT", "de-AT" },
        { UiLanguage::Ja, true, "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(choice_name(c.language)) + (c.override_exists ? " with VUMO_LANG" : ""));
        EXPECT_EQ(effective_locale_for(c.language, c.override_exists, c.ui_language), c.code);
    }

    test::EnvVarGuard french("VUMO_LANG", "fr");
    EXPECT_EQ(effective_locale(UiLanguage::De), "fr");
    test::EnvVarGuard unset("VUMO_LANG", std::nullopt);
    EXPECT_EQ(effective_locale(UiLanguage::De), "de");
}

TEST(InterfaceLanguage, FontLocaleOnlyWhereWindowsDoesNotImplyTheLanguage)
{
    struct Case {
        std::string_view locale;
        std::string_view windows;
        std::optional<std::string_view> font_locale;
    } const cases[] = {
        { "ja", "ja-JP", std::nullopt },
        { "ja", "JA_jp", std::nullopt },
        { "ja", "en-US", "ja-JP" },
        { "ja", "jam", "ja-JP" },
        { "ja", "", "ja-JP" },
        { "ko", "ko-KR", std::nullopt },
        { "ko", "ja-JP", "ko-KR" },
        { "zh-CN", "zh", "zh-CN" },
        { "zh-CN", "zh-CN", std::nullopt },
        { "zh-CN", "zh-TW", "zh-CN" },
        { "zh-TW", "zh-HK", std::nullopt },
        { "zh-TW", "zh-CN", "zh-TW" },
        { "zh-TW", "", "zh-TW" },
        { "de", "ja-JP", std::nullopt },
        { "en", "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " on " + std::string(c.windows));
        EXPECT_EQ(font_locale_for(c.locale, c.windows), c.font_locale);
    }
}

TEST(InterfaceLanguage, ApplyingALanguageRedrawsOnlyWhenSomethingChanged)
{
    test::LocaleGuard restore("en");
    RecordingTextSystem text;
    (void)apply_interface_language("en", "en-US", &text); // a known starting point
    text.font_locales.clear();

    EXPECT_TRUE(apply_interface_language("ja", "en-US", &text));
    EXPECT_EQ(current_locale(), "ja");
    EXPECT_EQ(text.font_locales, std::vector<std::string> { "ja-JP" });

    // The same language again changes nothing and asks for no redraw.
    EXPECT_FALSE(apply_interface_language("ja", "en-US", &text));
    EXPECT_EQ(text.font_locales.size(), 1u);

    // Only the language changes: German needs no font locale.
    EXPECT_TRUE(apply_interface_language("de", "en-US", &text));
    EXPECT_EQ(current_locale(), "de");
    EXPECT_EQ(text.font_locales, (std::vector<std::string> { "ja-JP", "" }));
    EXPECT_FALSE(apply_interface_language("de", "en-US", &text));
}

TEST(InterfaceLanguage, TheApplicationFollowsTheLanguageSetting)
{
    test::LocaleGuard restore("en");
    test::EnvVarGuard no_override("VUMO_LANG", std::nullopt);
    gui::test::TestApp app;
    RecordingTextSystem text;
    auto store = init_settings_store(app, std::nullopt);
    update_settings(app, [](Settings& s) { s.language = UiLanguage::Ru; });
    app.run_until_parked();
    follow_language_setting(app, store, &text);
    EXPECT_EQ(current_locale(), "ru");

    update_settings(app, [](Settings& s) { s.language = UiLanguage::ZhTw; });
    app.run_until_parked();
    EXPECT_EQ(current_locale(), "zh-TW");

    // Another setting leaves the language alone, even one made current behind the follower's back.
    set_current_locale("fr");
    update_settings(app, [](Settings& s) { s.font = "Noto Sans"; });
    app.run_until_parked();
    EXPECT_EQ(current_locale(), "fr");
}
