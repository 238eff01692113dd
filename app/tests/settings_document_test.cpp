#include "app/settings/settings_document.h"

#include "app/settings/atomic_write.h"
#include "app/settings/settings_reader.h"
#include "core/json/printer.h"
#include "core/json/reader.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vumo;
using namespace vumo::app;

namespace {

// The default document, key for key, as the program has always written it.
constexpr char const default_document[] = R"json({
  "version": 2,
  "pinned": [],
  "favorites": null,
  "quick_access_seen": null,
  "recycle_pinned": true,
  "recent": [],
  "tab_layout": "vertical",
  "tab_strip_place": "own_row",
  "one_tab_per_folder": true,
  "new_tab": "go_to_folder",
  "last_tab": "close_window",
  "density": "standard",
  "preview_pane": false,
  "external_preview": "",
  "external_preview_switch": "",
  "search_default": "here",
  "global_search": false,
  "search_skip_build_dirs": false,
  "search_history": true,
  "search_network": [],
  "search_network_auto": true,
  "search_network_excluded": [],
  "search_skipped_drives": [],
  "search_excluded": [],
  "net_places": [],
  "net_places_removed": [],
  "remote_places": [],
  "insecure_http": [],
  "place_names": {},
  "favorite_names": {},
  "theme": "system",
  "dark_shade": "black",
  "sidebar_collapsed": false,
  "sidebar_peek": false,
  "sidebar_follow": false,
  "collapsed_sections": [],
  "hidden_sections": [],
  "sidebar_order": [],
  "pane_bar_order": [],
  "pane_bar_hidden": [],
  "nav_hidden": [],
  "nav_sidebar_top": [],
  "nav_pane_bar": [],
  "layout_tip_seen": false,
  "accent": "vumo",
  "tint": "none",
  "material": "mica",
  "font": "",
  "background_image": null,
  "background_opacity": 20,
  "ui_scale": 100,
  "sidebar_width": 0.0,
  "sidebar_split": 0.0,
  "show_hidden": false,
  "start_location": "home",
  "show_extensions": true,
  "show_thumbnails": true,
  "network_thumbnails": false,
  "sort_by": "name",
  "sort_descending": false,
  "folders": "first",
  "default_view": "details",
  "default_icon_size": "large",
  "remember_folder_views": true,
  "keep_running": true,
  "open_folders_in_vumo": false,
  "win_e_opens_vumo": false,
  "single_window": true,
  "nav_scope": "across_tabs",
  "swipe_nav": true,
  "fast_recycle": true,
  "fast_copy": true,
  "language": "system",
  "drag_default": "explorer",
  "confirm_recycle": false,
  "warn_extension_change": true,
  "queue_same_drive": true,
  "verify_copies": false,
  "external_copy": "",
  "double_click_up": false,
  "folder_sizes": true,
  "hide_dotfiles": false,
  "show_protected": false,
  "single_click": false,
  "point_to_select": true,
  "show_checkboxes": false,
  "status_chip": true,
  "group_rows": false,
  "details_tree": false,
  "full_dates": false,
  "show_modified": true,
  "show_created": false,
  "column_widths": {
    "name": null,
    "modified": null,
    "created": null,
    "type": null,
    "size": null,
    "extension": null,
    "attributes": null,
    "link_target": null,
    "dimensions": null,
    "location": null
  },
  "preview_width": null,
  "preview_split": null,
  "preview_info_hidden": false,
  "look_width": null,
  "look_height": null,
  "column_view_widths": {
    "parent": null,
    "current": null
  },
  "show_type": true,
  "show_size": true,
  "show_extension": false,
  "show_attributes": false,
  "show_link_target": false,
  "show_dimensions": false,
  "column_order": [],
  "decimal_sizes": false,
  "tray_icon": true,
  "menu_hidden": [],
  "menu_order": [],
  "menu_pinned": [],
  "menu_pin_owners": {},
  "menu_pin_types": {},
  "menu_pin_seen": {},
  "pin_hint_seen": false,
  "expand_more_options": false,
  "more_options_rows": {},
  "mft_list": {},
  "shortcuts": {},
  "recent_commands": [],
  "update_channel_choice": null,
  "update_auto": true,
  "update_checked": null,
  "update_dismissed": null,
  "update_route": "",
  "redirection_guard_by_policy": false,
  "taskbar_pins_id": null,
  "whats_new_auto": true,
  "whats_new_seen": null,
  "whats_new_previewed": null,
  "open_with_extra": [],
  "autostart": false,
  "start_menu": false,
  "start_menu_offered": false,
  "onboarding_done": false,
  "onboarding_offered": false,
  "session": {
    "tabs": [],
    "active": 0
  },
  "session_windows": [],
  "window": null,
  "properties_window": null
})json";

