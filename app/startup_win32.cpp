#include "app/startup.h"
#include "platform/ui_language.h"
#include "platform/utf.h"

#include <windows.h>

#include <string_view>

namespace vumo::app {

std::string windows_display_language()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    int const length
        = LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    // The length counts the terminating NUL; none at all maps to "en".
    std::string const locale = length > 1 ? to_utf8(std::wstring_view(name, static_cast<size_t>(length - 1))) : "";
    return std::string(supported_ui_language(locale));
}

} // namespace vumo::app
