#include "app/settings/settings_migrations.h"

#include "core/json/reader.h"
#include "core/location.h"
#include "core/remote_address.h"
#include "platform/log.h"

#include <algorithm>

namespace vumo::app {

using core::json::Object;

namespace {

// True when a network server can be taken from the entry: a bare server ("\\server", with or
// without a trailing backslash) or a share path, also in its verbatim form.
bool names_network_server(std::string_view entry)
{
    auto plain = core::strip_verbatim_prefix(entry);
    std::string_view text = plain;
    if (!text.starts_with("\\\\"))
        return false;
    text.remove_prefix(2);
    auto server_end = text.find('\\');
    auto server = text.substr(0, server_end);
    if (server.empty() || server == "?" || server == ".")
        return false;
    if (server_end == std::string_view::npos || server_end + 1 == text.size())
        return true;
    auto share = text.substr(server_end + 1);
    return !share.starts_with('\\');
}

std::optional<Object> read_top_level_map(std::string_view text)
{
    core::json::Reader reader(text);
    auto value = reader.read_value();
    if (!value || !value->is_object() || !reader.expect_end())
        return std::nullopt;
    return std::move(value->as_object());
}

bool contains(std::string_view text, std::string_view bytes) { return text.find(bytes) != std::string_view::npos; }

void carry_tool_option(Settings& settings, Object const& map, std::string_view old_key, std::string_view new_key,
    LegacyTool tool, LegacyToolFinder const& find_tool)
{
    auto const* old_value = map.find(old_key);
    if (!old_value || !old_value->is_bool() || !old_value->as_bool() || map.contains(new_key))
        return;
    bool const copy = tool == LegacyTool::TeraCopy;
    auto found = find_tool(tool);
    if (!found) {
        VUMO_LOG_WARN("vumo_app::legacy_tools", "settings: {} was on, but {} isn't installed where it was looked for",
            old_key, copy ? "TeraCopy" : "QuickLook");
        return;
    }
    auto command = "\"" + *found + "\" " + (copy ? "{op} *{list} {dest}" : "{file}");
    (copy ? settings.external_copy : settings.external_preview) = std::move(command);
}

// "D:" becomes "D:\"; every other entry stays.
void root_bare_drive(Path& path)
{
    bool const letter = path.size() == 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path[1] == ':')
        path.push_back('\\');
}

void root_bare_drives(std::vector<Path>& paths) { std::ranges::for_each(paths, root_bare_drive); }

std::map<std::string, std::string> rekeyed(std::map<std::string, std::string> const& names)
{
    std::map<std::string, std::string> result;
    for (auto const& [key, name] : names) {
        auto lookup = core::location_lookup_key(key);
        // A drive root is kept under its letter and colon.
        if (lookup.size() == 3 && lookup[1] == ':' && lookup[2] == '\\')
            lookup.resize(2);
        result.insert_or_assign(std::move(lookup), name);
    }
    return result;
}

} // namespace

void migrate_legacy_settings(Settings& settings, std::string_view text)
{
    migrate_legacy_settings(settings, text, find_legacy_tool);
}

void migrate_legacy_settings(Settings& settings, std::string_view text, LegacyToolFinder const& find_tool)
{
    std::erase_if(settings.net_places, [](Path const& entry) { return !names_network_server(entry); });

    if (settings.session_windows.empty() && !settings.session.tabs.empty())
        settings.session_windows.push_back({ settings.session, settings.window });

    // The retired keys are looked for in the text first: most documents have none of them, and
    // those are not read a second time.
    std::optional<Object> map;
    auto ensure_map = [&]() -> Object const* {
        if (!map)
            map = read_top_level_map(text).value_or(Object {});
        return &*map;
    };
    if (contains(text, "open_external_in_tab")) {
        auto const* old_value = ensure_map()->find("open_external_in_tab");
        if (!map->contains("single_window") && old_value && old_value->is_bool())
            settings.single_window = old_value->as_bool();
    }
    if (contains(text, "this_pc_collapsed")) {
        auto const* old_value = ensure_map()->find("this_pc_collapsed");
        auto& sections = settings.collapsed_sections;
        if (!map->contains("collapsed_sections") && old_value && old_value->is_bool() && old_value->as_bool()
            && std::ranges::find(sections, SidebarSection::ThisPc) == sections.end())
            sections.push_back(SidebarSection::ThisPc);
    }
    if (!contains(text, "menu_pin_seen")) {
        for (auto& [command, owner] : settings.menu_pin_owners) {
            if (owner == "-")
                owner.clear();
        }
    }
    if (contains(text, "use_teracopy") || contains(text, "space_quicklook")) {
        auto const& old_map = *ensure_map();
        carry_tool_option(settings, old_map, "use_teracopy", "external_copy", LegacyTool::TeraCopy, find_tool);
        carry_tool_option(settings, old_map, "space_quicklook", "external_preview", LegacyTool::QuickLook, find_tool);
    }
}

void migrate_drive_roots(Settings& settings)
{
    root_bare_drives(settings.pinned);
    if (settings.favorites)
        root_bare_drives(*settings.favorites);
    if (settings.quick_access_seen)
        root_bare_drives(*settings.quick_access_seen);
    root_bare_drives(settings.search_skipped_drives);
    root_bare_drives(settings.search_excluded);
    settings.place_names = rekeyed(settings.place_names);
    settings.favorite_names = rekeyed(settings.favorite_names);
}

bool keep_net_place(std::unordered_set<std::string>& kept, std::vector<Path> const& removed, std::string_view entry)
{
    auto key = core::location_lookup_key(entry);
    for (auto const& gone : removed) {
        if (core::location_lookup_key(gone) == key)
            return false;
    }
    return kept.insert(std::move(key)).second;
}

} // namespace vumo::app
