#include "app/workspace/settings_panel/registry.h"

#include "app/i18n/translate.h"
#include "app/workspace/settings_panel/backup/backup_section.h"
#include "platform/current_locale.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vumo::app {

namespace {

// English texts of the keys the rows name that have no translations yet; a key that the tables
// know is taken from them instead.
constexpr std::pair<std::string_view, std::string_view> english_texts[] = {
    { "settings.page_general", "General" },
    { "settings.appearance", "Appearance" },
    { "settings.page_browsing", "Browsing" },
    { "settings.page_tabs_windows", "Tabs and windows" },
    { "settings.page_sidebar_home", "Sidebar and Home" },
    { "settings.page_file_ops", "File operations" },
    { "settings.search", "Search" },
    { "settings.context_menu", "Context menu" },
    { "settings.shortcuts", "Keyboard shortcuts" },
    { "settings.page_integration", "Integration" },
    { "settings.about", "About and updates" },
    // Row titles.
    { "settings.language", "Language" },
    { "settings.autostart", "Start when I sign in to Windows" },
    { "settings.tray", "Show icon in the notification area" },
    { "settings.keep_running", "Keep running after closing windows" },
    { "settings.theme", "Theme" },
    { "settings.dark_style", "Dark style" },
    { "settings.accent", "Accent color" },
    { "settings.material", "Background material" },
    { "settings.tint", "Background tint" },
    { "settings.background", "Background image" },
    { "settings.font", "Font" },
    { "settings.ui_scale", "Interface scale" },
    { "settings.list_density", "List density" },
    { "settings.show_hidden", "Show hidden items" },
    { "settings.hide_dotfiles", "Treat names starting with a dot as hidden" },
    { "settings.show_protected", "Show protected system files" },
    { "settings.show_extensions", "Show file name extensions" },
    { "settings.show_thumbnails", "Show thumbnails" },
    { "settings.network_thumbnails", "Thumbnails on network locations" },
    { "settings.folder_sizes", "Calculate folder sizes" },
    { "settings.single_click", "Open items with a single click" },
    { "settings.point_to_select", "Select an item when the pointer rests on it" },
    { "settings.checkboxes", "Item check boxes" },
    { "settings.status_chip", "Status bar under the list" },
    { "settings.double_click_up", "Double-click empty space to go up" },
    { "settings.nav_scope", "Back and forward" },
    { "settings.swipe_nav", "Swipe to go back and forward" },
    { "settings.preview", "Preview pane" },
    { "settings.default_view", "Default view" },
    { "settings.sort_by", "Sort by" },
    { "settings.sort_direction", "Order" },
    { "settings.folders", "Folders" },
    { "settings.folder_views", "Remember view for each folder" },
    { "settings.columns", "Visible columns" },
    { "settings.dates", "Date format" },
    { "settings.size_units", "File size units" },
    { "settings.group_rows", "Group items" },
    { "settings.details_tree", "Expand folders in the list" },
    { "settings.tabs", "Tab position" },
    { "settings.one_tab_per_folder", "One tab per folder" },
    { "settings.new_tab", "When you press Ctrl+T" },
    { "settings.last_tab", "When the last tab is closed" },
    { "settings.start", "New windows open to" },
    { "settings.single_window", "Single window" },
    { "settings.sidebar_peek", "Open the collapsed sidebar when the pointer rests on it" },
    { "settings.sidebar_follow", "Open This PC to the current folder" },
    { "settings.recycle_pinned", "Recycle Bin in favorites" },
    { "settings.drag_default", "Dragging files with no key held" },
    { "settings.fast_copy", "Fast copy" },
    { "settings.queue_same_drive", "One job at a time per drive" },
    { "settings.verify_copies", "Verify after copy" },
    { "settings.fast_recycle", "Fast Recycle Bin" },
    { "settings.confirm_recycle", "Ask before moving to the Recycle Bin" },
    { "settings.warn_extension", "Warn when changing a file extension" },
    { "settings.global_search", "Search this PC" },
    { "settings.search_default", "Default search scope" },
    { "settings.skip_build_dirs", "Skip build folders" },
    { "settings.search_network_auto", "Add network drives and recently opened shares automatically" },
    { "settings.search_history", "Put what you open first" },
    { "settings.expand_more_options", "Show More options in the menu itself" },
    { "settings.takeover", "Open folders in Vumo" },
    { "settings.win_e", "Win+E and the File Explorer icon open Vumo too" },
    { "settings.start_menu", "Show Vumo in the Start menu" },
    { "settings.external_preview", "Preview program for Space" },
    { "settings.external_preview_switch", "Message on selection change" },
    { "settings.external_copy", "External copy program" },
    { "whats_new.auto", "Show what's new after updating" },
    // Values.
    { "onboarding.on", "On" },
    { "onboarding.off", "Off" },
    { "settings.theme_dark", "Dark" },
    { "settings.theme_gray", "Dark gray" },
    { "material.mica", "Mica" },
    { "material.mica_alt", "Mica Alt" },
    { "material.acrylic", "Acrylic" },
    { "material.solid", "Solid" },
    { "density.compact", "Compact" },
    { "density.standard", "Standard" },
    { "density.comfortable", "Comfortable" },
    { "settings.nav_scope_across", "Across tabs, in the order you went" },
    { "settings.nav_scope_within", "Within the current tab" },
    { "settings.ascending", "Ascending" },
    { "settings.descending", "Descending" },
    { "settings.folders_first", "Before files" },
    { "settings.folders_always_first", "Always first" },
    { "settings.folders_mixed", "Mixed with files" },
    { "settings.dates_short", "Short (Today 07:49)" },
    { "settings.dates_full", "Full (2026/11/11 07:49)" },
    { "settings.size_units_binary", "1 KB = 1024 bytes (like Windows)" },
    { "settings.size_units_decimal", "1 KB = 1000 bytes" },
    { "settings.tabs_side", "Sidebar" },
    { "settings.tabs_top", "Top" },
    { "settings.new_tab_box", "Go to folder" },
    { "settings.new_tab_home", "New tab with Home" },
    { "settings.new_tab_here", "New tab here" },
    { "settings.last_tab_close", "Close the window" },
    { "settings.last_tab_home", "Open Home" },
    { "home.title", "Home" },
    { "settings.start_home", "User folder" },
    { "settings.start_last", "Last location" },
    { "settings.start_session", "Last tabs" },
    { "settings.drag_default_explorer", "Move on the same drive, copy to another" },
    { "settings.drag_default_copy", "Always copy" },
    { "scope.here", "This folder" },
    { "scope.subfolders", "Subfolders" },
    { "scope.computer", "This PC" },
    { "settings.view_details", "Details" },
    { "menu.view_icons_xl", "Extra large icons" },
    { "settings.view_icons", "Large icons" },
    { "menu.view_icons_medium", "Medium icons" },
    { "menu.view_icons_small", "Small icons" },
    { "settings.view_columns", "Columns" },
    { "settings.view_photos", "Photos" },
    { "col.name", "Name" },
    { "col.modified", "Date modified" },
    { "col.created", "Date created" },
    { "col.type", "Type" },
    { "col.size", "Size" },
    { "col.extension", "Extension" },
    { "col.attributes", "Attributes" },
    { "col.link_target", "Link target" },
    { "col.dimensions", "Dimensions" },
    { "accent.vumo", "Vumo orange" },
    { "settings.accent_windows", "Windows" },
    { "accent.blue", "Blue" },
    { "accent.indigo", "Indigo" },
    { "accent.purple", "Purple" },
    { "accent.pink", "Pink" },
    { "accent.red", "Red" },
    { "accent.amber", "Amber" },
    { "accent.green", "Green" },
    { "accent.teal", "Teal" },
    { "accent.graphite", "Graphite" },
    { "tint.none", "Default" },
    { "tint.accent", "Match accent" },
    { "tint.paper", "Like the file list" },
    { "settings.background_none", "None" },
    { "settings.font_default", "Default" },
    // The confirmation of a reset.
    { "settings.reset_page_title_one", "Reset 1 setting on %{page}?" },
    { "settings.reset_page_title_other", "Reset %{count} settings on %{page}?" },
    { "settings.reset_all_title_one", "Reset 1 setting to its default?" },
    { "settings.reset_all_title_other", "Reset %{count} settings to their defaults?" },
    { "settings.reset_page_message", "These go back to their defaults: %{names}." },
    { "settings.reset_names_separator", ", " },
    { "settings.reset_more_one", " and 1 more" },
    { "settings.reset_more_other", " and %{count} more" },
    { "settings.reset_all_message",
        "Appearance, browsing, tabs and the other settings go back to their defaults. Your favorites, context menu, "
        "keyboard shortcuts, the folders left out of search and how Vumo works with Windows (opening folders, Win+E, "
        "the Start menu, starting at sign-in, running in the background) stay as they are." },
    { "confirm.cancel", "Cancel" },
    { "settings.reset_confirm", "Reset" },
    { "settings.reset_export_first", "Export a backup first" },
    { "settings.reset_done_one", "Reset 1 setting" },
    { "settings.reset_done_other", "Reset %{count} settings" },
    { "settings.reset_undo", "Undo" },
};

std::string on_off_text(bool on) { return settings_row_text(on ? "onboarding.on" : "onboarding.off"); }

// A row that stands for one field: compared and copied as a whole.
template<auto Field> bool field_changed(Settings const& settings, Settings const& defaults)
{
    return settings.*Field != defaults.*Field;
}

template<auto Field> void field_reset(Settings& settings, Settings const& defaults)
{
    settings.*Field = defaults.*Field;
}

template<auto Field> std::string flag_value(Settings const& settings) { return on_off_text(settings.*Field); }

template<auto Field> std::string text_value(Settings const& settings) { return settings.*Field; }

// The option labels of an enumerated setting, by the value's code.
template<class E> struct OptionKeys;
template<> struct OptionKeys<UiLanguage> {
    static constexpr std::string_view keys[]
        = { "settings.language_system", "settings.language_zh", "settings.language_zh_cn", "settings.language_en",
              "settings.language_ja", "settings.language_de", "settings.language_es", "settings.language_pt_br",
              "settings.language_ru", "settings.language_fr", "settings.language_ko" };
};
template<> struct OptionKeys<DarkShade> {
    static constexpr std::string_view keys[] = { "settings.theme_dark", "settings.theme_gray" };
};
template<> struct OptionKeys<WindowMaterial> {
    static constexpr std::string_view keys[]
        = { "material.mica", "material.mica_alt", "material.acrylic", "material.solid" };
};
template<> struct OptionKeys<ListDensity> {
    static constexpr std::string_view keys[] = { "density.compact", "density.standard", "density.comfortable" };
};
template<> struct OptionKeys<NavScope> {
    static constexpr std::string_view keys[] = { "settings.nav_scope_across", "settings.nav_scope_within" };
};
template<> struct OptionKeys<FolderPlacement> {
    static constexpr std::string_view keys[]
        = { "settings.folders_first", "settings.folders_always_first", "settings.folders_mixed" };
};
template<> struct OptionKeys<TabLayout> {
    static constexpr std::string_view keys[] = { "settings.tabs_side", "settings.tabs_top" };
};
template<> struct OptionKeys<NewTabStart> {
    static constexpr std::string_view keys[]
        = { "settings.new_tab_box", "settings.new_tab_home", "settings.new_tab_here" };
};
template<> struct OptionKeys<LastTabAction> {
    static constexpr std::string_view keys[] = { "settings.last_tab_close", "settings.last_tab_home" };
};
template<> struct OptionKeys<StartLocation> {
    // By code; the drop-down lists the home page first.
    static constexpr std::string_view keys[]
        = { "settings.start_home", "settings.start_last", "settings.start_session", "home.title" };
};
template<> struct OptionKeys<DragDefault> {
    static constexpr std::string_view keys[] = { "settings.drag_default_explorer", "settings.drag_default_copy" };
};
template<> struct OptionKeys<SearchScope> {
    static constexpr std::string_view keys[] = { "scope.here", "scope.subfolders", "scope.computer" };
};
template<> struct OptionKeys<SortKey> {
    // The sort chips offer the first five; the others have no label.
    static constexpr std::string_view keys[] = { "col.name", "col.modified", "col.type", "col.size", "col.created" };
};

// The label of the option that holds the value; empty for a value no option carries.
template<auto Field> std::string choice_value(Settings const& settings)
{
    auto const value = settings.*Field;
    auto const& keys = OptionKeys<std::remove_cvref_t<decltype(value)>>::keys;
    auto const code = static_cast<size_t>(value);
    return code < std::size(keys) ? settings_row_text(keys[code]) : std::string();
}

template<auto Field> std::string two_way_value(Settings const& settings, std::string_view off, std::string_view on)
{
    return settings_row_text(settings.*Field ? on : off);
}

std::string sort_direction_value(Settings const& settings)
{
    return two_way_value<&Settings::sort_descending>(settings, "settings.ascending", "settings.descending");
}

std::string dates_value(Settings const& settings)
{
    return two_way_value<&Settings::full_dates>(settings, "settings.dates_short", "settings.dates_full");
}

std::string size_units_value(Settings const& settings)
{
    return two_way_value<&Settings::decimal_sizes>(
        settings, "settings.size_units_binary", "settings.size_units_decimal");
}

// Accent and tint: the colour counts only for a colour of the user's own.
template<class Choice> bool choice_colour_changed(Choice const& a, Choice const& b)
{
    if (a.kind != b.kind)
        return true;
    return a.kind == Choice::Kind::Custom && a.colour != b.colour;
}

bool accent_changed(Settings const& settings, Settings const& defaults)
{
    return choice_colour_changed(settings.accent, defaults.accent);
}

bool tint_changed(Settings const& settings, Settings const& defaults)
{
    return choice_colour_changed(settings.tint, defaults.tint);
}

std::string accent_colour_label(Rgb colour)
{
    constexpr std::pair<uint32_t, std::string_view> presets[] = {
        { 0x0078D4, "accent.blue" },
        { 0x5B5FC7, "accent.indigo" },
        { 0x8E4EC6, "accent.purple" },
        { 0xD6338A, "accent.pink" },
        { 0xD13438, "accent.red" },
        { 0xC27C0E, "accent.amber" },
        { 0x2E8B3A, "accent.green" },
        { 0x0E8A8A, "accent.teal" },
        { 0x69797E, "accent.graphite" },
    };
    auto const found
        = std::ranges::find(presets, colour.value & 0xFFFFFF, &std::pair<uint32_t, std::string_view>::first);
    if (found != std::end(presets))
        return settings_row_text(found->second);
    return fmt::format("#{:06X}", colour.value & 0xFFFFFF);
}

std::string accent_value(Settings const& settings)
{
    switch (settings.accent.kind) {
    case AccentChoice::Kind::Vumo:
        return settings_row_text("accent.vumo");
    case AccentChoice::Kind::Windows:
        return settings_row_text("settings.accent_windows");
    case AccentChoice::Kind::Custom:
        break;
    }
    return accent_colour_label(settings.accent.colour);
}

std::string tint_value(Settings const& settings)
{
    switch (settings.tint.kind) {
    case TintChoice::Kind::None:
        return settings_row_text("tint.none");
    case TintChoice::Kind::Accent:
        return settings_row_text("tint.accent");
    case TintChoice::Kind::Paper:
        return settings_row_text("tint.paper");
    case TintChoice::Kind::Custom:
        break;
    }
    return accent_colour_label(settings.tint.colour);
}

// A path's components; separators of either kind, repeated ones and "." components do not count.
std::vector<std::string_view> path_components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == path.npos)
            end = path.size();
        auto const part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool background_changed(Settings const& settings, Settings const& defaults)
{
    if (settings.background_opacity != defaults.background_opacity)
        return true;
    if (settings.background_image.has_value() != defaults.background_image.has_value())
        return true;
    return settings.background_image
        && path_components(*settings.background_image) != path_components(*defaults.background_image);
}

