#include "app/settings/settings_reader.h"

#include "app/settings/internal/read_helpers.h"
#include "app/settings/session_json.h"
#include "app/settings/settings_migrations.h"
#include "core/json/printer.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vumo::app {

using namespace settings_detail;
using namespace std::string_view_literals;
using core::json::Object;

namespace {

constexpr std::array<std::string_view, settings_field_count> field_keys = {
    "version"sv,
    "pinned"sv,
    "favorites"sv,
    "quick_access_seen"sv,
    "recycle_pinned"sv,
    "recent"sv,
    "tab_layout"sv,
    "tab_strip_place"sv,
    "one_tab_per_folder"sv,
    "new_tab"sv,
    "last_tab"sv,
    "density"sv,
    "preview_pane"sv,
    "external_preview"sv,
    "external_preview_switch"sv,
    "search_default"sv,
    "global_search"sv,
    "search_skip_build_dirs"sv,
    "search_history"sv,
    "search_network"sv,
    "search_network_auto"sv,
    "search_network_excluded"sv,
    "search_skipped_drives"sv,
    "search_excluded"sv,
    "net_places"sv,
    "net_places_removed"sv,
    "remote_places"sv,
    "insecure_http"sv,
    "place_names"sv,
    "favorite_names"sv,
    "theme"sv,
    "dark_shade"sv,
    "sidebar_collapsed"sv,
    "sidebar_peek"sv,
    "sidebar_follow"sv,
    "collapsed_sections"sv,
    "hidden_sections"sv,
    "sidebar_order"sv,
    "pane_bar_order"sv,
    "pane_bar_hidden"sv,
    "nav_hidden"sv,
    "nav_sidebar_top"sv,
    "nav_pane_bar"sv,
    "layout_tip_seen"sv,
    "accent"sv,
    "tint"sv,
    "material"sv,
    "font"sv,
    "background_image"sv,
    "background_opacity"sv,
    "ui_scale"sv,
    "sidebar_width"sv,
    "sidebar_split"sv,
    "show_hidden"sv,
    "start_location"sv,
    "show_extensions"sv,
    "show_thumbnails"sv,
    "network_thumbnails"sv,
    "sort_by"sv,
    "sort_descending"sv,
    "folders"sv,
    "default_view"sv,
    "default_icon_size"sv,
    "remember_folder_views"sv,
    "keep_running"sv,
    "open_folders_in_vumo"sv,
    "win_e_opens_vumo"sv,
    "single_window"sv,
    "nav_scope"sv,
    "swipe_nav"sv,
    "fast_recycle"sv,
    "fast_copy"sv,
    "language"sv,
    "drag_default"sv,
    "confirm_recycle"sv,
    "warn_extension_change"sv,
    "queue_same_drive"sv,
    "verify_copies"sv,
    "external_copy"sv,
    "double_click_up"sv,
    "folder_sizes"sv,
    "hide_dotfiles"sv,
    "show_protected"sv,
    "single_click"sv,
    "point_to_select"sv,
    "show_checkboxes"sv,
    "status_chip"sv,
    "group_rows"sv,
    "details_tree"sv,
    "full_dates"sv,
    "show_modified"sv,
    "show_created"sv,
    "column_widths"sv,
    "preview_width"sv,
    "preview_split"sv,
    "preview_info_hidden"sv,
    "look_width"sv,
    "look_height"sv,
    "column_view_widths"sv,
    "show_type"sv,
    "show_size"sv,
    "show_extension"sv,
    "show_attributes"sv,
    "show_link_target"sv,
    "show_dimensions"sv,
    "column_order"sv,
    "decimal_sizes"sv,
    "tray_icon"sv,
    "menu_hidden"sv,
    "menu_order"sv,
    "menu_pinned"sv,
    "menu_pin_owners"sv,
    "menu_pin_types"sv,
    "menu_pin_seen"sv,
    "pin_hint_seen"sv,
    "expand_more_options"sv,
    "more_options_rows"sv,
    "mft_list"sv,
    "shortcuts"sv,
    "recent_commands"sv,
    "update_channel_choice"sv,
    "update_auto"sv,
    "update_checked"sv,
    "update_dismissed"sv,
    "update_route"sv,
    "redirection_guard_by_policy"sv,
    "taskbar_pins_id"sv,
    "whats_new_auto"sv,
    "whats_new_seen"sv,
    "whats_new_previewed"sv,
    "open_with_extra"sv,
    "autostart"sv,
    "start_menu"sv,
    "start_menu_offered"sv,
    "onboarding_done"sv,
    "onboarding_offered"sv,
    "session"sv,
    "session_windows"sv,
    "window"sv,
    "properties_window"sv,
};

ReadResult<std::string> read_text(Reader& reader) { return reader.read_string(); }

ReadResult<uint32_t> read_u32(Reader& reader)
{
    return static_cast<uint32_t>(VUMO_TRY(reader.read_unsigned(UINT32_MAX, "u32")));
}

// An enumerated key: a name this version does not know costs only the key, with a warning.
template<class E> ReadResult<E> read_lenient_choice(Reader& reader, std::string_view key, E fallback)
{
    auto value = VUMO_TRY(reader.read_value());
    auto code = choice_code_from_value(value, choice_names<E>());
    if (code)
        return static_cast<E>(*code);
    warn_unknown_value(key, value, code.error().context());
    return fallback;
}

ReadResult<std::optional<UpdateChannel>> read_update_channel(Reader& reader)
{
    if (VUMO_TRY(reader.take_null()))
        return std::optional<UpdateChannel>();
    auto value = VUMO_TRY(reader.read_value());
    auto code = choice_code_from_value(value, choice_names<UpdateChannel>());
    if (code)
        return std::optional<UpdateChannel>(static_cast<UpdateChannel>(*code));
    warn_unknown_value("update_channel_choice", value, code.error().context());
    return std::optional<UpdateChannel>();
}

// The text of a colour key: trimmed, ASCII lower-cased.
std::string colour_key_text(std::string_view text)
{
    // The text came through the reader, so it is well-formed UTF-8.
    size_t start = 0;
    size_t end = 0;
    bool seen = false;
    for (size_t i = 0; i < text.size();) {
        size_t const at = i;
        auto c = decode_utf8(text, i, Surrogates::Reject);
        if (c && is_white_space(*c))
            continue;
        if (!seen)
            start = at;
        seen = true;
        end = i;
    }
    std::string lower(text.substr(start, end - start));
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// A colour key's value that is not a string: the warning, and the key's default.
ReadResult<std::optional<std::string>> read_colour_key(Reader& reader, std::string_view key)
{
    auto value = VUMO_TRY(reader.read_value());
    if (value.is_string())
        return std::optional<std::string>(colour_key_text(value.as_string()));
    warn_unknown_value(key, value, fmt::format("invalid type: {}, expected a string", Reader::describe(value)));
    return std::optional<std::string>();
}

ReadResult<AccentChoice> read_accent(Reader& reader)
{
    auto text = VUMO_TRY(read_colour_key(reader, "accent"));
    if (!text)
        return AccentChoice::vumo();
    if (*text == "windows")
        return AccentChoice::windows();
    if (auto colour = parse_colour_text(*text))
        return AccentChoice::custom(colour->value);
    return AccentChoice::vumo();
}

ReadResult<TintChoice> read_tint(Reader& reader)
{
    auto text = VUMO_TRY(read_colour_key(reader, "tint"));
    if (!text)
        return TintChoice::none();
    if (*text == "accent")
        return TintChoice::accent();
    if (*text == "paper")
        return TintChoice::paper();
    if (auto colour = parse_colour_text(*text))
        return TintChoice::custom(colour->value);
    return TintChoice::none();
}

// A list of sidebar sections: elements this version does not know are skipped silently, and a
// section named twice is kept once.
ReadResult<std::vector<SidebarSection>> read_sections(Reader& reader)
{
    std::vector<SidebarSection> sections;
    VUMO_TRY(reader.begin_array("a sequence"));
    while (VUMO_TRY(reader.next_element())) {
        auto value = VUMO_TRY(reader.read_value());
        auto code = choice_code_from_value(value, choice_names<SidebarSection>());
        if (!code)
            continue;
        auto section = static_cast<SidebarSection>(*code);
        if (std::find(sections.begin(), sections.end(), section) == sections.end())
            sections.push_back(section);
    }
    return sections;
}

// A list of keys of the layout: any value is tolerated.
ReadResult<std::vector<std::string>> read_key_list(Reader& reader)
{
    auto value = VUMO_TRY(reader.read_value());
    std::vector<std::string> keys;
    if (!value.is_array()) {
        VUMO_LOG_WARN(
            log_target, "settings: a list of keys is {}; using an empty one", core::json::to_compact_string(value));
        return keys;
    }
    for (auto const& element : value.as_array()) {
        if (element.is_string())
            keys.push_back(element.as_string());
    }
    return keys;
}

ReadResult<uint16_t> read_icon_size(Reader& reader)
{
    reader.skip_white_space();
    auto const start = reader.position();
    auto value = VUMO_TRY(reader.read_value());
    if (auto index = icon_size_from_name(value))
        return icon_size_pixels(*index);
    if (!value.is_number())
        return reader.error_at(start, "data did not match any variant of untagged enum Stored");
    auto size = static_cast<float>(value.as_double());
    if (!std::isfinite(size))
        size = 256;
    size = std::clamp(size, 48.0f, 256.0f);
    return static_cast<uint16_t>(std::round(size / 4) * 4);
}

ReadResult<void> read_field(Reader& reader, Settings& s, SettingsField field)
{
    switch (field) {
    case SettingsField::Version:
        s.version = static_cast<uint32_t>(VUMO_TRY(reader.read_unsigned(UINT32_MAX, "u32")));
        break;
    case SettingsField::Pinned:
        s.pinned = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::Favorites:
        s.favorites = VUMO_TRY(read_optional(reader, read_string_list));
        break;
    case SettingsField::QuickAccessSeen:
        s.quick_access_seen = VUMO_TRY(read_optional(reader, read_string_list));
        break;
    case SettingsField::RecyclePinned:
        s.recycle_pinned = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::Recent:
        s.recent = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::TabLayout:
        s.tab_layout = VUMO_TRY(read_lenient_choice(reader, "tab_layout", s.tab_layout));
        break;
    case SettingsField::TabStripPlace:
        s.tab_strip_place = VUMO_TRY(read_lenient_choice(reader, "tab_strip_place", s.tab_strip_place));
        break;
    case SettingsField::OneTabPerFolder:
        s.one_tab_per_folder = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::NewTab:
        s.new_tab = VUMO_TRY(read_lenient_choice(reader, "new_tab", s.new_tab));
        break;
    case SettingsField::LastTab:
        s.last_tab = VUMO_TRY(read_lenient_choice(reader, "last_tab", s.last_tab));
        break;
    case SettingsField::Density:
        s.density = VUMO_TRY(read_lenient_choice(reader, "density", s.density));
        break;
    case SettingsField::PreviewPane:
        s.preview_pane = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ExternalPreview:
        s.external_preview = VUMO_TRY(reader.read_string());
        break;
    case SettingsField::ExternalPreviewSwitch:
        s.external_preview_switch = VUMO_TRY(reader.read_string());
        break;
    case SettingsField::SearchDefault:
        s.search_default = VUMO_TRY(read_lenient_choice(reader, "search_default", s.search_default));
        break;
    case SettingsField::GlobalSearch:
        s.global_search = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SearchSkipBuildDirs:
        s.search_skip_build_dirs = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SearchHistory:
        s.search_history = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SearchNetwork:
        s.search_network = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::SearchNetworkAuto:
        s.search_network_auto = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SearchNetworkExcluded:
        s.search_network_excluded = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::SearchSkippedDrives:
        s.search_skipped_drives = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::SearchExcluded:
        s.search_excluded = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::NetPlaces:
        s.net_places = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::NetPlacesRemoved:
        s.net_places_removed = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::RemotePlaces:
        s.remote_places = VUMO_TRY(read_list(reader, read_remote_place));
        break;
    case SettingsField::InsecureHttp:
        s.insecure_http = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::PlaceNames:
        s.place_names = VUMO_TRY(read_map(reader, read_text));
        break;
    case SettingsField::FavoriteNames:
        s.favorite_names = VUMO_TRY(read_map(reader, read_text));
        break;
    case SettingsField::Theme:
        s.theme = VUMO_TRY(read_lenient_choice(reader, "theme", s.theme));
        break;
    case SettingsField::DarkShade:
        s.dark_shade = VUMO_TRY(read_lenient_choice(reader, "dark_shade", s.dark_shade));
        break;
    case SettingsField::SidebarCollapsed:
        s.sidebar_collapsed = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SidebarPeek:
        s.sidebar_peek = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SidebarFollow:
        s.sidebar_follow = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::CollapsedSections:
        s.collapsed_sections = VUMO_TRY(read_sections(reader));
        break;
    case SettingsField::HiddenSections:
        s.hidden_sections = VUMO_TRY(read_sections(reader));
        break;
    case SettingsField::SidebarOrder:
        s.sidebar_order = VUMO_TRY(read_key_list(reader));
        break;
    case SettingsField::PaneBarOrder:
        s.pane_bar_order = VUMO_TRY(read_key_list(reader));
        break;
    case SettingsField::PaneBarHidden:
        s.pane_bar_hidden = VUMO_TRY(read_key_list(reader));
        break;
    case SettingsField::NavHidden:
        s.nav_hidden = VUMO_TRY(read_key_list(reader));
        break;
    case SettingsField::NavSidebarTop:
        s.nav_sidebar_top = VUMO_TRY(read_key_list(reader));
        break;
    case SettingsField::NavPaneBar:
        s.nav_pane_bar = VUMO_TRY(read_key_list(reader));
        break;
    case SettingsField::LayoutTipSeen:
        s.layout_tip_seen = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::Accent:
        s.accent = VUMO_TRY(read_accent(reader));
        break;
    case SettingsField::Tint:
        s.tint = VUMO_TRY(read_tint(reader));
        break;
    case SettingsField::Material:
        s.material = VUMO_TRY(read_lenient_choice(reader, "material", s.material));
        break;
    case SettingsField::Font:
        s.font = VUMO_TRY(reader.read_string());
        break;
    case SettingsField::BackgroundImage:
        s.background_image = VUMO_TRY(read_optional(reader, read_text));
        break;
    case SettingsField::BackgroundOpacity:
        s.background_opacity = static_cast<uint8_t>(VUMO_TRY(reader.read_unsigned(UINT8_MAX, "u8")));
        break;
    case SettingsField::UiScale:
        s.ui_scale = static_cast<uint32_t>(VUMO_TRY(reader.read_unsigned(UINT32_MAX, "u32")));
        break;
    case SettingsField::SidebarWidth:
        s.sidebar_width = VUMO_TRY(read_f32(reader));
        break;
    case SettingsField::SidebarSplit:
        s.sidebar_split = VUMO_TRY(read_f32(reader));
        break;
    case SettingsField::ShowHidden:
        s.show_hidden = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::StartLocation:
        s.start_location = VUMO_TRY(read_lenient_choice(reader, "start_location", s.start_location));
        break;
    case SettingsField::ShowExtensions:
        s.show_extensions = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowThumbnails:
        s.show_thumbnails = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::NetworkThumbnails:
        s.network_thumbnails = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SortBy:
        s.sort_by = VUMO_TRY(read_lenient_choice(reader, "sort_by", s.sort_by));
        break;
    case SettingsField::SortDescending:
        s.sort_descending = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::Folders:
        s.folders = VUMO_TRY(read_lenient_choice(reader, "folders", s.folders));
        break;
    case SettingsField::DefaultView:
        s.default_view = VUMO_TRY(read_lenient_choice(reader, "default_view", s.default_view));
        break;
    case SettingsField::DefaultIconSize:
        s.default_icon_size = VUMO_TRY(read_icon_size(reader));
        break;
    case SettingsField::RememberFolderViews:
        s.remember_folder_views = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::KeepRunning:
        s.keep_running = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::OpenFoldersInVumo:
        s.open_folders_in_vumo = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::WinEOpensVumo:
        s.win_e_opens_vumo = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SingleWindow:
        s.single_window = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::NavScope:
        s.nav_scope = VUMO_TRY(read_lenient_choice(reader, "nav_scope", s.nav_scope));
        break;
    case SettingsField::SwipeNav:
        s.swipe_nav = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::FastRecycle:
        s.fast_recycle = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::FastCopy:
        s.fast_copy = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::Language:
        s.language = VUMO_TRY(read_lenient_choice(reader, "language", s.language));
        break;
    case SettingsField::DragDefault:
        s.drag_default = VUMO_TRY(read_lenient_choice(reader, "drag_default", s.drag_default));
        break;
    case SettingsField::ConfirmRecycle:
        s.confirm_recycle = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::WarnExtensionChange:
        s.warn_extension_change = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::QueueSameDrive:
        s.queue_same_drive = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::VerifyCopies:
        s.verify_copies = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ExternalCopy:
        s.external_copy = VUMO_TRY(reader.read_string());
        break;
    case SettingsField::DoubleClickUp:
        s.double_click_up = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::FolderSizes:
        s.folder_sizes = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::HideDotfiles:
        s.hide_dotfiles = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowProtected:
        s.show_protected = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::SingleClick:
        s.single_click = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::PointToSelect:
        s.point_to_select = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowCheckboxes:
        s.show_checkboxes = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::StatusChip:
        s.status_chip = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::GroupRows:
        s.group_rows = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::DetailsTree:
        s.details_tree = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::FullDates:
        s.full_dates = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowModified:
        s.show_modified = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowCreated:
        s.show_created = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ColumnWidths:
        s.column_widths = VUMO_TRY(read_column_widths(reader));
        break;
    case SettingsField::PreviewWidth:
        s.preview_width = VUMO_TRY(read_optional(reader, read_u16));
        break;
    case SettingsField::PreviewSplit:
        s.preview_split = VUMO_TRY(read_optional(reader, read_u16));
        break;
    case SettingsField::PreviewInfoHidden:
        s.preview_info_hidden = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::LookWidth:
        s.look_width = VUMO_TRY(read_optional(reader, read_u16));
        break;
    case SettingsField::LookHeight:
        s.look_height = VUMO_TRY(read_optional(reader, read_u16));
        break;
    case SettingsField::ColumnViewWidths:
        s.column_view_widths = VUMO_TRY(read_column_view_widths(reader));
        break;
    case SettingsField::ShowType:
        s.show_type = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowSize:
        s.show_size = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowExtension:
        s.show_extension = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowAttributes:
        s.show_attributes = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowLinkTarget:
        s.show_link_target = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ShowDimensions:
        s.show_dimensions = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ColumnOrder:
        s.column_order = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::DecimalSizes:
        s.decimal_sizes = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::TrayIcon:
        s.tray_icon = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::MenuHidden:
        s.menu_hidden = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::MenuOrder:
        s.menu_order = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::MenuPinned:
        s.menu_pinned = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::MenuPinOwners:
        s.menu_pin_owners = VUMO_TRY(read_map(reader, read_text));
        break;
    case SettingsField::MenuPinTypes:
        s.menu_pin_types = VUMO_TRY(read_map(reader, read_string_list));
        break;
    case SettingsField::MenuPinSeen:
        s.menu_pin_seen = VUMO_TRY(read_map(reader, read_string_list));
        break;
    case SettingsField::PinHintSeen:
        s.pin_hint_seen = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::ExpandMoreOptions:
        s.expand_more_options = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::MoreOptionsRows:
        s.more_options_rows = VUMO_TRY(read_map(reader, read_u32));
        break;
    case SettingsField::MftList:
        s.mft_list = VUMO_TRY(read_map(reader, read_table_time));
        break;
    case SettingsField::Shortcuts:
        s.shortcuts = VUMO_TRY(read_map(reader, read_string_list));
        break;
    case SettingsField::RecentCommands:
        s.recent_commands = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::UpdateChannelChoice:
        s.update_channel_choice = VUMO_TRY(read_update_channel(reader));
        break;
    case SettingsField::UpdateAuto:
        s.update_auto = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::UpdateChecked:
        s.update_checked = VUMO_TRY(read_optional(reader, read_u64));
        break;
    case SettingsField::UpdateDismissed:
        s.update_dismissed = VUMO_TRY(read_optional(reader, read_text));
        break;
    case SettingsField::UpdateRoute:
        s.update_route = VUMO_TRY(reader.read_string());
        break;
    case SettingsField::RedirectionGuardByPolicy:
        s.redirection_guard_by_policy = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::TaskbarPinsId:
        s.taskbar_pins_id = VUMO_TRY(read_optional(reader, read_text));
        break;
    case SettingsField::WhatsNewAuto:
        s.whats_new_auto = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::WhatsNewSeen:
        s.whats_new_seen = VUMO_TRY(read_optional(reader, read_text));
        break;
    case SettingsField::WhatsNewPreviewed:
        s.whats_new_previewed = VUMO_TRY(read_optional(reader, read_text));
        break;
    case SettingsField::OpenWithExtra:
        s.open_with_extra = VUMO_TRY(read_string_list(reader));
        break;
    case SettingsField::Autostart:
        s.autostart = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::StartMenu:
        s.start_menu = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::StartMenuOffered:
        s.start_menu_offered = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::OnboardingDone:
        s.onboarding_done = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::OnboardingOffered:
        s.onboarding_offered = VUMO_TRY(reader.read_bool());
        break;
    case SettingsField::Session:
        s.session = VUMO_TRY(read_session(reader));
        break;
    case SettingsField::SessionWindows:
        s.session_windows = VUMO_TRY(read_list(reader, read_session_window));
        break;
    case SettingsField::Window:
        s.window = VUMO_TRY(read_optional(reader, read_window_place));
        break;
    case SettingsField::PropertiesWindow:
        s.properties_window = VUMO_TRY(read_optional(reader, read_properties_place));
        break;
    case SettingsField::Other:
        break;
    }
    return {};
}

} // namespace

std::optional<Rgb> parse_colour_text(std::string_view text)
{
    while (text.starts_with('#'))
        text.remove_prefix(1);
    if (text.size() != 3 && text.size() != 6)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
        if (text.size() == 3)
            value = value * 16 + static_cast<uint32_t>(digit);
    }
    return Rgb { value };
}

