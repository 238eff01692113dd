#include "app/start/start_services.h"

#include "app/app_error.h"
#include "app/platform/folder_handler.h"
#include "app/platform/shortcuts.h"
#include "app/settings/settings.h"
#include "app/start/app_start.h"
#include "app/start/app_startup.h"
#include "app/start/later_services.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <utility>

namespace vumo::app {

namespace {

Locked<std::string>& updater_route()
{
    static auto* const route = new Locked<std::string>();
    return *route;
}

} // namespace

StartEnvironment read_start_environment()
{
    StartEnvironment facts;
    facts.portable = portable_data_dir().has_value();
    facts.no_tray = environment_variable("VUMO_NO_TRAY").has_value();
    facts.win_e_hook = environment_variable("VUMO_WIN_E_HOOK").has_value();
    facts.frame_log = environment_variable("VUMO_FRAME_LOG");
    facts.folder_handler_allowed
        = folder_handler_allowed(facts.portable, environment_variable("VUMO_TAKEOVER_TEST_ROOT").has_value(),
            environment_variable("VUMO_NO_FOLDER_HANDLER").has_value());
    facts.installed_copy = installer_present();
    facts.local_data_dir = local_data_dir();
    return facts;
}

bool folder_handler_allowed(bool portable, bool takeover_test_root_set, bool no_folder_handler_set)
{
    return !portable && !takeover_test_root_set && !no_folder_handler_set;
}

FolderHandlerPair folder_handler_pair(Settings const& settings)
{
    return { .open_folders_in_vumo = settings.open_folders_in_vumo, .win_e_opens_vumo = settings.win_e_opens_vumo };
}

JumpListInputs jump_list_inputs(Settings const& settings)
{
    return { .favourites = settings.favorites.value_or(std::vector<Path> {}), .recent = settings.recent };
}

Result<void> StartServices::set_tray_icon(bool shown) { return app::set_tray_icon(shown); }

std::optional<FolderHandler> StartServices::new_folder_handler(bool allowed)
{
    if (!allowed) {
        VUMO_LOG_INFO("vumo_app::platform::windows::folder_handler", "folder handler: disabled by the environment");
        return std::nullopt;
    }
    std::string executable = executable_path();
    auto backup_file = roaming_data_file("folder-handler-backup.json");
    if (executable.empty() || !backup_file)
        return std::nullopt;
    return FolderHandler { .executable = std::move(executable), .backup_file = std::move(backup_file) };
}

void StartServices::write_folder_handler(FolderHandler const& registrar, Receiver<FolderHandlerPair> pairs)
{
    run_folder_handler(registrar, std::move(pairs));
}

void StartServices::watch_device_notices(DeviceNotifyContext context) { device_notify_thread(std::move(context)); }

GlobalSearch StartServices::create_global_search(
    std::optional<std::string> index_file, std::vector<std::string> skipped_drives, std::vector<std::string> excluded)
{
    return { .index_file = std::move(index_file),
        .skipped_drives = std::move(skipped_drives),
        .excluded = std::move(excluded) };
}

void StartServices::follow_global_search(GlobalSearch& search, Settings const& settings)
{
    search.skipped_drives = settings.search_skipped_drives;
    search.excluded = settings.search_excluded;
}

void StartServices::set_update_route(std::string const& route)
{
    updater_route().with_locked([&](std::string& current) {
        if (current != route)
            current = route;
    });
}

void StartServices::wait_quiet_update()
{
    // No quiet update is ever pending before the updater exists; the reason is still taken.
    (void)g_quit_reason.exchange(0, std::memory_order_acq_rel);
}

std::shared_ptr<StartServices> default_start_services()
{
    static auto const services = std::make_shared<StartServices>();
    return services;
}

std::string update_route()
{
    return updater_route().with_locked([](std::string const& route) { return route; });
}

void StartServices::write_autostart_entry(bool on)
{
    if (auto written = set_autostart(on, program_app_id()); !written)
        VUMO_LOG_WARN("vumo_app::follow_settings", "autostart shortcut not updated: {}", written.error());
}

void StartServices::follow_start_menu_setting(bool start_menu, bool loaded)
{
    if (!loaded)
        return;
    if (auto const on = m_start_menu.next(start_menu))
        spawn_start_thread("start-menu", [on = *on](std::stop_token) {
            if (auto written = set_start_menu_shortcut(on, program_app_id()); !written)
                VUMO_LOG_WARN("vumo_app::follow_settings", "Start menu shortcut not updated: {}", written.error());
        });
}

void StartServices::follow_taskbar_pins_setting(Settings const& settings, bool loaded)
{
    if (!loaded || std::exchange(m_taskbar_pins_visited, true))
        return;
    if (!taskbar_pins_need_id(settings.taskbar_pins_id, program_app_id()))
        return;
    spawn_start_thread("taskbar-pins", [](std::stop_token) {
        if (auto given = give_taskbar_pins_app_id(program_app_id()); !given)
            VUMO_LOG_WARN("vumo_app::follow_settings", "taskbar pins not given Vumo's ID: {}", given.error());
    });
}

std::optional<bool> ShortcutFollower::next(bool autostart)
{
    bool const first = !m_last;
    if (!first && *m_last == autostart)
        return std::nullopt;
    m_last = autostart;
    if (first && !autostart)
        return std::nullopt;
    return autostart;
}

} // namespace vumo::app
