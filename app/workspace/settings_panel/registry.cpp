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

std::string on_off_text(bool on)
{
    return translate_or_key(on ? text_key("onboarding.on") : text_key("onboarding.off"));
}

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
    static constexpr std::string_view keys[] = { text_key("settings.language_system"), text_key("settings.language_zh"),
        text_key("settings.language_zh_cn"), text_key("settings.language_en"), text_key("settings.language_ja"),
        text_key("settings.language_de"), text_key("settings.language_es"), text_key("settings.language_pt_br"),
        text_key("settings.language_ru"), text_key("settings.language_fr"), text_key("settings.language_ko") };
};
template<> struct OptionKeys<DarkShade> {
    static constexpr std::string_view keys[] = { text_key("settings.theme_dark"), text_key("settings.theme_gray") };
};
template<> struct OptionKeys<WindowMaterial> {
    static constexpr std::string_view keys[] = { text_key("material.mica"), text_key("material.mica_alt"),
        text_key("material.acrylic"), text_key("material.solid") };
};
template<> struct OptionKeys<ListDensity> {
    static constexpr std::string_view keys[]
        = { text_key("density.compact"), text_key("density.standard"), text_key("density.comfortable") };
};
template<> struct OptionKeys<NavScope> {
    static constexpr std::string_view keys[]
        = { text_key("settings.nav_scope_across"), text_key("settings.nav_scope_within") };
};
template<> struct OptionKeys<FolderPlacement> {
    static constexpr std::string_view keys[] = { text_key("settings.folders_first"),
        text_key("settings.folders_always_first"), text_key("settings.folders_mixed") };
};
template<> struct OptionKeys<TabLayout> {
    static constexpr std::string_view keys[] = { text_key("settings.tabs_side"), text_key("settings.tabs_top") };
};
template<> struct OptionKeys<NewTabStart> {
    static constexpr std::string_view keys[]
        = { text_key("settings.new_tab_box"), text_key("settings.new_tab_home"), text_key("settings.new_tab_here") };
};
template<> struct OptionKeys<LastTabAction> {
    static constexpr std::string_view keys[]
        = { text_key("settings.last_tab_close"), text_key("settings.last_tab_home") };
};
template<> struct OptionKeys<StartLocation> {
    // By code; the drop-down lists the home page first.
    static constexpr std::string_view keys[] = { text_key("settings.start_home"), text_key("settings.start_last"),
        text_key("settings.start_session"), text_key("home.title") };
};
template<> struct OptionKeys<DragDefault> {
    static constexpr std::string_view keys[]
        = { text_key("settings.drag_default_explorer"), text_key("settings.drag_default_copy") };
};
template<> struct OptionKeys<SearchScope> {
    static constexpr std::string_view keys[]
        = { text_key("scope.here"), text_key("scope.subfolders"), text_key("scope.computer") };
};
template<> struct OptionKeys<SortKey> {
    // The sort chips offer the first five; the others have no label.
    static constexpr std::string_view keys[] = { text_key("col.name"), text_key("col.modified"), text_key("col.type"),
        text_key("col.size"), text_key("col.created") };
};

// The label of the option that holds the value; empty for a value no option carries.
template<auto Field> std::string choice_value(Settings const& settings)
{
    auto const value = settings.*Field;
    auto const& keys = OptionKeys<std::remove_cvref_t<decltype(value)>>::keys;
    auto const code = static_cast<size_t>(value);
    return code < std::size(keys) ? translate_or_key(keys[code]) : std::string();
}

template<auto Field> std::string two_way_value(Settings const& settings, std::string_view off, std::string_view on)
{
    return translate_or_key(settings.*Field ? on : off);
}

std::string sort_direction_value(Settings const& settings)
{
    return two_way_value<&Settings::sort_descending>(
        settings, text_key("settings.ascending"), text_key("settings.descending"));
}

std::string dates_value(Settings const& settings)
{
    return two_way_value<&Settings::full_dates>(
        settings, text_key("settings.dates_short"), text_key("settings.dates_full"));
}