core::json::Object document_object(Settings const& settings)
{
    auto const text = settings_document_text(settings).value_or("{}");
    core::json::Reader reader(text);
    auto value = reader.read_value();
    EXPECT_TRUE(value);
    return value ? value->as_object() : core::json::Object {};
}

std::string member_text(Settings const& settings, std::string_view key)
{
    auto object = document_object(settings);
    auto const* value = object.find(key);
    return value ? core::json::to_compact_string(*value) : "<absent>";
}

std::string read_file(std::string const& path)
{
    std::ifstream in(std::filesystem::path(to_wide_nul(path)), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(SettingsDocument, DefaultRecordGivesTheDocumentAndReadsBackEqual)
{
    auto text = settings_document_text(default_settings());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, default_document);
    auto read = parse_settings(*text);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(*read, default_settings());
}

TEST(SettingsDocument, KeysFollowTheRecordThenRestInItsOrder)
{
    Settings settings = default_settings();
    settings.rest.insert("zeta_from_newer_version", core::json::Object {});
    settings.rest.insert("alpha_from_newer_version", 7);
    auto object = document_object(settings);
    ASSERT_EQ(object.size(), settings_field_count + 2);
    for (size_t i = 0; i < settings_field_count; ++i)
        EXPECT_EQ(object.members()[i].key, settings_key(static_cast<SettingsField>(i)));
    EXPECT_EQ(object.members()[140].key, "zeta_from_newer_version");
    EXPECT_EQ(object.members()[141].key, "alpha_from_newer_version");
}

TEST(SettingsDocument, ValuesAreWrittenInTheirForms)
{
    struct {
        char const* name;
        void (*change)(Settings&);
        char const* key;
        char const* written;
    } const cases[] = {
        { "custom accent", [](Settings& s) { s.accent = AccentChoice::custom(0x1203AB); }, "accent", R"("#1203ab")" },
        { "bits above the colour", [](Settings& s) { s.accent = AccentChoice::custom(0xFF00000F); }, "accent",
            R"("#00000f")" },
        { "windows accent", [](Settings& s) { s.accent = AccentChoice::windows(); }, "accent", R"("windows")" },
        { "custom tint", [](Settings& s) { s.tint = TintChoice::custom(0xABCDEF); }, "tint", R"("#abcdef")" },
        { "paper tint", [](Settings& s) { s.tint = TintChoice::paper(); }, "tint", R"("paper")" },
        { "named icon size", [](Settings& s) { s.default_icon_size = 64; }, "default_icon_size", R"("medium")" },
        { "other icon size", [](Settings& s) { s.default_icon_size = 72; }, "default_icon_size", "72" },
        { "float widened", [](Settings& s) { s.sidebar_width = 0.1f; }, "sidebar_width", "0.10000000149011612" },
        { "whole float", [](Settings& s) { s.sidebar_split = 250.0f; }, "sidebar_split", "250.0" },
        { "float not finite", [](Settings& s) { s.sidebar_width = std::numeric_limits<float>::infinity(); },
            "sidebar_width", "0.0" },
        { "channel set", [](Settings& s) { s.update_channel_choice = UpdateChannel::Nightly; }, "update_channel_choice",
            R"("nightly")" },
        { "map in byte order",
            [](Settings& s) {
                s.place_names = { { "b", "2" }, { "B", "1" }, { "a", "3" } };
            },
            "place_names", R"({"B":"1","a":"3","b":"2"})" },
        { "sections",
            [](Settings& s) {
                s.collapsed_sections = { SidebarSection::ThisPc, SidebarSection::Home };
            },
            "collapsed_sections", R"(["this_pc","home"])" },
        { "optional list set", [](Settings& s) { s.favorites = std::vector<Path> {}; }, "favorites", "[]" },
        { "escaped text", [](Settings& s) { s.font = "a\"b\\c\n\x01"; }, "font", R"("a\"b\\c\n\u0001")" },
        { "window place",
            [](Settings& s) {
                s.window = WindowPlace { 1, 2, 3.5f, 4, true, {} };
            },
            "window", R"({"x":1.0,"y":2.0,"width":3.5,"height":4.0,"maximized":true})" },
        { "acrylic", [](Settings& s) { s.material = WindowMaterial::Acrylic; }, "material", R"("mica")" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = default_settings();
        c.change(settings);
        EXPECT_EQ(member_text(settings, c.key), c.written);
    }
}

// Every choice of an enumerated key is written by its name and read back as itself.
template<class E> void expect_every_choice_reads_back(E Settings::*field)
{
    for (size_t code = 0; code < choice_names<E>().size(); ++code) {
        SCOPED_TRACE(choice_names<E>()[code]);
        Settings settings = default_settings();
        settings.*field = static_cast<E>(code);
        auto read = parse_settings(*settings_document_text(settings));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, settings);
    }
}

TEST(SettingsDocument, EveryChoiceReadsBack)
{
    expect_every_choice_reads_back(&Settings::tab_layout);
    expect_every_choice_reads_back(&Settings::tab_strip_place);
    expect_every_choice_reads_back(&Settings::new_tab);
    expect_every_choice_reads_back(&Settings::last_tab);
    expect_every_choice_reads_back(&Settings::density);
    expect_every_choice_reads_back(&Settings::search_default);
    expect_every_choice_reads_back(&Settings::theme);
    expect_every_choice_reads_back(&Settings::dark_shade);
    expect_every_choice_reads_back(&Settings::material);
    expect_every_choice_reads_back(&Settings::start_location);
    expect_every_choice_reads_back(&Settings::sort_by);
    expect_every_choice_reads_back(&Settings::folders);
    expect_every_choice_reads_back(&Settings::default_view);
    expect_every_choice_reads_back(&Settings::nav_scope);
    expect_every_choice_reads_back(&Settings::language);
    expect_every_choice_reads_back(&Settings::drag_default);
    for (auto channel : { UpdateChannel::Stable, UpdateChannel::Rc, UpdateChannel::Nightly }) {
        Settings settings = default_settings();
        settings.update_channel_choice = channel;
        EXPECT_EQ(*parse_settings(*settings_document_text(settings)), settings);
    }
    Settings sections = default_settings();
    sections.hidden_sections = { SidebarSection::Shelf, SidebarSection::Network, SidebarSection::ThisPc,
        SidebarSection::Favorites, SidebarSection::Home };
    EXPECT_EQ(*parse_settings(*settings_document_text(sections)), sections);
}

TEST(SettingsDocument, AcrylicIsWrittenAsMicaWithATrailingBackdropAndReadBack)
{
    Settings settings = default_settings();
    settings.material = WindowMaterial::Acrylic;
    settings.rest.insert("later", true);
    auto object = document_object(settings);
    ASSERT_EQ(object.size(), settings_field_count + 2);
    EXPECT_EQ(object.members().back().key, "backdrop");
    EXPECT_EQ(object.members().back().value, core::json::Value("acrylic"));
    auto read = parse_settings(*settings_document_text(settings));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->material, WindowMaterial::Acrylic);
    EXPECT_FALSE(read->rest.contains("backdrop"));
    EXPECT_EQ(*read, settings);

    // A "backdrop" already among the kept keys takes the value in its place: never two of them.
    settings.rest = {};
    settings.rest.insert("backdrop", "solid");
    settings.rest.insert("later", true);
    auto again = document_object(settings);
    ASSERT_EQ(again.size(), settings_field_count + 2);
    EXPECT_EQ(again.members()[140].key, "backdrop");
    EXPECT_EQ(again.members()[140].value, core::json::Value("acrylic"));
}

TEST(SettingsDocument, PathThatIsNotUnicodeFailsTheSaveAndLeavesTheFile)
{
    test::TempDir dir;
    auto path = dir.join("settings.json");
    dir.write_file("settings.json", "{\"old\": true}");
    Settings settings = default_settings();
    settings.recent = { "C:\\fine", "C:\\bad\xED\xA0\x80name" }; // an unpaired surrogate, as WTF-8
    auto text = settings_document_text(settings);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().context(), "path contains invalid UTF-8 characters");
    auto saved = save_settings(path, settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(read_file(path), "{\"old\": true}");
}

TEST(SettingsDocument, SaveCreatesTheFolderAndWritesTheText)
{
    test::TempDir dir;
    auto path = dir.join("deeper\\still\\settings.json");
    Settings settings = default_settings();
    settings.recent = { "C:\\Users\\Zoë" };
    ASSERT_TRUE(save_settings(path, settings));
    auto text = read_file(path);
    EXPECT_EQ(text, *settings_document_text(settings));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(to_wide_nul(path + ".tmp"))));
    auto read = parse_settings(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, settings);
}

} // namespace
