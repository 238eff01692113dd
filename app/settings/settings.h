#pragma once

// The settings record: every preference of the application and every piece of state it
// remembers between runs (pinned folders, recent folders, window places, the saved session,
// first-run marks, update bookkeeping). The fields are declared in the order in which
// settings.json holds their keys; the document writes every one of them, whatever its value,
// and then the members of `rest` (keys this version does not know, as they were read).
//
// A copy is a deep copy (lists, maps, nested records and `rest`); threads other than the UI
// thread only ever work on such a copy. Records are equal when every field is equal, floats
// compared as numbers.
//
// Kept by the store's operations: `recent` holds at most 50 distinct paths, the most recent
// first; `rest` never holds one of the known keys.

#include "app/settings/choices.h"
#include "app/settings/session.h"
#include "core/json/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

// The schema version this program writes.
inline constexpr uint32_t settings_version = 2;

struct Settings {
    uint32_t version = settings_version;
    std::vector<Path> pinned;
    std::optional<std::vector<Path>> favorites;
    std::optional<std::vector<Path>> quick_access_seen;
    bool recycle_pinned = true;
    std::vector<Path> recent;
    TabLayout tab_layout = TabLayout::Vertical;
    TabStripPlace tab_strip_place = TabStripPlace::OwnRow;
    bool one_tab_per_folder = true;
    NewTabStart new_tab = NewTabStart::GoToFolder;
    LastTabAction last_tab = LastTabAction::CloseWindow;
    ListDensity density = ListDensity::Standard;
    bool preview_pane = false;
    std::string external_preview;
    std::string external_preview_switch;
    SearchScope search_default = SearchScope::Here;
    bool global_search = false;
    bool search_skip_build_dirs = false;
    bool search_history = true;
    std::vector<Path> search_network;
    bool search_network_auto = true;
    std::vector<Path> search_network_excluded;
    std::vector<Path> search_skipped_drives;
    std::vector<Path> search_excluded;
    std::vector<Path> net_places;
    std::vector<Path> net_places_removed;
    std::vector<RemotePlace> remote_places;
    std::vector<std::string> insecure_http;
    std::map<std::string, std::string> place_names;
    std::map<std::string, std::string> favorite_names;
    ThemeChoice theme = ThemeChoice::System;
    DarkShade dark_shade = DarkShade::Black;
    bool sidebar_collapsed = false;
    bool sidebar_peek = false;
    bool sidebar_follow = false;
    std::vector<SidebarSection> collapsed_sections;
    std::vector<SidebarSection> hidden_sections;
    std::vector<std::string> sidebar_order;
    std::vector<std::string> pane_bar_order;
    std::vector<std::string> pane_bar_hidden;
    std::vector<std::string> nav_hidden;
    std::vector<std::string> nav_sidebar_top;
    std::vector<std::string> nav_pane_bar;
    bool layout_tip_seen = false;
    AccentChoice accent;
    TintChoice tint;
    WindowMaterial material = WindowMaterial::Mica;
    std::string font;
    std::optional<Path> background_image;
    uint8_t background_opacity = 20;
    uint32_t ui_scale = 100;
    float sidebar_width = 0.0f;
    float sidebar_split = 0.0f;
    bool show_hidden = false;
    StartLocation start_location = StartLocation::Home;
    bool show_extensions = true;
    bool show_thumbnails = true;
    bool network_thumbnails = false;
    SortKey sort_by = SortKey::Name;
    bool sort_descending = false;
    FolderPlacement folders = FolderPlacement::First;
    ViewMode default_view = ViewMode::Details;
    uint16_t default_icon_size = icon_size_large;
    bool remember_folder_views = true;
    bool keep_running = true;
    bool open_folders_in_vumo = false;
    bool win_e_opens_vumo = false;
    bool single_window = true;
    NavScope nav_scope = NavScope::AcrossTabs;
    bool swipe_nav = true;
    bool fast_recycle = true;
    bool fast_copy = true;
    UiLanguage language = UiLanguage::System;
    DragDefault drag_default = DragDefault::Explorer;
    bool confirm_recycle = false;
    bool warn_extension_change = true;
    bool queue_same_drive = true;
    bool verify_copies = false;
    std::string external_copy;
    bool double_click_up = false;
    bool folder_sizes = true;
    bool hide_dotfiles = false;
    bool show_protected = false;
    bool single_click = false;
    bool point_to_select = true;
    bool show_checkboxes = false;
    bool status_chip = true;
    bool group_rows = false;
    bool details_tree = false;
    bool full_dates = false;
    bool show_modified = true;
    bool show_created = false;
    ColumnWidths column_widths;
    std::optional<uint16_t> preview_width;
    std::optional<uint16_t> preview_split;
    bool preview_info_hidden = false;
    std::optional<uint16_t> look_width;
    std::optional<uint16_t> look_height;
    ColumnViewWidths column_view_widths;
    bool show_type = true;
    bool show_size = true;
    bool show_extension = false;
    bool show_attributes = false;
    bool show_link_target = false;
    bool show_dimensions = false;
    std::vector<std::string> column_order;
    bool decimal_sizes = false;
    bool tray_icon = true;
    std::vector<std::string> menu_hidden;
    std::vector<std::string> menu_order;
    std::vector<std::string> menu_pinned;
    std::map<std::string, std::string> menu_pin_owners;
    std::map<std::string, std::vector<std::string>> menu_pin_types;
    std::map<std::string, std::vector<std::string>> menu_pin_seen;
    bool pin_hint_seen = false;
    bool expand_more_options = false;
    std::map<std::string, uint32_t> more_options_rows;
    std::map<std::string, TableTime> mft_list;
    std::map<std::string, std::vector<std::string>> shortcuts;
    std::vector<std::string> recent_commands;
    std::optional<UpdateChannel> update_channel_choice;
    bool update_auto = true;
    std::optional<uint64_t> update_checked;
    std::optional<std::string> update_dismissed;
    std::string update_route;
    bool redirection_guard_by_policy = false;
    std::optional<std::string> taskbar_pins_id;
    bool whats_new_auto = true;
    std::optional<std::string> whats_new_seen;
    std::optional<std::string> whats_new_previewed;
    std::vector<Path> open_with_extra;
    bool autostart = false;
    bool start_menu = false;
    bool start_menu_offered = false;
    bool onboarding_done = false;
    bool onboarding_offered = false;
    Session session;
    std::vector<SessionWindow> session_windows;
    std::optional<WindowPlace> window;
    std::optional<PropertiesPlace> properties_window;
    core::json::Object rest;

    friend bool operator==(Settings const&, Settings const&) = default;
};

// The number of known keys, `rest` not counted.
inline constexpr size_t settings_field_count = 140;

// A new record with every default.
Settings default_settings();

} // namespace vumo::app
