#include "app/settings/settings_document.h"

#include "app/settings/atomic_write.h"
#include "app/settings/session_json.h"
#include "core/json/printer.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace vumo::app {

using core::json::Array;
using core::json::Object;
using core::json::Value;

namespace {

Value float_value(float value) { return Value(double(std::isfinite(value) ? value : 0.0f)); }

Result<Value> paths_value(std::vector<Path> const& paths)
{
    Array array;
    array.reserve(paths.size());
    for (auto const& path : paths)
        array.push_back(VUMO_TRY(path_to_json(path)));
    return Value(std::move(array));
}

Value texts_value(std::vector<std::string> const& texts)
{
    Array array;
    array.reserve(texts.size());
    for (auto const& text : texts)
        array.push_back(text);
    return array;
}

template<class T, class Convert> Value map_value(std::map<std::string, T> const& map, Convert convert)
{
    Object object;
    for (auto const& [key, value] : map)
        object.append(key, convert(value));
    return object;
}

template<class T, class Convert> Result<Value> list_value(std::vector<T> const& list, Convert convert)
{
    Array array;
    array.reserve(list.size());
    for (auto const& element : list)
        array.push_back(VUMO_TRY(convert(element)));
    return Value(std::move(array));
}

Value sections_value(std::vector<SidebarSection> const& sections)
{
    Array array;
    for (auto section : sections)
        array.push_back(choice_name(section));
    return array;
}

Value accent_text(AccentChoice const& accent)
{
    switch (accent.kind) {
    case AccentChoice::Kind::Windows:
        return "windows";
    case AccentChoice::Kind::Custom:
        return colour_text(accent.colour);
    case AccentChoice::Kind::Vumo:
        break;
    }
    return "vumo";
}

Value tint_text(TintChoice const& tint)
{
    switch (tint.kind) {
    case TintChoice::Kind::Accent:
        return "accent";
    case TintChoice::Kind::Paper:
        return "paper";
    case TintChoice::Kind::Custom:
        return colour_text(tint.colour);
    case TintChoice::Kind::None:
        break;
    }
    return "none";
}

Value icon_size_value(uint16_t size)
{
    switch (size) {
    case icon_size_small:
        return "small";
    case icon_size_medium:
        return "medium";
    case icon_size_large:
        return "large";
    case icon_size_extra_large:
        return "extra_large";
    default:
        return uint64_t(size);
    }
}

} // namespace

std::string colour_text(Rgb colour) { return fmt::format("#{:06x}", colour.value & 0xFFFFFF); }

