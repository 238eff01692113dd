#pragma once

// The services of later subsystems that the application start-up calls to carry settings over to
// Windows (tray icon, takeover, the Win+E hook, the global hot key, the folder handler, the jump
// list, Start menu and taskbar pins, autostart), the computer search and the updater's call
// points, and the facts of the process it reads (environment variables, portable mode, the
// install). The defaults do the least: the start-up keeps every call, channel, thread and task in
// its place, but nothing is written into Windows yet (no shortcut, registration or hook), because
// writing half of such a registration would take folder opening away from File Explorer without
// giving it a working replacement. Tests put a recording fake in their place.

#include "app/forward.h"
#include "gui/forward.h"
#include "platform/channel.h"
#include "platform/error.h"
#include "platform/windows/devnotify.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::core {
class RegistryAccess;
} // namespace vumo::core

namespace vumo::app {

class FolderHandlerWork;

// Read once at start.
struct StartEnvironment {
    bool portable = false;
    bool no_tray = false; // VUMO_NO_TRAY present, whatever its value (the empty one included)
    bool win_e_hook = false; // VUMO_WIN_E_HOOK present, whatever its value
    std::optional<std::string> frame_log; // the value of VUMO_FRAME_LOG: the frame log's file
    bool folder_handler_allowed = false;
    bool installed_copy = false; // the installer's "unins000.exe" lies beside the executable
    std::optional<std::string> local_data_dir;
};
StartEnvironment read_start_environment();

// The folder handler may be served and written: not in portable mode, and neither
// VUMO_TAKEOVER_TEST_ROOT nor VUMO_NO_FOLDER_HANDLER is set.
bool folder_handler_allowed(bool portable, bool takeover_test_root_set, bool no_folder_handler_set);

// The folder-handler registrar: the executable and the backup file beside the settings file, and
// what the "folder-handler" thread works through (app/platform/folder_handler.h).
struct FolderHandler {
    std::string executable;
    std::optional<std::string> backup_file;
    // The registry of the thread's reads and restores; none: the current user's.
    core::RegistryAccess const* registry = nullptr;
    // The registration's writes and backup; none: this build's (unbuilt_folder_handler_work).
    std::shared_ptr<FolderHandlerWork> work;
    // Whether a folder open through the program's COM class reaches this executable, when the
    // start-up has a way to ask.
    std::function<bool(std::string const&)> com_reaches;
    // Whether a program file is there; none: the file system is asked.
    std::function<bool(std::string const&)> program_exists;
    // Where the take-over's turns are told (0 on at the start, 1 on again, 2 off), when anyone listens.
    std::optional<Sender<uint8_t>> outcomes;
};

// What the "folder-handler" thread follows.
struct FolderHandlerPair {
    bool open_folders_in_vumo = false;
    bool win_e_opens_vumo = false;
    friend bool operator==(FolderHandlerPair const&, FolderHandlerPair const&) = default;
};
FolderHandlerPair folder_handler_pair(Settings const& settings);

// What the jump list is built from: the pinned folders and the recent ones.
struct JumpListInputs {
    std::vector<std::string> favourites;
    std::vector<std::string> recent;
    friend bool operator==(JumpListInputs const&, JumpListInputs const&) = default;
};
JumpListInputs jump_list_inputs(Settings const& settings);

// The messages of the foreground tasks the start-up starts. Their content belongs to the
// subsystems that send them; each task's sender is kept in a global of the application for them.
enum class TrayEvent : uint8_t { Open, Takeover, Quit, Update };
struct TakeoverEvent { };
struct WinEHookEvent { };
struct HotKeyPress { };
struct MachineClassEvent { };
struct TaskbarPinEvent { };

// The senders of the Windows integration's tasks, a global of the application.
struct WindowsFollowers {
    Sender<TrayEvent> tray;
    Sender<TakeoverEvent> takeover;
    Sender<WinEHookEvent> win_e_hook;
    Sender<TaskbarPinEvent> taskbar_pins;
};

// The global hot key's state, a global of the application.
struct HotKeyState {
    Sender<HotKeyPress> presses;
    std::optional<std::string> registered; // the keystroke registered with Windows
};

// The machine-wide folder class's state, a global of the resident copy.
struct MachineClassState {
    bool served = false;
};

// The computer search's state, the global `GlobalSearch`.
struct GlobalSearch {
    std::optional<std::string> index_file;
    std::vector<std::string> skipped_drives;
    std::vector<std::string> excluded;
    bool shut_down = false;
};

// The autostart or Start-menu setting as its follower sees it once the settings are loaded: the
// value to write when it changed; at the very first look only a shortcut that is on is written
// (off is what a program without one already has, and a start never removes one).
class ShortcutFollower {
public:
    std::optional<bool> next(bool autostart);

private:
    std::optional<bool> m_last;
};

class StartServices {
public:
    virtual ~StartServices() = default;