void background_reset(Settings& settings, Settings const& defaults)
{
    settings.background_image = defaults.background_image;
    settings.background_opacity = defaults.background_opacity;
}

std::string background_value(Settings const& settings)
{
    if (settings.background_image) {
        auto const parts = path_components(*settings.background_image);
        // A drive or a parent step names no file.
        if (!parts.empty() && parts.back() != ".." && !parts.back().ends_with(':'))
            return std::string(parts.back());
    }
    return settings_row_text("settings.background_none");
}

std::string font_value(Settings const& settings)
{
    return settings.font.empty() ? settings_row_text("settings.font_default") : settings.font;
}

std::string ui_scale_value(Settings const& settings) { return fmt::format("{}%", settings.ui_scale); }

// The size of icons counts only for the icons view.
bool default_view_changed(Settings const& settings, Settings const& defaults)
{
    if (settings.default_view != defaults.default_view)
        return true;
    return settings.default_view == ViewMode::Icons && settings.default_icon_size != defaults.default_icon_size;
}

void default_view_reset(Settings& settings, Settings const& defaults)
{
    settings.default_view = defaults.default_view;
    settings.default_icon_size = defaults.default_icon_size;
}

std::string default_view_value(Settings const& settings)
{
    switch (settings.default_view) {
    case ViewMode::Details:
        return settings_row_text("settings.view_details");
    case ViewMode::Columns:
        return settings_row_text("settings.view_columns");
    case ViewMode::Photos:
        return settings_row_text("settings.view_photos");
    case ViewMode::Icons:
        break;
    }
    switch (settings.default_icon_size) {
    case icon_size_extra_large:
        return settings_row_text("menu.view_icons_xl");
    case icon_size_large:
        return settings_row_text("settings.view_icons");
    case icon_size_medium:
        return settings_row_text("menu.view_icons_medium");
    case icon_size_small:
        return settings_row_text("menu.view_icons_small");
    default:
        return {};
    }
}

