#pragma once

// Which language the user interface speaks, and making the running application follow it: the
// current language of every text lookup, the locale by which the text system picks fallback fonts
// for East Asian characters, and a redraw of every window. Runs on the UI thread: once after the
// settings are loaded, then whenever the language setting changes.

#include "app/forward.h"
#include "app/settings/choices.h"
#include "gui/forward.h"

#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

// The language code for the language setting. VUMO_LANG, when it exists (even empty), wins and is
// taken as it is (through ui_language()), so a tester can ask for any code; "system" also asks
// ui_language(), which then maps the Windows locale.
std::string effective_locale(UiLanguage language);
// The same rule over given facts: whether VUMO_LANG exists, and what ui_language() says.
std::string effective_locale_for(UiLanguage language, bool override_exists, std::string_view ui_language_code);

// The font locale for an interface language on a Windows whose locale name is `windows_locale`:
// set only when the interface speaks Japanese, Korean or Chinese and the Windows locale does not
// already imply that language.
std::optional<std::string_view> font_locale_for(std::string_view locale, std::string_view windows_locale);

// Applies `locale` to the running application: the font locale (when the text system is given),
// the current language, and a redraw of every window when either changed.
void ui_font_fallback(std::string_view locale, gui::App& app, gui::TextSystem* text_system);
// The same with the Windows locale given; true when a redraw was due.
bool apply_interface_language(std::string_view locale, std::string_view windows_locale, gui::TextSystem* text_system);

// Applies the store's language now and again whenever a settings change brings a different
// language value; other changes do nothing here. The observation ends with the store.
void follow_language_setting(gui::App& app, gui::Entity<SettingsStore> const& store, gui::TextSystem* text_system);

} // namespace vumo::app