    // The notification-area icon: shows or removes it.
    virtual Result<void> set_tray_icon(bool shown);
    // Installs the tray menu's builder as the process-wide one, unless one is installed.
    virtual void install_tray_menu_builder() { }

    // Starts or stops the File Explorer takeover as the settings say.
    virtual void start_takeover(Settings const&) { }
    // The Win+E hook follows the settings.
    virtual void follow_win_e_hook(Settings const&) { }
    // Carries a change of the settings over to Windows.
    virtual void apply_settings_change(Settings const&) { }
    // The body of "autostart": creates or removes the program's autostart entry.
    virtual void write_autostart_entry(bool on);
    // Rebuilds the taskbar jump list, on the "jump-list" thread.
    virtual void update_jump_list(JumpListInputs const&) { }
    // The body of "menu-icons-load".
    virtual void load_menu_pin_looks() { }

    // Registers the global hot key the settings name, or removes it.
    virtual void on_global_hotkey(Settings const&, HotKeyState&) { }
    // The quit handler that releases the hot key.
    virtual void release_global_hotkey(HotKeyState& state) { state.registered.reset(); }
    // The Start-menu shortcut follows the setting once the settings are loaded ("start-menu").
    virtual void follow_start_menu_setting(bool start_menu, bool loaded);
    // Once per run, after the settings are loaded: the taskbar pins are given this copy's ID
    // unless the settings say they have it ("taskbar-pins").
    virtual void follow_taskbar_pins_setting(Settings const& settings, bool loaded);

    // The registrar, or none (logged) when the folder handler is not allowed.
    virtual std::optional<FolderHandler> new_folder_handler(bool allowed);
    // The body of "folder-handler": takes each pair until every sender is gone.
    virtual void write_folder_handler(FolderHandler const&, Receiver<FolderHandlerPair> pairs);
    // The body of "machine-com-class".
    virtual void serve_machine_com_class(FolderHandler const&, Sender<MachineClassEvent>) { }

    virtual GlobalSearch create_global_search(std::optional<std::string> index_file,
        std::vector<std::string> skipped_drives, std::vector<std::string> excluded);
    // The computer search follows the settings.
    virtual void follow_global_search(GlobalSearch& search, Settings const& settings);

    // The body of "device-notify": Windows' drive, device and rename notices, sent on until the
    // process ends.
    virtual void watch_device_notices(DeviceNotifyContext context);
    virtual void start_portable_device_watch() { }

    // The updater's route: replaced only when it differs.
    virtual void set_update_route(std::string const& route);
    // The quit handler of the quiet update; reads and clears the quit reason.
    virtual void wait_quiet_update();
    // Whether an available release may install itself without a window, and the start of that.
    virtual bool quiet_update_allowed(gui::App&) { return false; }
    virtual void start_quiet_update(gui::App&) { }
    // The body of "bin-usage-warm".
    virtual void warm_bin_usage() { }

private:
    ShortcutFollower m_start_menu;
    bool m_taskbar_pins_visited = false;
};

// The services the program runs with.
std::shared_ptr<StartServices> default_start_services();

// The updater's current route, as set_update_route left it.
std::string update_route();

// Follows one value: gives the new value when it differs from the last one given (none given
// before counts as different).
template<class T> class ChangeFollower {
public:
    ChangeFollower() = default;
    explicit ChangeFollower(T applied)
        : m_last(std::move(applied))
    {
    }
    std::optional<T> next(T const& current)
    {
        if (m_last && *m_last == current)
            return std::nullopt;
        m_last = current;
        return current;
    }

private:
    std::optional<T> m_last;
};

} // namespace vumo::app