// The optional details columns, in the order the value names them: size comes last.
constexpr std::pair<bool Settings::*, std::string_view> column_flags[] = {
    { &Settings::show_modified, "col.modified" },
    { &Settings::show_created, "col.created" },
    { &Settings::show_type, "col.type" },
    { &Settings::show_extension, "col.extension" },
    { &Settings::show_attributes, "col.attributes" },
    { &Settings::show_link_target, "col.link_target" },
    { &Settings::show_dimensions, "col.dimensions" },
    { &Settings::show_size, "col.size" },
};

bool columns_changed(Settings const& settings, Settings const& defaults)
{
    return std::ranges::any_of(
        column_flags, [&](auto const& column) { return settings.*column.first != defaults.*column.first; });
}

void columns_reset(Settings& settings, Settings const& defaults)
{
    for (auto const& [flag, key] : column_flags)
        settings.*flag = defaults.*flag;
}

std::string columns_value(Settings const& settings)
{
    std::string text;
    for (auto const& [flag, key] : column_flags) {
        if (!(settings.*flag))
            continue;
        if (!text.empty())
            text += ", ";
        text += settings_row_text(key);
    }
    return text;
}

// Win+E counts as on only while the takeover is on too.
std::string win_e_value(Settings const& settings)
{
    return on_off_text(settings.open_folders_in_vumo && settings.win_e_opens_vumo);
}

