#include "platform/environment.h"
#include "platform/ui_language.h"

#include <windows.h>

namespace vumo {

namespace {

// LOCALE_NAME_MAX_LENGTH, which MinGW's headers lack.
constexpr int locale_name_max_length = 85;

} // namespace

std::string ui_language()
{
    auto const override_value = environment_variable_wide("VUMO_LANG");
    wchar_t name[locale_name_max_length] = {};
    int const n = GetUserDefaultLocaleName(name, locale_name_max_length);
    // The length counts the terminating NUL; no name at all is mapped like an empty one.
    std::wstring_view const locale = n > 0 ? std::wstring_view(name, static_cast<size_t>(n - 1)) : std::wstring_view();
    return choose_ui_language(
        override_value ? std::optional<std::wstring_view>(*override_value) : std::nullopt, locale);
}

} // namespace vumo
