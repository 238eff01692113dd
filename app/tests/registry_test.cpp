// The table of the Settings page's rows: its shape, that each setting row compares and resets
// exactly its own setting, the value texts of the reset prompts, and which rows a reset of one
// page or of every page takes.

#include "app/workspace/settings_panel/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

std::vector<std::string_view> ids_of(std::vector<SettingsRow const*> const& rows)
{
    std::vector<std::string_view> ids;
    for (auto const* row : rows)
        ids.push_back(row->id);
    return ids;
}

std::vector<std::string_view> changed_ids(Settings const& settings)
{
    std::vector<std::string_view> ids;
    for (auto const& row : settings_rows())
        if (row.kind == SettingsRowKind::Setting && row.changed(settings, reset_default_settings()))
            ids.push_back(row.id);
    return ids;
}

TEST(SettingsRegistry, TableHoldsEveryRowOnceWithTheFunctionsOfItsKind)
{
    auto const rows = settings_rows();
    ASSERT_EQ(rows.size(), 86u);
    std::map<SettingsRowKind, int> kinds;
    std::set<std::string_view> ids;
    auto const sections = settings_sections();
    ASSERT_EQ(sections.size(), 28u);
    for (size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(sections[i].index, i);

    SettingsRow const* before = nullptr;
    for (auto const& row : rows) {
        SCOPED_TRACE(std::string(row.id));
        ++kinds[row.kind];
        EXPECT_TRUE(ids.insert(row.id).second) << "id given twice";
        EXPECT_FALSE(row.title.empty());
        bool const setting = row.kind == SettingsRowKind::Setting;
        EXPECT_EQ(row.changed != nullptr, setting);
        EXPECT_EQ(row.reset != nullptr, setting);
        EXPECT_EQ(row.value_text != nullptr, setting);
        ASSERT_LT(row.section, sections.size());
        EXPECT_EQ(sections[row.section].page, row.page) << "section on another page";
        EXPECT_LT(row.page, settings_page_count);
        // The table lists each section's rows in drawing order, sections in page order.
        if (before) {
            EXPECT_LE(before->section, row.section);
            if (before->section == row.section) {
                EXPECT_LT(before->order, row.order);
            }
        }
        before = &row;
        EXPECT_EQ(find_settings_row(row.id), &row);
    }
    EXPECT_EQ(kinds[SettingsRowKind::None], 15);
    EXPECT_EQ(kinds[SettingsRowKind::Setting], 67);
    EXPECT_EQ(kinds[SettingsRowKind::OwnReset], 4);
    EXPECT_EQ(find_settings_row("no-such-row"), nullptr);

    std::vector<std::string_view> kept;
    for (auto const& row : rows)
        if (row.keep_on_reset_all)
            kept.push_back(row.id);
    EXPECT_EQ(kept, (std::vector<std::string_view> { "autostart", "keep-running", "takeover", "win-e", "start-menu" }));
}

// One change of the settings per case, made as a user would make it; each must mark exactly the
// row named, and that row's reset must bring back the whole default record.
struct RowChange {
    std::string_view row;
    std::function<void(Settings&)> change;
};

std::vector<RowChange> const& row_changes()
{
    static std::vector<RowChange> const changes = {
        { "language", [](Settings& s) { s.language = UiLanguage::Ja; } },
        { "autostart", [](Settings& s) { s.autostart = true; } },
        { "tray-icon", [](Settings& s) { s.tray_icon = false; } },
        { "keep-running", [](Settings& s) { s.keep_running = false; } },
        { "theme", [](Settings& s) { s.theme = ThemeChoice::Dark; } },
        { "dark-style", [](Settings& s) { s.dark_shade = DarkShade::Gray; } },
        { "accent", [](Settings& s) { s.accent = AccentChoice::windows(); } },
        { "accent", [](Settings& s) { s.accent = AccentChoice::custom(0x123456); } },
        { "material", [](Settings& s) { s.material = WindowMaterial::Acrylic; } },
        { "tint", [](Settings& s) { s.tint = TintChoice::custom(0x0E8A8A); } },
        { "background", [](Settings& s) { s.background_image = "C:\\Pictures\\sky.jpg"; } },
        { "background", [](Settings& s) { s.background_opacity = 60; } },
        { "font", [](Settings& s) { s.font = "Segoe UI"; } },
        { "ui-scale", [](Settings& s) { s.ui_scale = 125; } },
        { "density", [](Settings& s) { s.density = ListDensity::Compact; } },
        { "show-hidden", [](Settings& s) { s.show_hidden = true; } },
        { "hide-dotfiles", [](Settings& s) { s.hide_dotfiles = true; } },
        { "show-protected", [](Settings& s) { s.show_protected = true; } },
        { "show-extensions", [](Settings& s) { s.show_extensions = false; } },
        { "show-thumbnails", [](Settings& s) { s.show_thumbnails = false; } },
        { "network-thumbnails", [](Settings& s) { s.network_thumbnails = true; } },
        { "folder-sizes", [](Settings& s) { s.folder_sizes = false; } },
        { "single-click", [](Settings& s) { s.single_click = true; } },
        { "point-to-select", [](Settings& s) { s.point_to_select = false; } },
        { "show-checkboxes", [](Settings& s) { s.show_checkboxes = true; } },
        { "status-chip", [](Settings& s) { s.status_chip = false; } },
        { "double-click-up", [](Settings& s) { s.double_click_up = true; } },
        { "nav-scope", [](Settings& s) { s.nav_scope = NavScope::WithinTab; } },
        { "swipe-nav", [](Settings& s) { s.swipe_nav = false; } },
        { "preview", [](Settings& s) { s.preview_pane = true; } },
        { "default-view", [](Settings& s) { s.default_view = ViewMode::Columns; } },
        { "default-view",
            [](Settings& s) {
                s.default_view = ViewMode::Icons;
                s.default_icon_size = icon_size_small;
            } },
        { "sort-by", [](Settings& s) { s.sort_by = SortKey::Attributes; } },
        { "sort-direction", [](Settings& s) { s.sort_descending = true; } },
        { "folders", [](Settings& s) { s.folders = FolderPlacement::Mixed; } },
        { "folder-views", [](Settings& s) { s.remember_folder_views = false; } },
        { "columns", [](Settings& s) { s.show_size = false; } },
        { "columns", [](Settings& s) { s.show_dimensions = true; } },
        { "dates", [](Settings& s) { s.full_dates = true; } },
        { "size-units", [](Settings& s) { s.decimal_sizes = true; } },
        { "group-rows", [](Settings& s) { s.group_rows = true; } },
        { "details-tree", [](Settings& s) { s.details_tree = true; } },
        { "tabs", [](Settings& s) { s.tab_layout = TabLayout::Horizontal; } },
        { "one-tab-per-folder", [](Settings& s) { s.one_tab_per_folder = false; } },
        { "new-tab", [](Settings& s) { s.new_tab = NewTabStart::CurrentFolder; } },
        { "last-tab", [](Settings& s) { s.last_tab = LastTabAction::Home; } },
        { "start", [](Settings& s) { s.start_location = StartLocation::HomePage; } },
        { "single-window", [](Settings& s) { s.single_window = false; } },
        { "sidebar-peek", [](Settings& s) { s.sidebar_peek = true; } },
        { "sidebar-follow", [](Settings& s) { s.sidebar_follow = true; } },
        { "recycle-pinned", [](Settings& s) { s.recycle_pinned = false; } },
        { "drag-default", [](Settings& s) { s.drag_default = DragDefault::Copy; } },
        { "fast-copy", [](Settings& s) { s.fast_copy = false; } },
        { "queue-same-drive", [](Settings& s) { s.queue_same_drive = false; } },
        { "verify-copies", [](Settings& s) { s.verify_copies = true; } },
        { "fast-recycle", [](Settings& s) { s.fast_recycle = false; } },
        { "confirm-recycle", [](Settings& s) { s.confirm_recycle = true; } },
        { "warn-extension", [](Settings& s) { s.warn_extension_change = false; } },
        { "global-search", [](Settings& s) { s.global_search = true; } },
        { "search-default", [](Settings& s) { s.search_default = SearchScope::Subfolders; } },
        { "search-skip-build", [](Settings& s) { s.search_skip_build_dirs = true; } },
        { "search-net-auto", [](Settings& s) { s.search_network_auto = false; } },
        { "search-history", [](Settings& s) { s.search_history = false; } },
        { "expand-more-options", [](Settings& s) { s.expand_more_options = true; } },
        { "takeover", [](Settings& s) { s.open_folders_in_vumo = true; } },
        { "win-e", [](Settings& s) { s.win_e_opens_vumo = true; } },
        { "start-menu", [](Settings& s) { s.start_menu = true; } },
        { "external-preview", [](Settings& s) { s.external_preview = "viewer.exe {file}"; } },
        { "external-preview-switch", [](Settings& s) { s.external_preview_switch = "viewer.exe --select {file}"; } },
        { "external-copy", [](Settings& s) { s.external_copy = "copier.exe"; } },
        { "whats-new-auto", [](Settings& s) { s.whats_new_auto = false; } },
    };
    return changes;
}

TEST(SettingsRegistry, EachSettingRowComparesAndResetsItsOwnSettingWhole)
{
    std::set<std::string_view> covered;
    for (auto const& [id, change] : row_changes()) {
        SCOPED_TRACE(std::string(id));
        covered.insert(id);
        auto const* row = find_settings_row(id);
        ASSERT_NE(row, nullptr);
        Settings settings = default_settings();
        change(settings);
        EXPECT_EQ(changed_ids(settings), std::vector<std::string_view> { id });

        row->reset(settings, reset_default_settings());
        EXPECT_TRUE(settings == default_settings()) << "the reset left part of the setting changed";
        EXPECT_TRUE(changed_ids(settings).empty());
    }
    for (auto const& row : settings_rows()) {
        if (row.kind == SettingsRowKind::Setting) {
            EXPECT_TRUE(covered.contains(row.id)) << row.id << " has no case";
        }
    }
}

TEST(SettingsRegistry, ResetCopiesOnlyItsOwnSettingAndTakesTheValueItIsGiven)
{
    // Everything changed at once; one row's reset touches its own setting only.
    Settings all = default_settings();
    for (auto const& [id, change] : row_changes())
        change(all);
    Settings settings = all;
    find_settings_row("language")->reset(settings, reset_default_settings());
    EXPECT_EQ(settings.language, UiLanguage::System);
    settings.language = all.language;
    EXPECT_TRUE(settings == all);

    // The same reset copies from any record: the undo puts back a snapshot with it.
    Settings restored = default_settings();
    for (auto const& row : settings_rows())
        if (row.kind == SettingsRowKind::Setting)
            row.reset(restored, all);
    EXPECT_TRUE(changed_settings_rows(restored, all, all_settings_pages).empty());
    EXPECT_TRUE(changed_settings_rows(all, restored, 9).empty());
}

TEST(SettingsRegistry, SettingsOutsideAnyRowAreNotCounted)
{
    Settings settings = default_settings();
    settings.pinned = { "C:\\Work" };
    settings.sidebar_width = 300;
    settings.tab_strip_place = TabStripPlace::TitleBar;
    settings.column_order = { "size", "name" };
    settings.shortcuts["explorer::GoUp"] = { "alt-up" };
    // A size of icons means nothing while the view shows no icons.
    settings.default_icon_size = 72;
    // The colour of the program's own accent is never looked at.
    settings.accent.colour = { 0x123456 };
    // The same picture written with other separators.
    Settings defaults = default_settings();
    defaults.background_image = "C:\\Pictures\\sky.jpg";
    settings.background_image = "C:/Pictures//sky.jpg";
    EXPECT_TRUE(changed_settings_rows(settings, defaults, all_settings_pages).empty());
    for (uint8_t page = 0; page < settings_page_count; ++page)
        EXPECT_TRUE(changed_settings_rows(settings, defaults, page).empty());
}

TEST(SettingsRegistry, AResetOfEveryPageLeavesTheKeptRowsOutAndAPageResetTakesThem)
{
    Settings settings = default_settings();
    settings.autostart = true;
    settings.keep_running = false;
    settings.open_folders_in_vumo = true;
    settings.win_e_opens_vumo = true;
    settings.start_menu = true;
    settings.theme = ThemeChoice::Light;
    settings.whats_new_auto = false;
    settings.external_copy = "copier.exe";
    settings.tray_icon = false;

    EXPECT_EQ(ids_of(changed_settings(settings, all_settings_pages)),
        (std::vector<std::string_view> { "tray-icon", "theme", "external-copy", "whats-new-auto" }));
    EXPECT_EQ(ids_of(changed_settings(settings, 0)),
        (std::vector<std::string_view> { "autostart", "tray-icon", "keep-running" }));
    EXPECT_EQ(ids_of(changed_settings(settings, 9)),
        (std::vector<std::string_view> { "takeover", "win-e", "start-menu", "external-copy" }));
    EXPECT_TRUE(changed_settings(settings, 4).empty());
    EXPECT_TRUE(changed_settings(default_settings(), all_settings_pages).empty());
    // A page that does not exist has no rows.
    EXPECT_TRUE(changed_settings(settings, 11).empty());
}

TEST(SettingsRegistry, ValueTextsNameTheCurrentValue)
{
    struct {
        std::string_view row;
        std::function<void(Settings&)> change;
        std::string_view text;
    } const cases[] = {
        { "show-hidden", [](Settings&) {}, "Off" },
        { "show-hidden", [](Settings& s) { s.show_hidden = true; }, "On" },
        { "theme", [](Settings& s) { s.theme = ThemeChoice::Dark; }, "Dark" },
        { "dark-style", [](Settings& s) { s.dark_shade = DarkShade::Gray; }, "Dark gray" },
        { "language", [](Settings& s) { s.language = UiLanguage::De; }, "Deutsch" },
        { "accent", [](Settings&) {}, "Vumo orange" },
        { "accent", [](Settings& s) { s.accent = AccentChoice::custom(0x0078D4); }, "Blue" },
        { "accent", [](Settings& s) { s.accent = AccentChoice::custom(0xabcdef); }, "#ABCDEF" },
        { "tint", [](Settings& s) { s.tint = TintChoice::paper(); }, "Like the file list" },
        { "tint", [](Settings& s) { s.tint = TintChoice::custom(0x12ab34); }, "#12AB34" },
        { "background", [](Settings&) {}, "None" },
        { "background", [](Settings& s) { s.background_image = "C:\\Pictures\\sky.jpg"; }, "sky.jpg" },
        { "background", [](Settings& s) { s.background_image = "C:\\"; }, "None" },
        { "font", [](Settings&) {}, "Default" },
        { "font", [](Settings& s) { s.font = "Segoe UI"; }, "Segoe UI" },
        { "ui-scale", [](Settings& s) { s.ui_scale = 105; }, "105%" },
        { "default-view", [](Settings&) {}, "Details" },
        { "default-view",
            [](Settings& s) {
                s.default_view = ViewMode::Icons;
                s.default_icon_size = icon_size_extra_large;
            },
            "Extra large icons" },
        { "default-view",
            [](Settings& s) {
                s.default_view = ViewMode::Icons;
                s.default_icon_size = 72;
            },
            "" },
        { "sort-by", [](Settings& s) { s.sort_by = SortKey::Created; }, "Date created" },
        { "sort-by", [](Settings& s) { s.sort_by = SortKey::Extension; }, "" },
        { "sort-direction", [](Settings& s) { s.sort_descending = true; }, "Descending" },
        { "columns", [](Settings&) {}, "Date modified, Type, Size" },
        { "columns", [](Settings& s) { s.show_modified = s.show_type = s.show_size = false; }, "" },
        { "columns", [](Settings& s) { s.show_created = s.show_extension = true; },
            "Date modified, Date created, Type, Extension, Size" },
        { "start", [](Settings&) {}, "User folder" },
        { "start", [](Settings& s) { s.start_location = StartLocation::HomePage; }, "Home" },
        { "size-units", [](Settings& s) { s.decimal_sizes = true; }, "1 KB = 1000 bytes" },
        { "search-default", [](Settings& s) { s.search_default = SearchScope::Computer; }, "This PC" },
        // Win+E opens Vumo only while Vumo opens folders.
        { "win-e", [](Settings& s) { s.win_e_opens_vumo = true; }, "Off" },
        { "win-e", [](Settings& s) { s.win_e_opens_vumo = s.open_folders_in_vumo = true; }, "On" },
        { "external-copy", [](Settings& s) { s.external_copy = "copier.exe"; }, "copier.exe" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.row, c.text));
        Settings settings = default_settings();
        c.change(settings);
        EXPECT_EQ(find_settings_row(c.row)->value_text(settings), c.text);
    }
}

} // namespace
