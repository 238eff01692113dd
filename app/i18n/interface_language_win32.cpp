#include "app/i18n/interface_language.h"
#include "gui/app/app.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::app {

void ui_font_fallback(std::string_view locale, gui::App& app, gui::TextSystem* text_system)
{
    // A failed call counts as no Windows locale: then every East Asian language sets its font
    // locale.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    int const length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    std::string const windows_locale = length > 1 ? to_utf8(std::wstring_view(name, length - 1)) : std::string();
    if (apply_interface_language(locale, windows_locale, text_system))
        app.redraw_all_windows();
}

} // namespace vumo::app