std::string size_units_value(Settings const& settings)
{
    return two_way_value<&Settings::decimal_sizes>(
        settings, text_key("settings.size_units_binary"), text_key("settings.size_units_decimal"));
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
        { 0x0078D4, text_key("accent.blue") },
        { 0x5B5FC7, text_key("accent.indigo") },
        { 0x8E4EC6, text_key("accent.purple") },
        { 0xD6338A, text_key("accent.pink") },
        { 0xD13438, text_key("accent.red") },
        { 0xC27C0E, text_key("accent.amber") },
        { 0x2E8B3A, text_key("accent.green") },
        { 0x0E8A8A, text_key("accent.teal") },
        { 0x69797E, text_key("accent.graphite") },
    };
    auto const found
        = std::ranges::find(presets, colour.value & 0xFFFFFF, &std::pair<uint32_t, std::string_view>::first);
    if (found != std::end(presets))
        return translate_or_key(found->second);
    return fmt::format("#{:06X}", colour.value & 0xFFFFFF);
}

std::string accent_value(Settings const& settings)
{
    switch (settings.accent.kind) {
    case AccentChoice::Kind::Vumo:
        return translate_or_key("accent.vumo");
    case AccentChoice::Kind::Windows:
        return translate_or_key("settings.accent_windows");
    case AccentChoice::Kind::Custom:
        break;
    }
    return accent_colour_label(settings.accent.colour);
}

std::string tint_value(Settings const& settings)
{
    switch (settings.tint.kind) {
    case TintChoice::Kind::None:
        return translate_or_key("tint.none");
    case TintChoice::Kind::Accent:
        return translate_or_key("tint.accent");
    case TintChoice::Kind::Paper:
        return translate_or_key("tint.paper");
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
    return translate_or_key("settings.background_none");
}

std::string font_value(Settings const& settings)
{
    return settings.font.empty() ? translate_or_key("settings.font_default") : settings.font;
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
        return translate_or_key("settings.view_details");
    case ViewMode::Columns:
        return translate_or_key("settings.view_columns");
    case ViewMode::Photos:
        return translate_or_key("settings.view_photos");
    case ViewMode::Icons:
        break;
    }
    switch (settings.default_icon_size) {
    case icon_size_extra_large:
        return translate_or_key("menu.view_icons_xl");
    case icon_size_large:
        return translate_or_key("settings.view_icons");
    case icon_size_medium:
        return translate_or_key("menu.view_icons_medium");
    case icon_size_small:
        return translate_or_key("menu.view_icons_small");
    default:
        return {};
    }
}