constexpr auto none = SettingsRowKind::None;
constexpr auto own_reset = SettingsRowKind::OwnReset;

SettingsRow setting_row(bool (*changed)(Settings const&, Settings const&), void (*reset)(Settings&, Settings const&),
    std::string (*value_text)(Settings const&))
{
    return { SettingsRowKind::Setting, changed, reset, value_text };
}

template<auto Field> SettingsRow flag_row()
{
    return setting_row(field_changed<Field>, field_reset<Field>, flag_value<Field>);
}

template<auto Field> SettingsRow choice_row()
{
    return setting_row(field_changed<Field>, field_reset<Field>, choice_value<Field>);
}

template<auto Field> SettingsRow text_row()
{
    return setting_row(field_changed<Field>, field_reset<Field>, text_value<Field>);
}

template<auto Field> SettingsRow field_row(std::string (*value_text)(Settings const&))
{
    return setting_row(field_changed<Field>, field_reset<Field>, value_text);
}

SettingsRow plain_row(SettingsRowKind kind) { return { kind }; }

// Fills in where a row stands; `flags` holds 'j' for joined and 'k' for kept on a reset of everything.
SettingsRow placed(SettingsRow row, std::string_view id, std::string_view title, uint8_t page, uint8_t section,
    uint16_t order, std::string_view flags = {}, std::vector<std::string_view> keywords = {})
{
    row.id = id;
    row.title = title;
    row.keywords = std::move(keywords);
    row.order = order;
    row.joined = flags.contains('j');
    row.keep_on_reset_all = flags.contains('k');
    row.page = page;
    row.section = section;
    return row;
}

