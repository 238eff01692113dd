#include "platform/ui_language.h"

#include "platform/utf.h"

namespace vumo {

namespace {

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// True when the UTF-16 text holds no unpaired surrogate.
bool is_valid_utf16(std::wstring_view text)
{
    // WTF-8 keeps a lone surrogate as its own three bytes, which are not UTF-8.
    return is_valid_utf8(to_wtf8(text));
}

} // namespace

bool language_matches(std::string_view name, std::string_view code)
{
    if (!name.starts_with(code))
        return false;
    return name.size() == code.size() || name[code.size()] == '-' || name[code.size()] == '_';
}

std::string_view supported_ui_language(std::string_view locale)
{
    std::string const name = ascii_lower(locale);
    std::string_view const n = name;
    // Traditional Chinese by region or by script; every other Chinese is Simplified. Only the
    // hyphen form of a region is known here, so zh_tw falls to Simplified below.
    if (n.starts_with("zh-tw") || n.starts_with("zh-hk") || n.starts_with("zh-mo"))
        return "zh-TW";
    if (n.find("hant") != std::string_view::npos)
        return "zh-TW";
    if (n == "zh" || n.starts_with("zh-") || n.starts_with("zh_"))
        return "zh-CN";
    static constexpr struct {
        std::string_view code;
        std::string_view tag;
    } languages[] = {
        { "ja", "ja" },
        { "de", "de" },
        { "es", "es" },
        { "pt", "pt-BR" },
        { "ru", "ru" },
        { "fr", "fr" },
        { "ko", "ko" },
    };
    for (auto const& language : languages) {
        if (language_matches(n, language.code))
            return language.tag;
    }
    return "en";
}

std::string choose_ui_language(std::optional<std::wstring_view> override_value, std::wstring_view user_locale)
{
    if (override_value && is_valid_utf16(*override_value))
        return to_utf8(*override_value);
    return std::string(supported_ui_language(to_utf8(user_locale)));
}

} // namespace vumo