// The optional details columns, in the order the value names them: size comes last.
constexpr std::pair<bool Settings::*, std::string_view> column_flags[] = {
    { &Settings::show_modified, text_key("col.modified") },
    { &Settings::show_created, text_key("col.created") },
    { &Settings::show_type, text_key("col.type") },
    { &Settings::show_extension, text_key("col.extension") },
    { &Settings::show_attributes, text_key("col.attributes") },
    { &Settings::show_link_target, text_key("col.link_target") },
    { &Settings::show_dimensions, text_key("col.dimensions") },
    { &Settings::show_size, text_key("col.size") },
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
        text += translate_or_key(key);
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
        placed(plain_row(none), "portable-general", text_key("settings.portable"), 0, 0, 10),
        placed(choice_row<&S::language>(), "language", text_key("settings.language"), 0, 1, 10, {},
            { "locale", "translation" }),
        placed(flag_row<&S::autostart>(), "autostart", text_key("settings.autostart"), 0, 2, 10, "k"),
        placed(flag_row<&S::tray_icon>(), "tray-icon", text_key("settings.tray"), 0, 2, 20, {},
            { "notification area", "system tray" }),
        placed(flag_row<&S::keep_running>(), "keep-running", text_key("settings.keep_running"), 0, 2, 30, "k",
            { "background" }),
        placed(plain_row(none), "backup", text_key("backup.title"), 0, 3, 10, {}, { "export", "import" }),
        placed(plain_row(none), "reset-all", text_key("settings.reset_all"), 0, 3, 20, {}, { "defaults", "factory" }),
        // Appearance
        placed(setting_row(theme_differs, theme_reset, theme_value_name), "theme", text_key("settings.theme"), 1, 4, 10,
            {}, { "dark mode", "light mode" }),
        placed(choice_row<&S::dark_shade>(), "dark-style", text_key("settings.dark_style"), 1, 4, 20, "j",
            { "dark gray", "black" }),
        placed(setting_row(accent_changed, field_reset<&S::accent>, accent_value), "accent",
            text_key("settings.accent"), 1, 4, 30, {}, { "color", "colour", "custom" }),
        placed(choice_row<&S::material>(), "material", text_key("settings.material"), 1, 4, 40, {},
            { "mica", "acrylic", "material", "transparency" }),
        placed(setting_row(tint_changed, field_reset<&S::tint>, tint_value), "tint", text_key("settings.tint"), 1, 4,
            50, "j", { "sidebar color" }),
        placed(setting_row(background_changed, background_reset, background_value), "background",
            text_key("settings.background"), 1, 4, 60, {}, { "wallpaper", "opacity" }),
        placed(field_row<&S::font>(font_value), "font", text_key("settings.font"), 1, 5, 10),
        placed(field_row<&S::ui_scale>(ui_scale_value), "ui-scale", text_key("settings.ui_scale"), 1, 5, 20, {},
            { "zoom", "size" }),
        placed(choice_row<&S::density>(), "density", text_key("settings.list_density"), 1, 5, 30, "j"),
        placed(plain_row(none), "layout", text_key("settings.layout"), 1, 5, 40, "j",
            { "edit layout", "reset layout", "hidden items", "arrange", "customize" }),
        // Browsing
        placed(flag_row<&S::show_hidden>(), "show-hidden", text_key("settings.show_hidden"), 2, 6, 10),
        placed(flag_row<&S::hide_dotfiles>(), "hide-dotfiles", text_key("settings.hide_dotfiles"), 2, 6, 20, "j"),
        placed(flag_row<&S::show_protected>(), "show-protected", text_key("settings.show_protected"), 2, 6, 30, "j",
            { "system files" }),
        placed(flag_row<&S::show_extensions>(), "show-extensions", text_key("settings.show_extensions"), 2, 6, 40),
        placed(flag_row<&S::show_thumbnails>(), "show-thumbnails", text_key("settings.show_thumbnails"), 2, 6, 50, {},
            { "cache" }),
        placed(flag_row<&S::network_thumbnails>(), "network-thumbnails", text_key("settings.network_thumbnails"), 2, 6,
            60, "j"),
        placed(flag_row<&S::folder_sizes>(), "folder-sizes", text_key("settings.folder_sizes"), 2, 6, 70),
        placed(flag_row<&S::single_click>(), "single-click", text_key("settings.single_click"), 2, 7, 10),
        placed(flag_row<&S::point_to_select>(), "point-to-select", text_key("settings.point_to_select"), 2, 7, 20, "j"),
        placed(flag_row<&S::show_checkboxes>(), "show-checkboxes", text_key("settings.checkboxes"), 2, 7, 30),
        placed(flag_row<&S::status_chip>(), "status-chip", text_key("settings.status_chip"), 2, 7, 40),
        placed(flag_row<&S::double_click_up>(), "double-click-up", text_key("settings.double_click_up"), 2, 7, 50),
        placed(choice_row<&S::nav_scope>(), "nav-scope", text_key("settings.nav_scope"), 2, 7, 60, {},
            { "back", "forward", "history" }),
        placed(flag_row<&S::swipe_nav>(), "swipe-nav", text_key("settings.swipe_nav"), 2, 7, 70, "j",
            { "touchpad", "gesture" }),
        placed(flag_row<&S::preview_pane>(), "preview", text_key("settings.preview"), 2, 7, 80),
        placed(setting_row(default_view_changed, default_view_reset, default_view_value), "default-view",
            text_key("settings.default_view"), 2, 8, 10, {},
            { "details", "icons", "columns", "extra large", "medium", "small" }),
        placed(choice_row<&S::sort_by>(), "sort-by", text_key("settings.sort_by"), 2, 8, 20),
        placed(field_row<&S::sort_descending>(sort_direction_value), "sort-direction",
            text_key("settings.sort_direction"), 2, 8, 30, "j"),
        placed(choice_row<&S::folders>(), "folders", text_key("settings.folders"), 2, 8, 40, "j"),
        placed(flag_row<&S::remember_folder_views>(), "folder-views", text_key("settings.folder_views"), 2, 8, 50),
        placed(setting_row(columns_changed, columns_reset, columns_value), "columns", text_key("settings.columns"), 2,
            9, 10),
        placed(field_row<&S::full_dates>(dates_value), "dates", text_key("settings.dates"), 2, 9, 20),
        placed(field_row<&S::decimal_sizes>(size_units_value), "size-units", text_key("settings.size_units"), 2, 9, 30,
            {}, { "kb", "bytes" }),
        placed(flag_row<&S::group_rows>(), "group-rows", text_key("settings.group_rows"), 2, 9, 40),
        placed(flag_row<&S::details_tree>(), "details-tree", text_key("settings.details_tree"), 2, 9, 50, {},
            { "expand", "tree" }),
        // Tabs and windows
        placed(choice_row<&S::tab_layout>(), "tabs", text_key("settings.tabs"), 3, 10, 10, {},
            { "vertical", "horizontal", "top", "side" }),
        placed(flag_row<&S::one_tab_per_folder>(), "one-tab-per-folder", text_key("settings.one_tab_per_folder"), 3, 10,
            20),
        placed(choice_row<&S::new_tab>(), "new-tab", text_key("settings.new_tab"), 3, 10, 30, {}, { "ctrl+t" }),
        placed(choice_row<&S::last_tab>(), "last-tab", text_key("settings.last_tab"), 3, 10, 40),
        placed(choice_row<&S::start_location>(), "start", text_key("settings.start"), 3, 11, 10, {},
            { "startup", "session" }),
        placed(flag_row<&S::single_window>(), "single-window", text_key("settings.single_window"), 3, 11, 20),
        // Sidebar and Home
        placed(flag_row<&S::sidebar_peek>(), "sidebar-peek", text_key("settings.sidebar_peek"), 4, 12, 10),
        placed(flag_row<&S::sidebar_follow>(), "sidebar-follow", text_key("settings.sidebar_follow"), 4, 12, 20, {},
            { "this pc", "tree" }),
        placed(flag_row<&S::recycle_pinned>(), "recycle-pinned", text_key("settings.recycle_pinned"), 4, 12, 40, {},
            { "recycle bin", "favorites" }),
        // File operations
        placed(choice_row<&S::drag_default>(), "drag-default", text_key("settings.drag_default"), 5, 13, 10, {},
            { "drag", "drop", "move" }),
        placed(flag_row<&S::fast_copy>(), "fast-copy", text_key("settings.fast_copy"), 5, 13, 20),
        placed(flag_row<&S::queue_same_drive>(), "queue-same-drive", text_key("settings.queue_same_drive"), 5, 13, 30),
        placed(flag_row<&S::verify_copies>(), "verify-copies", text_key("settings.verify_copies"), 5, 13, 40),
        placed(flag_row<&S::fast_recycle>(), "fast-recycle", text_key("settings.fast_recycle"), 5, 14, 10, {},
            { "recycle bin", "delete" }),
        placed(flag_row<&S::confirm_recycle>(), "confirm-recycle", text_key("settings.confirm_recycle"), 5, 14, 20, {},
            { "delete" }),
        placed(flag_row<&S::warn_extension_change>(), "warn-extension", text_key("settings.warn_extension"), 5, 14, 30,
            {}, { "rename" }),
        // Search
        placed(flag_row<&S::global_search>(), "global-search", text_key("settings.global_search"), 6, 15, 10, {},
            { "index", "this pc" }),
        placed(choice_row<&S::search_default>(), "search-default", text_key("settings.search_default"), 6, 15, 20, "j",
            { "ctrl+f" }),
        placed(plain_row(none), "index-status", text_key("settings.index_status"), 6, 16, 5, {},
            { "items", "busy", "changes", "folders", "exclude", "hot" }),
        placed(flag_row<&S::search_skip_build_dirs>(), "search-skip-build", text_key("settings.skip_build_dirs"), 6, 16,
            10, {}, { "node_modules", "target" }),
        placed(
            plain_row(none), "search-service", text_key("settings.service"), 6, 16, 20, {}, { "live updates", "usn" }),
        placed(plain_row(own_reset), "search-drives", text_key("settings.search_scope"), 6, 17, 10, {},
            { "exclude", "drives" }),
        placed(flag_row<&S::search_network_auto>(), "search-net-auto", text_key("settings.search_network_auto"), 6, 18,
            10),
        placed(plain_row(own_reset), "search-net-places", text_key("settings.search_network"), 6, 18, 20),
        placed(flag_row<&S::search_history>(), "search-history", text_key("settings.search_history"), 6, 19, 10),
        // Context menu
        placed(flag_row<&S::expand_more_options>(), "expand-more-options", text_key("settings.expand_more_options"), 7,
            20, 5, {}, { "more options", "show more options", "windows menu", "third party" }),
        placed(plain_row(own_reset), "context-menu", text_key("settings.context_menu"), 7, 20, 10),
        // Keyboard shortcuts
        placed(plain_row(own_reset), "shortcuts", text_key("settings.shortcuts"), 8, 21, 10),
        // Integration
        placed(plain_row(none), "portable-integration", text_key("settings.portable"), 9, 22, 10),
        placed(flag_row<&S::open_folders_in_vumo>(), "takeover", text_key("settings.takeover"), 9, 23, 10, "k",
            { "file explorer", "default" }),
        placed(field_row<&S::win_e_opens_vumo>(win_e_value), "win-e", text_key("settings.win_e"), 9, 23, 20, "jk"),
        placed(flag_row<&S::start_menu>(), "start-menu", text_key("settings.start_menu"), 9, 23, 30, "k"),
        placed(text_row<&S::external_preview>(), "external-preview", text_key("settings.external_preview"), 9, 24, 10,
            {}, { "space", "quick look", "quicklook", "peek" }),
        placed(text_row<&S::external_preview_switch>(), "external-preview-switch",
            text_key("settings.external_preview_switch"), 9, 24, 15, "j"),
        placed(text_row<&S::external_copy>(), "external-copy", text_key("settings.external_copy"), 9, 24, 20),
        // About and updates
        placed(plain_row(none), "about-header", text_key("settings.about"), 10, 25, 10),
        placed(plain_row(none), "update", text_key("update.title"), 10, 26, 10),
        placed(plain_row(none), "whats-new", text_key("whats_new.link"), 10, 26, 20, "j"),
        placed(flag_row<&S::whats_new_auto>(), "whats-new-auto", text_key("whats_new.auto"), 10, 26, 30, "j"),
        placed(plain_row(none), "setup-guide", text_key("onboarding.settings_title"), 10, 26, 40),
        placed(plain_row(none), "report", text_key("report.title"), 10, 26, 50),
        placed(plain_row(none), "update-route", text_key("update.route"), 10, 27, 10),
        placed(plain_row(none), "settings-file", text_key("settings.settings_file"), 10, 27, 20),
        placed(plain_row(none), "uninstall", text_key("uninstall.title"), 10, 27, 30),
    };
}