std::vector<SettingsRow> make_rows()
{
    using S = Settings;
    return {
        // General
        placed(plain_row(none), "portable-general", "settings.portable", 0, 0, 10),
        placed(choice_row<&S::language>(), "language", "settings.language", 0, 1, 10, {}, { "locale", "translation" }),
        placed(flag_row<&S::autostart>(), "autostart", "settings.autostart", 0, 2, 10, "k"),
        placed(flag_row<&S::tray_icon>(), "tray-icon", "settings.tray", 0, 2, 20, {},
            { "notification area", "system tray" }),
        placed(flag_row<&S::keep_running>(), "keep-running", "settings.keep_running", 0, 2, 30, "k", { "background" }),
        placed(plain_row(none), "backup", "backup.title", 0, 3, 10, {}, { "export", "import" }),
        placed(plain_row(none), "reset-all", "settings.reset_all", 0, 3, 20, {}, { "defaults", "factory" }),
        // Appearance
        placed(setting_row(theme_differs, theme_reset, theme_value_name), "theme", "settings.theme", 1, 4, 10, {},
            { "dark mode", "light mode" }),
        placed(
            choice_row<&S::dark_shade>(), "dark-style", "settings.dark_style", 1, 4, 20, "j", { "dark gray", "black" }),
        placed(setting_row(accent_changed, field_reset<&S::accent>, accent_value), "accent", "settings.accent", 1, 4,
            30, {}, { "color", "colour", "custom" }),
        placed(choice_row<&S::material>(), "material", "settings.material", 1, 4, 40, {},
            { "mica", "acrylic", "material", "transparency" }),
        placed(setting_row(tint_changed, field_reset<&S::tint>, tint_value), "tint", "settings.tint", 1, 4, 50, "j",
            { "sidebar color" }),
        placed(setting_row(background_changed, background_reset, background_value), "background", "settings.background",
            1, 4, 60, {}, { "wallpaper", "opacity" }),
        placed(field_row<&S::font>(font_value), "font", "settings.font", 1, 5, 10),
        placed(
            field_row<&S::ui_scale>(ui_scale_value), "ui-scale", "settings.ui_scale", 1, 5, 20, {}, { "zoom", "size" }),
        placed(choice_row<&S::density>(), "density", "settings.list_density", 1, 5, 30, "j"),
        placed(plain_row(none), "layout", "settings.layout", 1, 5, 40, "j",
            { "edit layout", "reset layout", "hidden items", "arrange", "customize" }),
        // Browsing
        placed(flag_row<&S::show_hidden>(), "show-hidden", "settings.show_hidden", 2, 6, 10),
        placed(flag_row<&S::hide_dotfiles>(), "hide-dotfiles", "settings.hide_dotfiles", 2, 6, 20, "j"),
        placed(flag_row<&S::show_protected>(), "show-protected", "settings.show_protected", 2, 6, 30, "j",
            { "system files" }),
        placed(flag_row<&S::show_extensions>(), "show-extensions", "settings.show_extensions", 2, 6, 40),
        placed(
            flag_row<&S::show_thumbnails>(), "show-thumbnails", "settings.show_thumbnails", 2, 6, 50, {}, { "cache" }),
        placed(flag_row<&S::network_thumbnails>(), "network-thumbnails", "settings.network_thumbnails", 2, 6, 60, "j"),
        placed(flag_row<&S::folder_sizes>(), "folder-sizes", "settings.folder_sizes", 2, 6, 70),
        placed(flag_row<&S::single_click>(), "single-click", "settings.single_click", 2, 7, 10),
        placed(flag_row<&S::point_to_select>(), "point-to-select", "settings.point_to_select", 2, 7, 20, "j"),
        placed(flag_row<&S::show_checkboxes>(), "show-checkboxes", "settings.checkboxes", 2, 7, 30),
        placed(flag_row<&S::status_chip>(), "status-chip", "settings.status_chip", 2, 7, 40),
        placed(flag_row<&S::double_click_up>(), "double-click-up", "settings.double_click_up", 2, 7, 50),
        placed(choice_row<&S::nav_scope>(), "nav-scope", "settings.nav_scope", 2, 7, 60, {},
            { "back", "forward", "history" }),
        placed(flag_row<&S::swipe_nav>(), "swipe-nav", "settings.swipe_nav", 2, 7, 70, "j", { "touchpad", "gesture" }),
        placed(flag_row<&S::preview_pane>(), "preview", "settings.preview", 2, 7, 80),
        placed(setting_row(default_view_changed, default_view_reset, default_view_value), "default-view",
            "settings.default_view", 2, 8, 10, {}, { "details", "icons", "columns", "extra large", "medium", "small" }),
        placed(choice_row<&S::sort_by>(), "sort-by", "settings.sort_by", 2, 8, 20),
        placed(field_row<&S::sort_descending>(sort_direction_value), "sort-direction", "settings.sort_direction", 2, 8,
            30, "j"),
        placed(choice_row<&S::folders>(), "folders", "settings.folders", 2, 8, 40, "j"),
        placed(flag_row<&S::remember_folder_views>(), "folder-views", "settings.folder_views", 2, 8, 50),
        placed(setting_row(columns_changed, columns_reset, columns_value), "columns", "settings.columns", 2, 9, 10),
        placed(field_row<&S::full_dates>(dates_value), "dates", "settings.dates", 2, 9, 20),
        placed(field_row<&S::decimal_sizes>(size_units_value), "size-units", "settings.size_units", 2, 9, 30, {},
            { "kb", "bytes" }),
        placed(flag_row<&S::group_rows>(), "group-rows", "settings.group_rows", 2, 9, 40),
        placed(
            flag_row<&S::details_tree>(), "details-tree", "settings.details_tree", 2, 9, 50, {}, { "expand", "tree" }),
        // Tabs and windows
        placed(choice_row<&S::tab_layout>(), "tabs", "settings.tabs", 3, 10, 10, {},
            { "vertical", "horizontal", "top", "side" }),
        placed(flag_row<&S::one_tab_per_folder>(), "one-tab-per-folder", "settings.one_tab_per_folder", 3, 10, 20),
        placed(choice_row<&S::new_tab>(), "new-tab", "settings.new_tab", 3, 10, 30, {}, { "ctrl+t" }),
        placed(choice_row<&S::last_tab>(), "last-tab", "settings.last_tab", 3, 10, 40),
        placed(choice_row<&S::start_location>(), "start", "settings.start", 3, 11, 10, {}, { "startup", "session" }),
        placed(flag_row<&S::single_window>(), "single-window", "settings.single_window", 3, 11, 20),
        // Sidebar and Home
        placed(flag_row<&S::sidebar_peek>(), "sidebar-peek", "settings.sidebar_peek", 4, 12, 10),
        placed(flag_row<&S::sidebar_follow>(), "sidebar-follow", "settings.sidebar_follow", 4, 12, 20, {},
            { "this pc", "tree" }),
        placed(flag_row<&S::recycle_pinned>(), "recycle-pinned", "settings.recycle_pinned", 4, 12, 40, {},
            { "recycle bin", "favorites" }),
        // File operations
        placed(choice_row<&S::drag_default>(), "drag-default", "settings.drag_default", 5, 13, 10, {},
            { "drag", "drop", "move" }),
        placed(flag_row<&S::fast_copy>(), "fast-copy", "settings.fast_copy", 5, 13, 20),
        placed(flag_row<&S::queue_same_drive>(), "queue-same-drive", "settings.queue_same_drive", 5, 13, 30),
        placed(flag_row<&S::verify_copies>(), "verify-copies", "settings.verify_copies", 5, 13, 40),
        placed(flag_row<&S::fast_recycle>(), "fast-recycle", "settings.fast_recycle", 5, 14, 10, {},
            { "recycle bin", "delete" }),
        placed(flag_row<&S::confirm_recycle>(), "confirm-recycle", "settings.confirm_recycle", 5, 14, 20, {},
            { "delete" }),
        placed(flag_row<&S::warn_extension_change>(), "warn-extension", "settings.warn_extension", 5, 14, 30, {},
            { "rename" }),
        // Search
        placed(flag_row<&S::global_search>(), "global-search", "settings.global_search", 6, 15, 10, {},
            { "index", "this pc" }),
        placed(choice_row<&S::search_default>(), "search-default", "settings.search_default", 6, 15, 20, "j",
            { "ctrl+f" }),
        placed(plain_row(none), "index-status", "settings.index_status", 6, 16, 5, {},
            { "items", "busy", "changes", "folders", "exclude", "hot" }),
        placed(flag_row<&S::search_skip_build_dirs>(), "search-skip-build", "settings.skip_build_dirs", 6, 16, 10, {},
            { "node_modules", "target" }),
        placed(plain_row(none), "search-service", "settings.service", 6, 16, 20, {}, { "live updates", "usn" }),
        placed(plain_row(own_reset), "search-drives", "settings.search_scope", 6, 17, 10, {}, { "exclude", "drives" }),
        placed(flag_row<&S::search_network_auto>(), "search-net-auto", "settings.search_network_auto", 6, 18, 10),
        placed(plain_row(own_reset), "search-net-places", "settings.search_network", 6, 18, 20),
        placed(flag_row<&S::search_history>(), "search-history", "settings.search_history", 6, 19, 10),
        // Context menu
        placed(flag_row<&S::expand_more_options>(), "expand-more-options", "settings.expand_more_options", 7, 20, 5, {},
            { "more options", "show more options", "windows menu", "third party" }),
        placed(plain_row(own_reset), "context-menu", "settings.context_menu", 7, 20, 10),
        // Keyboard shortcuts
        placed(plain_row(own_reset), "shortcuts", "settings.shortcuts", 8, 21, 10),
        // Integration
        placed(plain_row(none), "portable-integration", "settings.portable", 9, 22, 10),
        placed(flag_row<&S::open_folders_in_vumo>(), "takeover", "settings.takeover", 9, 23, 10, "k",
            { "file explorer", "default" }),
        placed(field_row<&S::win_e_opens_vumo>(win_e_value), "win-e", "settings.win_e", 9, 23, 20, "jk"),
        placed(flag_row<&S::start_menu>(), "start-menu", "settings.start_menu", 9, 23, 30, "k"),
        placed(text_row<&S::external_preview>(), "external-preview", "settings.external_preview", 9, 24, 10, {},
            { "space", "quick look", "quicklook", "peek" }),
        placed(text_row<&S::external_preview_switch>(), "external-preview-switch", "settings.external_preview_switch",
            9, 24, 15, "j"),
        placed(text_row<&S::external_copy>(), "external-copy", "settings.external_copy", 9, 24, 20),
        // About and updates
        placed(plain_row(none), "about-header", "settings.about", 10, 25, 10),
        placed(plain_row(none), "update", "update.title", 10, 26, 10),
        placed(plain_row(none), "whats-new", "whats_new.link", 10, 26, 20, "j"),
        placed(flag_row<&S::whats_new_auto>(), "whats-new-auto", "whats_new.auto", 10, 26, 30, "j"),
        placed(plain_row(none), "setup-guide", "onboarding.settings_title", 10, 26, 40),
        placed(plain_row(none), "report", "report.title", 10, 26, 50),
        placed(plain_row(none), "update-route", "update.route", 10, 27, 10),
        placed(plain_row(none), "settings-file", "settings.settings_file", 10, 27, 20),
        placed(plain_row(none), "uninstall", "uninstall.title", 10, 27, 30),
    };
}

