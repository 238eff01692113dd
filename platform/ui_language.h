#pragma once

// The language of the user interface: which of the translated languages fits a locale name, and
// which one the environment or Windows suggests for the current user. The caller decides which
// suggestion wins and makes it current (platform/current_locale.h).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vumo {

// The languages the user interface is translated into, by their tags.
inline constexpr std::array<std::string_view, 10> ui_language_tags = {
    "de",
    "en",
    "es",
    "fr",
    "ja",
    "ko",
    "pt-BR",
    "ru",
    "zh-CN",
    "zh-TW",
};

// VUMO_LANG when it is set and valid Unicode, unchanged (not checked against the tags: a tester
// may ask for any code); otherwise the user's Windows locale mapped to one of the tags.
std::string ui_language();

// The choice of ui_language() from its two inputs: the raw value of VUMO_LANG (none when unset)
// and the user's locale name from Windows (empty when Windows gave none).
std::string choose_ui_language(std::optional<std::wstring_view> override_value, std::wstring_view user_locale);

// The tag among ui_language_tags that fits a locale name of any source ("de-AT", "zh_Hant",
// "pt-PT"); "en" for anything it does not know.
std::string_view supported_ui_language(std::string_view locale);

// True when `name` (already lower case) is the two-letter `code` or begins with it followed by
// "-" or "_": ja-jp and ja_jp match ja, jam does not.
bool language_matches(std::string_view name, std::string_view code);

} // namespace vumo
