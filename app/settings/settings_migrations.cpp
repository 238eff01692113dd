#include "app/settings/settings_migrations.h"

#include "core/json/reader.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "platform/log.h"

#include <algorithm>

namespace vumo::app {

using core::json::Object;

namespace {

enum class LegacyTool : uint8_t { TeraCopy, QuickLook };

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The names under which a UNC path reaches this machine or the Linux subsystem, not another
// computer on the network.
bool is_local_server(std::string_view server)
{
    auto const lower = ascii_lower(server);
    return lower == "::1" || lower == "wsl$" || lower == "localhost" || lower == "127.0.0.1" || lower == "wsl.localhost"
        || lower.find('@') != std::string::npos;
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

void carry_tool_option(
    Settings& settings, Object const& map, std::string_view old_key, LegacyTool tool, LegacyToolProbe const& probe)
{
    bool const copy = tool == LegacyTool::TeraCopy;
    std::string_view const new_key = copy ? "external_copy" : "external_preview";
    auto const* old_value = map.find(old_key);
    if (!old_value || !old_value->is_bool() || !old_value->as_bool() || map.contains(new_key))
        return;
    std::string command;
    if (copy) {
        auto program = find_teracopy(probe);
        if (!program) {
            VUMO_LOG_INFO(
                "vumo_app::legacy_tools", "{} was on, but TeraCopy isn't installed where it was looked for", old_key);
            return;
        }
        command = teracopy_command(*program);
        settings.external_copy = command;
    } else {
        // Even without the program the pipe reaches a QuickLook that runs from elsewhere.
        auto program = find_quicklook(probe);
        command = quicklook_command(program ? std::optional<std::string_view>(*program) : std::nullopt);
        settings.external_preview = command;
    }
    VUMO_LOG_INFO("vumo_app::legacy_tools", "{} became {}: {}", old_key, new_key, command);
}

// "D:" becomes "D:\"; every other entry stays.
void root_bare_drive(Path& path)
{
    if (path.size() == 2 && is_ascii_letter(path[0]) && path[1] == ':')
        path.push_back('\\');
}

void root_bare_drives(std::vector<Path>& paths) { std::ranges::for_each(paths, root_bare_drive); }

// Old keys are taken in their order. A verbatim key ("\\?\...") only fills a gap: the first
// plain key of a place wins, and later plain keys of that place are dropped.
std::map<std::string, std::string> rekeyed(std::map<std::string, std::string> const& names)
{
    std::map<std::string, std::string> result;
    std::unordered_set<std::string> from_plain;
    for (auto const& [key, name] : names) {
        auto lookup = core::location_lookup_key(key);
        // A drive root is kept under its letter and colon.
        if (lookup.size() == 3 && is_ascii_letter(lookup[0]) && lookup[1] == ':' && lookup[2] == '\\')
            lookup.resize(2);
        if (key.size() >= 4 && key.starts_with("\\\\?\\")) {
            result.try_emplace(std::move(lookup), name);
            continue;
        }
        if (!from_plain.insert(lookup).second)
            continue;
        result.insert_or_assign(std::move(lookup), name);
    }
    return result;
}

} // namespace

std::optional<std::string_view> unc_server_name(std::string_view path)
{
    std::string_view server;
    if (path.starts_with("\\\\?\\UNC\\")) {
        auto const rest = path.substr(8);
        server = rest.substr(0, rest.find('\\'));
    } else if (path.starts_with("\\\\")) {
        auto const rest = path.substr(2);
        auto const end = rest.find_first_of("\\/");
        // A bare server may end with one backslash; past a server, the next component is a share.
        server = rest.substr(0, end);
    } else {
        return std::nullopt;
    }
    if (server.empty() || server == "." || server == "?" || is_local_server(server))
        return std::nullopt;
    return server;
}

void migrate_legacy_settings(Settings& settings, std::string_view text)
{
    migrate_legacy_settings(settings, text, system_legacy_tool_probe());
}

void migrate_legacy_settings(Settings& settings, std::string_view text, LegacyToolProbe const& probe)
{
    std::erase_if(settings.net_places, [](Path const& entry) { return !unc_server_name(entry); });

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
        carry_tool_option(settings, old_map, "use_teracopy", LegacyTool::TeraCopy, probe);
        carry_tool_option(settings, old_map, "space_quicklook", LegacyTool::QuickLook, probe);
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

bool keep_net_place(std::vector<Path> const& removed, std::unordered_set<std::string>& seen, std::string_view entry)
{
    auto key = core::location_lookup_key(entry);
    for (auto const& gone : removed) {
        if (core::location_lookup_key(gone) == key)
            return false;
    }
    return seen.insert(std::move(key)).second;
}

} // namespace vumo::app