constexpr SettingsSection sections[] = {
    { {}, {}, 0, 0, true },
    { {}, {}, 1, 0 },
    { "settings.group_startup", {}, 2, 0 },
    { "settings.group_data", {}, 3, 0 },
    { "settings.group_colors", {}, 4, 1 },
    { "settings.group_type", {}, 5, 1 },
    { "settings.group_shown", {}, 6, 2 },
    { "settings.group_clicking", {}, 7, 2 },
    { "settings.group_view_sort", "settings.group_view_sort_note", 8, 2 },
    { "settings.group_details", {}, 9, 2 },
    { "settings.group_tabs", {}, 10, 3 },
    { "settings.group_windows", {}, 11, 3 },
    { "settings.group_sidebar", {}, 12, 4 },
    { "settings.group_file_ops", {}, 13, 5 },
    { "settings.group_delete", {}, 14, 5 },
    { {}, {}, 15, 6 },
    { "settings.search_index", {}, 16, 6, false, true },
    { "settings.search_scope", "settings.search_scope_desc", 17, 6, false, true },
    { "settings.search_network", "settings.search_network_desc", 18, 6, false, true },
    { "settings.search_ranking", {}, 19, 6, false, true },
    { {}, {}, 20, 7, true },
    { {}, {}, 21, 8, true },
    { {}, {}, 22, 9, true },
    { "settings.group_windows_shell", {}, 23, 9 },
    { "settings.group_programs", {}, 24, 9 },
    { {}, {}, 25, 10, true },
    { {}, {}, 26, 10 },
    { "settings.group_advanced", {}, 27, 10 },
};