Result<Object> settings_to_json(Settings const& s)
{
    Object object;
    object.reserve(settings_field_count + s.rest.size() + 1);
    object.append("version", uint64_t(s.version));
    object.append("pinned", VUMO_TRY(paths_value(s.pinned)));
    object.append("favorites", s.favorites ? VUMO_TRY(paths_value(*s.favorites)) : Value());
    object.append("quick_access_seen", s.quick_access_seen ? VUMO_TRY(paths_value(*s.quick_access_seen)) : Value());
    object.append("recycle_pinned", s.recycle_pinned);
    object.append("recent", VUMO_TRY(paths_value(s.recent)));
    object.append("tab_layout", choice_name(s.tab_layout));
    object.append("tab_strip_place", choice_name(s.tab_strip_place));
    object.append("one_tab_per_folder", s.one_tab_per_folder);
    object.append("new_tab", choice_name(s.new_tab));
    object.append("last_tab", choice_name(s.last_tab));
    object.append("density", choice_name(s.density));
    object.append("preview_pane", s.preview_pane);
    object.append("external_preview", s.external_preview);
    object.append("external_preview_switch", s.external_preview_switch);
    object.append("search_default", choice_name(s.search_default));
    object.append("global_search", s.global_search);
    object.append("search_skip_build_dirs", s.search_skip_build_dirs);
    object.append("search_history", s.search_history);
    object.append("search_network", VUMO_TRY(paths_value(s.search_network)));
    object.append("search_network_auto", s.search_network_auto);
    object.append("search_network_excluded", VUMO_TRY(paths_value(s.search_network_excluded)));
    object.append("search_skipped_drives", VUMO_TRY(paths_value(s.search_skipped_drives)));
    object.append("search_excluded", VUMO_TRY(paths_value(s.search_excluded)));
    object.append("net_places", VUMO_TRY(paths_value(s.net_places)));
    object.append("net_places_removed", VUMO_TRY(paths_value(s.net_places_removed)));
    object.append("remote_places", VUMO_TRY(list_value(s.remote_places, remote_place_to_json)));
    object.append("insecure_http", texts_value(s.insecure_http));
    object.append("place_names", map_value(s.place_names, [](std::string const& v) { return Value(v); }));
    object.append("favorite_names", map_value(s.favorite_names, [](std::string const& v) { return Value(v); }));
    object.append("theme", choice_name(s.theme));
    object.append("dark_shade", choice_name(s.dark_shade));
    object.append("sidebar_collapsed", s.sidebar_collapsed);
    object.append("sidebar_peek", s.sidebar_peek);
    object.append("sidebar_follow", s.sidebar_follow);
    object.append("collapsed_sections", sections_value(s.collapsed_sections));
    object.append("hidden_sections", sections_value(s.hidden_sections));
    object.append("sidebar_order", texts_value(s.sidebar_order));
    object.append("pane_bar_order", texts_value(s.pane_bar_order));
    object.append("pane_bar_hidden", texts_value(s.pane_bar_hidden));
    object.append("nav_hidden", texts_value(s.nav_hidden));
    object.append("nav_sidebar_top", texts_value(s.nav_sidebar_top));
    object.append("nav_pane_bar", texts_value(s.nav_pane_bar));
    object.append("layout_tip_seen", s.layout_tip_seen);
    object.append("accent", accent_text(s.accent));
    object.append("tint", tint_text(s.tint));
    object.append("material", choice_name(s.material));
    object.append("font", s.font);
    object.append("background_image", s.background_image ? VUMO_TRY(path_to_json(*s.background_image)) : Value());
    object.append("background_opacity", uint64_t(s.background_opacity));
    object.append("ui_scale", uint64_t(s.ui_scale));
    object.append("sidebar_width", float_value(s.sidebar_width));
    object.append("sidebar_split", float_value(s.sidebar_split));
    object.append("show_hidden", s.show_hidden);
    object.append("start_location", choice_name(s.start_location));
    object.append("show_extensions", s.show_extensions);
    object.append("show_thumbnails", s.show_thumbnails);
    object.append("network_thumbnails", s.network_thumbnails);
    object.append("sort_by", choice_name(s.sort_by));
    object.append("sort_descending", s.sort_descending);
    object.append("folders", choice_name(s.folders));
    object.append("default_view", choice_name(s.default_view));
    object.append("default_icon_size", icon_size_value(s.default_icon_size));
    object.append("remember_folder_views", s.remember_folder_views);
    object.append("keep_running", s.keep_running);
    object.append("open_folders_in_vumo", s.open_folders_in_vumo);
    object.append("win_e_opens_vumo", s.win_e_opens_vumo);
    object.append("single_window", s.single_window);
    object.append("nav_scope", choice_name(s.nav_scope));
    object.append("swipe_nav", s.swipe_nav);
    object.append("fast_recycle", s.fast_recycle);
    object.append("fast_copy", s.fast_copy);
    object.append("language", choice_name(s.language));
    object.append("drag_default", choice_name(s.drag_default));
    object.append("confirm_recycle", s.confirm_recycle);
    object.append("warn_extension_change", s.warn_extension_change);
    object.append("queue_same_drive", s.queue_same_drive);
    object.append("verify_copies", s.verify_copies);
    object.append("external_copy", s.external_copy);
    object.append("double_click_up", s.double_click_up);
    object.append("folder_sizes", s.folder_sizes);
    object.append("hide_dotfiles", s.hide_dotfiles);
    object.append("show_protected", s.show_protected);
    object.append("single_click", s.single_click);
    object.append("point_to_select", s.point_to_select);
    object.append("show_checkboxes", s.show_checkboxes);
    object.append("status_chip", s.status_chip);
    object.append("group_rows", s.group_rows);
    object.append("details_tree", s.details_tree);
    object.append("full_dates", s.full_dates);
    object.append("show_modified", s.show_modified);
    object.append("show_created", s.show_created);
    object.append("column_widths", column_widths_to_json(s.column_widths));
    object.append("preview_width", s.preview_width ? Value(uint64_t(*s.preview_width)) : Value());
    object.append("preview_split", s.preview_split ? Value(uint64_t(*s.preview_split)) : Value());
    object.append("preview_info_hidden", s.preview_info_hidden);
    object.append("look_width", s.look_width ? Value(uint64_t(*s.look_width)) : Value());
    object.append("look_height", s.look_height ? Value(uint64_t(*s.look_height)) : Value());
    object.append("column_view_widths", column_view_widths_to_json(s.column_view_widths));
    object.append("show_type", s.show_type);
    object.append("show_size", s.show_size);
    object.append("show_extension", s.show_extension);
    object.append("show_attributes", s.show_attributes);
    object.append("show_link_target", s.show_link_target);
    object.append("show_dimensions", s.show_dimensions);
    object.append("column_order", texts_value(s.column_order));
    object.append("decimal_sizes", s.decimal_sizes);
    object.append("tray_icon", s.tray_icon);
    object.append("menu_hidden", texts_value(s.menu_hidden));
    object.append("menu_order", texts_value(s.menu_order));
    object.append("menu_pinned", texts_value(s.menu_pinned));
    object.append("menu_pin_owners", map_value(s.menu_pin_owners, [](std::string const& v) { return Value(v); }));
    object.append("menu_pin_types", map_value(s.menu_pin_types, texts_value));
    object.append("menu_pin_seen", map_value(s.menu_pin_seen, texts_value));
    object.append("pin_hint_seen", s.pin_hint_seen);
    object.append("expand_more_options", s.expand_more_options);
    object.append("more_options_rows", map_value(s.more_options_rows, [](uint32_t v) { return Value(v); }));
    object.append("mft_list", map_value(s.mft_list, table_time_to_json));
    object.append("shortcuts", map_value(s.shortcuts, texts_value));
    object.append("recent_commands", texts_value(s.recent_commands));
    object.append(
        "update_channel_choice", s.update_channel_choice ? Value(choice_name(*s.update_channel_choice)) : Value());
    object.append("update_auto", s.update_auto);
    object.append("update_checked", s.update_checked ? Value(uint64_t(*s.update_checked)) : Value());
    object.append("update_dismissed", s.update_dismissed ? Value(*s.update_dismissed) : Value());
    object.append("update_route", s.update_route);
    object.append("redirection_guard_by_policy", s.redirection_guard_by_policy);
    object.append("taskbar_pins_id", s.taskbar_pins_id ? Value(*s.taskbar_pins_id) : Value());
    object.append("whats_new_auto", s.whats_new_auto);
    object.append("whats_new_seen", s.whats_new_seen ? Value(*s.whats_new_seen) : Value());
    object.append("whats_new_previewed", s.whats_new_previewed ? Value(*s.whats_new_previewed) : Value());
    object.append("open_with_extra", VUMO_TRY(paths_value(s.open_with_extra)));
    object.append("autostart", s.autostart);
    object.append("start_menu", s.start_menu);
    object.append("start_menu_offered", s.start_menu_offered);
    object.append("onboarding_done", s.onboarding_done);
    object.append("onboarding_offered", s.onboarding_offered);
    object.append("session", VUMO_TRY(session_to_json(s.session)));
    object.append("session_windows", VUMO_TRY(list_value(s.session_windows, session_window_to_json)));
    object.append("window", s.window ? window_place_to_json(*s.window) : Value());
    object.append("properties_window", s.properties_window ? properties_place_to_json(*s.properties_window) : Value());
    for (auto const& member : s.rest)
        object.insert(member.key, member.value);
    return object;
}

void apply_acrylic_rule(Object& object)
{
    auto* material = object.find("material");
    if (!material || !material->is_string() || material->as_string() != choice_name(WindowMaterial::Acrylic))
        return;
    *material = Value(choice_name(WindowMaterial::Mica));
    object.insert("backdrop", "acrylic");
}

Result<std::string> settings_document_text(Settings const& settings)
{
    auto object = VUMO_TRY(settings_to_json(settings));
    apply_acrylic_rule(object);
    std::string text;
    text.reserve(128);
    core::json::append_pretty(text, Value(std::move(object)));
    return text;
}

core::IoResult<void> save_settings(std::string_view path, Settings const& settings)
{
    auto const folder = std::filesystem::path(to_wide_nul(path)).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return std::unexpected(core::IoError::from_kind(
                core::IoErrorKind::Other, fmt::format("cannot create the folder of {}: {}", path, error.message())));
    }
    auto text = settings_document_text(settings);
    if (!text)
        return std::unexpected(
            core::IoError::from_kind(core::IoErrorKind::InvalidInput, std::string(text.error().context())));
    return write_json_atomically(path, with_extension(path, "json.tmp"), std::move(*text));
}

} // namespace vumo::app
