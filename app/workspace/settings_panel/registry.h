#pragma once

// Every row of the Settings page, declared once: where it is shown (page, section, position),
// its title key and search words, and for a row that stands for one setting how that setting is
// compared with its default, reset and named as a value. Resets of one row, one page or all
// pages work only through this table; they know no row by name.
//
// The tables are built into the program and never change; any thread may read them.

#include "app/settings/settings.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

enum class SettingsRowKind : uint32_t {
    // Notes, buttons, links and rows made of other rows: nothing to reset.
    None = 0,
    // One setting, with `changed`, `reset` and `value_text`.
    Setting = 1,
    // A list or a whole page that resets itself elsewhere (drives, network places, menus, keys).
    OwnReset = 2,
};

// A page number that stands for every page.
inline constexpr uint8_t all_settings_pages = 255;
inline constexpr size_t settings_page_count = 11;

struct SettingsRow {
    SettingsRowKind kind = SettingsRowKind::None;
    // True when the row's setting (all of its parts) differs between the two records.
    bool (*changed)(Settings const& settings, Settings const& defaults) = nullptr;
    // Copies the row's setting (all of its parts) from the second record into the first.
    void (*reset)(Settings& settings, Settings const& defaults) = nullptr;
    // The current value in words in the interface language, for reset prompts and the search.
    std::string (*value_text)(Settings const& settings) = nullptr;
    std::string_view id; // the control's element id; the row frame's is "settings-row-" and it
    std::string_view title; // translation key
    std::vector<std::string_view> keywords; // extra English search words
    uint16_t order = 0; // within the section, ascending
    bool joined = false; // continues the group of the row drawn before it
    bool keep_on_reset_all = false; // resetting every page leaves it alone
    uint8_t page = 0; // 0 to 10 in the order of the page list
    uint8_t section = 0; // index into settings_sections()
};

struct SettingsSection {
    std::string_view title; // translation key; empty for none
    std::string_view note; // translation key of a line under the heading; empty for none
    uint8_t index = 0;
    uint8_t page = 0;
    bool bare = false; // rows drawn without the titled group frame
    bool needs_global_search = false; // drawn dimmed and out of reach while it is off
};

// 86 rows, by page, section and order.
std::span<SettingsRow const> settings_rows();
// 28 sections; a section's index is its position.
std::span<SettingsSection const> settings_sections();
// The translation keys of the page titles, by page number.
std::span<std::string_view const> settings_page_titles();

// The row with this id, or null.
SettingsRow const* find_settings_row(std::string_view id);

// The defaults every reset compares with and copies from: one shared record that is never written.
Settings const& reset_default_settings();

// The rows of one page (0 to 10), or of every page for all_settings_pages leaving out the rows
// kept on a reset of everything, that stand for one setting and differ between the two records;
// in table order.
std::vector<SettingsRow const*> changed_settings_rows(Settings const& settings, Settings const& defaults, uint8_t page);
// The same against the default record.
std::vector<SettingsRow const*> changed_settings(Settings const& settings, uint8_t page);

} // namespace vumo::app