constexpr std::string_view page_titles[settings_page_count] = {
    "settings.page_general",
    "settings.appearance",
    "settings.page_browsing",
    "settings.page_tabs_windows",
    "settings.page_sidebar_home",
    "settings.page_file_ops",
    "settings.search",
    "settings.context_menu",
    "settings.shortcuts",
    "settings.page_integration",
    "settings.about",
};

} // namespace

std::span<SettingsRow const> settings_rows()
{
    static std::vector<SettingsRow> const rows = make_rows();
    return rows;
}

std::span<SettingsSection const> settings_sections() { return sections; }

std::span<std::string_view const> settings_page_titles() { return page_titles; }

SettingsRow const* find_settings_row(std::string_view id)
{
    auto const rows = settings_rows();
    auto const found = std::ranges::find(rows, id, &SettingsRow::id);
    return found == rows.end() ? nullptr : &*found;
}

Settings const& reset_default_settings()
{
    static Settings const defaults = default_settings();
    return defaults;
}

std::vector<SettingsRow const*> changed_settings_rows(Settings const& settings, Settings const& defaults, uint8_t page)
{
    std::vector<SettingsRow const*> changed;
    for (auto const& row : settings_rows()) {
        bool const requested = page == all_settings_pages ? !row.keep_on_reset_all : row.page == page;
        if (requested && row.kind == SettingsRowKind::Setting && row.changed(settings, defaults))
            changed.push_back(&row);
    }
    return changed;
}

std::vector<SettingsRow const*> changed_settings(Settings const& settings, uint8_t page)
{
    return changed_settings_rows(settings, reset_default_settings(), page);
}

std::string settings_row_text(std::string_view key)
{
    if (auto const text = translate_key(current_locale(), key))
        return std::string(*text);
    auto const found = std::ranges::find(english_texts, key, &std::pair<std::string_view, std::string_view>::first);
    return std::string(found != std::end(english_texts) ? found->second : key);
}

} // namespace vumo::app
