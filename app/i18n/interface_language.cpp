#include "app/i18n/interface_language.h"

#include "app/settings/settings_store.h"
#include "gui/app/app.h"
#include "gui/text/text_system.h"
#include "platform/current_locale.h"
#include "platform/environment.h"
#include "platform/ui_language.h"

#include <memory>

namespace vumo::app {

namespace {

// The font locale last handed to the text system (empty: none), to tell whether it changed.
std::string& applied_font_locale()
{
    static std::string value;
    return value;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace

std::string effective_locale_for(UiLanguage language, bool override_exists, std::string_view ui_language_code)
{
    if (override_exists)
        return std::string(ui_language_code);
    switch (language) {
    case UiLanguage::System:
        return std::string(ui_language_code);
    case UiLanguage::ZhTw:
        return "zh-TW";
    case UiLanguage::ZhCn:
        return "zh-CN";
    case UiLanguage::En:
        return "en";
    case UiLanguage::Ja:
        return "ja";
    case UiLanguage::De:
        return "de";
    case UiLanguage::Es:
        return "es";
    case UiLanguage::PtBr:
        return "pt-BR";
    case UiLanguage::Ru:
        return "ru";
    case UiLanguage::Fr:
        return "fr";
    case UiLanguage::Ko:
        return "ko";
    }
    return std::string(ui_language_code);
}

std::string effective_locale(UiLanguage language)
{
    bool const override_exists = environment_variable("VUMO_LANG").has_value();
    if (!override_exists && language != UiLanguage::System)
        return effective_locale_for(language, false, {});
    return effective_locale_for(language, override_exists, ui_language());
}

std::optional<std::string_view> font_locale_for(std::string_view locale, std::string_view windows_locale)
{
    auto const windows = ascii_lower(windows_locale);
    if (locale == "ja")
        return language_matches(windows, "ja") ? std::nullopt : std::optional<std::string_view>("ja-JP");
    if (locale == "ko")
        return language_matches(windows, "ko") ? std::nullopt : std::optional<std::string_view>("ko-KR");
    if (locale == "zh-TW")
        return supported_ui_language(windows) == "zh-TW" ? std::nullopt : std::optional<std::string_view>("zh-TW");
    if (locale == "zh-CN") {
        // A bare "zh" says nothing about the script, so it does not count as implying zh-CN.
        bool const implied = supported_ui_language(windows) == "zh-CN" && windows != "zh";
        return implied ? std::nullopt : std::optional<std::string_view>("zh-CN");
    }
    return std::nullopt;
}

bool apply_interface_language(std::string_view locale, std::string_view windows_locale, gui::TextSystem* text_system)
{
    bool redraw = false;
    std::string const font_locale(font_locale_for(locale, windows_locale).value_or(""));
    if (text_system && font_locale != applied_font_locale()) {
        text_system->set_font_locale(font_locale);
        applied_font_locale() = font_locale;
        redraw = true;
    }
    // The core's messages are looked up under the current language on every call, so changing
    // it is all they need.
    if (current_locale() != locale) {
        set_current_locale(locale);
        redraw = true;
    }
    return redraw;
}

void follow_language_setting(gui::App& app, gui::Entity<SettingsStore> const& store, gui::TextSystem* text_system)
{
    auto const language = store.read(app).settings.language;
    ui_font_fallback(effective_locale(language), app, text_system);
    auto last = std::make_shared<UiLanguage>(language);
    app.observe(store,
           [last, text_system](gui::Entity<SettingsStore> const& changed, gui::App& app) {
               auto const now = changed.read(app).settings.language;
               if (now == *last)
                   return;
               *last = now;
               ui_font_fallback(effective_locale(now), app, text_system);
           })
        .detach();
}

} // namespace vumo::app