constexpr SettingsSection sections[] = {
    { {}, {}, 0, 0, true },
    { {}, {}, 1, 0 },
    { text_key("settings.group_startup"), {}, 2, 0 },
    { text_key("settings.group_data"), {}, 3, 0 },
    { text_key("settings.group_colors"), {}, 4, 1 },
    { text_key("settings.group_type"), {}, 5, 1 },
    { text_key("settings.group_shown"), {}, 6, 2 },
    { text_key("settings.group_clicking"), {}, 7, 2 },
    { text_key("settings.group_view_sort"), text_key("settings.group_view_sort_note"), 8, 2 },
    { text_key("settings.group_details"), {}, 9, 2 },
    { text_key("settings.group_tabs"), {}, 10, 3 },
    { text_key("settings.group_windows"), {}, 11, 3 },
    { text_key("settings.group_sidebar"), {}, 12, 4 },
    { text_key("settings.group_file_ops"), {}, 13, 5 },
    { text_key("settings.group_delete"), {}, 14, 5 },
    { {}, {}, 15, 6 },
    { text_key("settings.search_index"), {}, 16, 6, false, true },
    { text_key("settings.search_scope"), text_key("settings.search_scope_desc"), 17, 6, false, true },
    { text_key("settings.search_network"), text_key("settings.search_network_desc"), 18, 6, false, true },
    { text_key("settings.search_ranking"), {}, 19, 6, false, true },
    { {}, {}, 20, 7, true },
    { {}, {}, 21, 8, true },
    { {}, {}, 22, 9, true },
    { text_key("settings.group_windows_shell"), {}, 23, 9 },
    { text_key("settings.group_programs"), {}, 24, 9 },
    { {}, {}, 25, 10, true },
    { {}, {}, 26, 10 },
    { text_key("settings.group_advanced"), {}, 27, 10 },
};

constexpr std::string_view page_titles[settings_page_count] = {
    text_key("settings.page_general"),
    text_key("settings.appearance"),
    text_key("settings.page_browsing"),
    text_key("settings.page_tabs_windows"),
    text_key("settings.page_sidebar_home"),
    text_key("settings.page_file_ops"),
    text_key("settings.search"),
    text_key("settings.context_menu"),
    text_key("settings.shortcuts"),
    text_key("settings.page_integration"),
    text_key("settings.about"),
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

} // namespace vumo::app
