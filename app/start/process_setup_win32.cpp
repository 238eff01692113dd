#include "app/start/process_setup.h"
#include "platform/ui_language.h"
#include "platform/utf.h"

#include <windows.h>

#include <string_view>

namespace vumo::app {

std::optional<std::string> windows_display_language()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    int const length
        = LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    // The length counts the terminating NUL.
    if (length <= 1)
        return std::nullopt;
    return shell_text_language(to_utf8(std::wstring_view(name, static_cast<size_t>(length - 1))));
}

} // namespace vumo::app