std::optional<uint8_t> icon_size_from_name(core::json::Value const& value)
{
    static constexpr std::array<std::string_view, 4> names = { "small", "medium", "large", "extra_large" };
    auto code = choice_code_from_value(value, names);
    if (!code)
        return std::nullopt;
    return static_cast<uint8_t>(*code);
}

uint16_t icon_size_pixels(uint8_t index)
{
    static constexpr std::array<uint16_t, 4> sizes
        = { icon_size_small, icon_size_medium, icon_size_large, icon_size_extra_large };
    return sizes[std::min<size_t>(index, sizes.size() - 1)];
}

SettingsField match_settings_key(std::string_view key)
{
    static auto const table = [] {
        std::unordered_map<std::string_view, SettingsField> map;
        map.reserve(field_keys.size() * 2);
        for (size_t i = 0; i < field_keys.size(); ++i)
            map.emplace(field_keys[i], static_cast<SettingsField>(i));
        return map;
    }();
    auto found = table.find(key);
    return found == table.end() ? SettingsField::Other : found->second;
}

std::string_view settings_key(SettingsField field)
{
    auto index = static_cast<size_t>(field);
    return index < field_keys.size() ? field_keys[index] : std::string_view();
}

namespace {

// The visit of the top-level object, with the retired keys still in `rest`.
ReadResult<Settings> read_settings_object(Reader& reader)
{
    Settings settings = default_settings();
    SeenKeys seen;
    while (auto key = VUMO_TRY(reader.next_key_before_colon())) {
        auto field = match_settings_key(*key);
        if (field == SettingsField::Other) {
            std::string owned(*key);
            VUMO_TRY(reader.read_colon());
            settings.rest.insert(std::move(owned), VUMO_TRY(reader.read_value()));
            continue;
        }
        if (!seen.mark(static_cast<size_t>(field)))
            return duplicate_field(reader, settings_key(field));
        VUMO_TRY(reader.read_colon());
        VUMO_TRY(read_field(reader, settings, field));
    }
    // A document without a version predates versions: every upgrade applies to it.
    if (!seen.has(static_cast<size_t>(SettingsField::Version)))
        settings.version = 0;
    return settings;
}

void drop_retired_keys(Settings& settings)
{
    for (auto key : retired_settings_keys)
        settings.rest.erase(key);
}

} // namespace

ReadResult<Settings> deserialize_settings(Reader& reader)
{
    auto settings = VUMO_TRY(read_settings_object(reader));
    drop_retired_keys(settings);
    return settings;
}

ReadResult<Settings> parse_settings(std::string_view text)
{
    Reader reader(text);
    VUMO_TRY(reader.begin_object("struct Settings"));
    auto settings = VUMO_TRY(read_settings_object(reader));
    VUMO_TRY(reader.expect_end());

    // Older versions wrote the acrylic material as a separate key (its last value counts, as
    // for any key given twice outside the record's own).
    auto const* backdrop = settings.rest.find("backdrop");
    if (backdrop && backdrop->is_string() && backdrop->as_string() == "acrylic")
        settings.material = WindowMaterial::Acrylic;
    drop_retired_keys(settings);

    std::unordered_set<std::string> seen;
    std::erase_if(settings.net_places,
        [&](Path const& entry) { return !keep_net_place(settings.net_places_removed, seen, entry); });

    if (settings.version < 1)
        migrate_legacy_settings(settings, text);
    if (settings.version < 2)
        migrate_drive_roots(settings);
    if (settings.version < settings_version)
        settings.version = settings_version;
    return settings;
}

} // namespace vumo::app
