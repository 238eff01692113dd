#include "app/commands/key_bindings.h"
#include "app/display_prefs.h"
#include "app/i18n/interface_language.h"
#include "app/logging.h"
#include "app/settings/hidden_items.h"
#include "app/settings/settings_store.h"
#include "app/start/app_startup.h"
#include "app/start/frame_log.h"
#include "app/start/later_services.h"
#include "app/start/probes.h"
#include "app/start/process_setup.h"
#include "app/start/remote_cache.h"
#include "app/start/small_stores.h"
#include "app/start/start_options.h"
#include "app/start/start_threads.h"
#include "app/start/workspace_window.h"
#include "core/watch/watch_registry.h"
#include "gui/exec/channel.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/window/window.h"
#include "platform/com_ptr.h"
#include "platform/data_folders.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/devnotify.h"
#include "platform/windows/process.h"
#include "platform/windows/winhttp.h"

#include <fmt/format.h>

#include <windows.h>

#include <mutex>
#include <vector>

// UI thread, but for the bodies of the threads started here.

namespace vumo::app {
namespace {

using namespace std::chrono_literals;

std::mutex g_start_instant_mutex;
std::optional<std::chrono::steady_clock::time_point> g_start_instant;

// The names of the threads start-up started, in order, the ended ones too: the loose threads
// themselves are joined and forgotten once they end. Never destroyed, as loose threads may still
// start others while the process ends.
Locked<std::vector<std::string>>& started_names()
{
    static auto* const names = new Locked<std::vector<std::string>>();
    return *names;
}

// Starts a loose thread with the start-up's stack size; the error when it cannot start,
// for the caller's own failure line.
Result<void> spawn_kept_thread(std::string name, Thread::Body body)
{
    VUMO_TRY(spawn_loose(name, std::move(body), start_thread_stack_size));
    started_names().with_locked([&](std::vector<std::string>& names) { names.push_back(std::move(name)); });
    return {};
}

void spawn_planned(StartThreadPlan const& plan, StartThread which, Thread::Body body)
{
    if (plan.starts(which))
        spawn_start_thread(std::string(start_thread_name(which)), std::move(body));
}

// A thread whose failure to start is not worth a line: the work only warms a cache.
void spawn_quietly(StartThreadPlan const& plan, StartThread which, Thread::Body body)
{
    if (plan.starts(which))
        (void)spawn_kept_thread(std::string(start_thread_name(which)), std::move(body));
}

// A foreground task that hands each message of `receiver` to `each` until the channel closes.
template<class T, class F> void serve_each(gui::App& app, Receiver<T> receiver, F each)
{
    app.spawn([rx = gui::Receiver<T>(std::move(receiver)), each = std::move(each)](
                  gui::AsyncApp async) mutable -> gui::Task<void> {
           for (;;) {
               auto next = rx.recv();
               auto item = co_await next;
               if (!item)
                   co_return;
               each(async.app(), std::move(*item));
           }
       })
        .detach();
}

// f(settings, loaded, app) after every change notification of the store, while the store lives.
template<class F> void observe_settings(gui::App& app, gui::Entity<SettingsStore> const& store, F f)
{
    app.observe(store,
           [f = std::move(f)](gui::Entity<SettingsStore> const& notified, gui::App& app) mutable {
               auto const& current = notified.read(app);
               f(current.settings, current.loaded, app);
           })
        .detach();
}

// f(settings, app) now when the settings are loaded, and after every change notification once
// they are.
template<class F> void follow_loaded_settings(gui::App& app, gui::Entity<SettingsStore> const& store, F f)
{
    auto shared = std::make_shared<F>(std::move(f));
    if (auto const& current = store.read(app); current.loaded)
        (*shared)(current.settings, app);
    observe_settings(app, store, [shared](Settings const& settings, bool loaded, gui::App& app) {
        if (loaded)
            (*shared)(settings, app);
    });
}

// The AppUserModelID the process runs under, when Windows gives one.
std::optional<std::string> process_app_user_model_id()
{
    using GetId = HRESULT(WINAPI*)(PWSTR*);
    auto const get_id
        = reinterpret_cast<GetId>(system_dll_function("shell32.dll", "GetCurrentProcessExplicitAppUserModelID"));
    UniqueCoTaskMemory<wchar_t> id;
    if (!get_id || FAILED(get_id(id.put())) || !id)
        return std::nullopt;
    return to_utf8(id.get());
}

// The remote hub's HTTP transport: a WinHTTP session, when winhttp.dll loads and opens one.
HttpHandle open_remote_http_transport()
{
    if (!system_dll_available("winhttp.dll"))
        return nullptr;
    HttpTimeouts timeouts;
    timeouts.connect_ms = 10'000;
    auto session = open_http_session("Vumo", std::nullopt, timeouts);
    if (!session) {
        VUMO_LOG_ERROR("vumo_platform::windows", "WinHTTP unavailable, WebDAV disabled: {}",
            http_error_message(nullptr, session.error().code()));
        return nullptr;
    }
    return *session;
}

// Drive and folder notices from the "device-notify" thread; the views that follow drives and
// renamed folders are drawn again.
void start_device_notices(gui::App& app, StartThreadPlan const& plan, std::shared_ptr<StartServices> const& services)
{
    if (!plan.starts(StartThread::DeviceNotify))
        return;
    auto [sender, receiver] = channel<DeviceNotice>();
    VolumeWatchCalls registry { .release = core::release_volume_watches,
        .reopen = core::reopen_volume_watches,
        .forget = core::forget_released_volume };
    spawn_start_thread(std::string(start_thread_name(StartThread::DeviceNotify)),
        [services, context = DeviceNotifyContext { std::move(sender), std::move(registry) }](
            std::stop_token) mutable { services->watch_device_notices(std::move(context)); });
    services->start_portable_device_watch();
    app.spawn([rx = gui::Receiver<DeviceNotice>(std::move(receiver))](gui::AsyncApp async) -> gui::Task<void> {
           for (;;) {
               auto next = rx.recv();
               if (!co_await next)
                   co_return;
               async.app().redraw_all_windows();
           }
       })
        .detach();
}

void show_tray_icon(StartServices& services, bool shown)
{
    if (auto added = services.set_tray_icon(shown); !added)
        VUMO_LOG_WARN("vumo_app::tray", "cannot add notification area icon");
    else if (shown)
        VUMO_LOG_INFO("vumo_app::tray", "notification area icon added");
}

// The notification-area icon of the resident copy, following its setting, with its menu's task.
void start_tray_icon(gui::App& app, gui::Entity<SettingsStore> const& store, AppStart const& start,
    StartEnvironment const& environment, std::shared_ptr<StartServices> const& services, WindowsFollowers& followers)
{
    if (!tray_icon_wanted(start.resident, environment.no_tray))
        return;
    auto [sender, receiver] = channel<TrayEvent>();
    services->install_tray_menu_builder();
    bool const shown = store.read(app).settings.tray_icon;
    show_tray_icon(*services, shown);
    observe_settings(
        app, store, [services, last = ChangeFollower<bool>(shown)](Settings const& settings, bool, gui::App&) mutable {
            if (auto const changed = last.next(settings.tray_icon))
                show_tray_icon(*services, *changed);
        });
    serve_each(app, std::move(receiver), [](gui::App&, TrayEvent) {});
    app.on_quit([services](gui::App&) { (void)services->set_tray_icon(false); });
    followers.tray = std::move(sender);
}

// Autostart, takeover, the Win+E hook, settings applied to Windows, the global hot key, the folder
// handler, the jump list, the Start menu shortcut and the taskbar pins, in that order.
void start_windows_followers(gui::App& app, gui::Entity<SettingsStore> const& store, AppStart const& start,
    StartEnvironment const& environment, StartThreadPlan const& plan, std::shared_ptr<StartServices> const& services,
    WindowsFollowers& followers)
{
    // Copies: the calls below may change the store.
    Settings const now = store.read(app).settings;
    bool const loaded = store.read(app).loaded;

    // Autostart.
    if (environment.portable) {
        VUMO_LOG_INFO("vumo_app::follow_settings", "portable: no startup shortcut");
    } else {
        follow_loaded_settings(
            app, store, [services, follower = ShortcutFollower()](Settings const& settings, gui::App&) mutable {
                if (auto const on = follower.next(settings.autostart))
                    spawn_start_thread(std::string(start_thread_name(StartThread::Autostart)),
                        [services, on = *on](std::stop_token) { services->write_autostart_entry(on); });
            });
    }

    // Takeover.
    {
        auto [sender, receiver] = channel<TakeoverEvent>();
        serve_each(app, std::move(receiver), [](gui::App&, TakeoverEvent) {});
        followers.takeover = std::move(sender);
        services->start_takeover(now);
        observe_settings(
            app, store, [services](Settings const& settings, bool, gui::App&) { services->start_takeover(settings); });
    }

    // The Win+E hook.
    if (environment.win_e_hook || environment.folder_handler_allowed) {
        auto [sender, receiver] = channel<WinEHookEvent>();
        serve_each(app, std::move(receiver), [](gui::App&, WinEHookEvent) {});
        followers.win_e_hook = std::move(sender);
        observe_settings(app, store,
            [services](Settings const& settings, bool, gui::App&) { services->follow_win_e_hook(settings); });
    }

    // Later changes of the settings, carried over to Windows.
    observe_settings(app, store, [services](Settings const& settings, bool loaded_now, gui::App&) {
        if (loaded_now)
            services->apply_settings_change(settings);
    });

    // The global hot key.
    {
        auto [sender, receiver] = channel<HotKeyPress>();
        serve_each(app, std::move(receiver), [](gui::App&, HotKeyPress) {});
        app.set_global(HotKeyState { .presses = std::move(sender) });
        app.on_quit([services](gui::App& app) { services->release_global_hotkey(app.global<HotKeyState>()); });
        services->on_global_hotkey(now, app.global<HotKeyState>());
        observe_settings(app, store, [services](Settings const& settings, bool, gui::App& app) {
            services->on_global_hotkey(settings, app.global<HotKeyState>());
        });
    }

    // The folder handler.
    if (environment.portable) {
        VUMO_LOG_INFO("vumo_app::platform::windows::folder_handler", "portable: no folder handler registration");
    } else if (auto registrar = services->new_folder_handler(environment.folder_handler_allowed)) {
        if (start.resident) {
            auto [sender, receiver] = channel<MachineClassEvent>();
            spawn_start_thread(std::string(start_thread_name(StartThread::MachineComClass)),
                [services, registrar = *registrar, sender = std::move(sender)](
                    std::stop_token) mutable { services->serve_machine_com_class(registrar, std::move(sender)); });
            app.set_global(MachineClassState {});
            serve_each(app, std::move(receiver), [](gui::App&, MachineClassEvent) {});
        }
        auto [pairs, incoming] = channel<FolderHandlerPair>();
        spawn_start_thread(std::string(start_thread_name(StartThread::FolderHandler)),
            [services, registrar = std::move(*registrar), rx = std::move(incoming)](
                std::stop_token) mutable { services->write_folder_handler(registrar, std::move(rx)); });
        follow_loaded_settings(app, store,
            [pairs = std::move(pairs), last = ChangeFollower<FolderHandlerPair>()](
                Settings const& settings, gui::App&) mutable {
                if (auto const changed = last.next(folder_handler_pair(settings)))
                    pairs.send(*changed);
            });
    }

    // The jump list.
    if (!environment.portable) {
        auto [inputs, incoming] = channel<JumpListInputs>();
        spawn_planned(plan, StartThread::JumpList, [services, rx = std::move(incoming)](std::stop_token) mutable {
            while (auto next = rx.recv())
                services->update_jump_list(*next);
        });
        follow_loaded_settings(app, store,
            [inputs = std::move(inputs), last = ChangeFollower<JumpListInputs>()](
                Settings const& settings, gui::App&) mutable {
                if (auto const changed = last.next(jump_list_inputs(settings)))
                    inputs.send(*changed);
            });
    }

    // The Start menu shortcut of a copy the installer did not install.
    if (!environment.installed_copy) {
        if (environment.portable) {
            VUMO_LOG_INFO("vumo_app::follow_settings", "portable: no Start menu shortcut");
        } else {
            services->follow_start_menu_setting(now.start_menu, loaded);
            observe_settings(app, store, [services](Settings const& settings, bool loaded_now, gui::App&) {
                services->follow_start_menu_setting(settings.start_menu, loaded_now);
            });
        }
    }

    // Taskbar pins, when the process has a taskbar identity.
    if (app.global<StartTablesGlobal>().tables.windows->app_user_model_id()) {
        auto [sender, receiver] = channel<TaskbarPinEvent>();
        services->follow_taskbar_pins_setting(now, loaded);
        observe_settings(app, store, [services](Settings const& settings, bool loaded_now, gui::App&) {
            services->follow_taskbar_pins_setting(settings, loaded_now);
        });
        serve_each(app, std::move(receiver), [](gui::App&, TaskbarPinEvent) {});
        followers.taskbar_pins = std::move(sender);
    }
}

// The computer search over the name index file in the local data folder (none without one).
void start_global_search(gui::App& app, gui::Entity<SettingsStore> const& store, StartEnvironment const& environment,
    std::shared_ptr<StartServices> const& services)
{
    std::optional<std::string> index_file;
    if (environment.local_data_dir)
        index_file = join_path(*environment.local_data_dir, "index.bin");
    observe_settings(app, store, [services](Settings const& settings, bool, gui::App& app) {
        if (app.has_global<GlobalSearch>())
            services->follow_global_search(app.global<GlobalSearch>(), settings);
    });
    app.on_quit([](gui::App& app) {
        if (app.has_global<GlobalSearch>())
            app.global<GlobalSearch>().shut_down = true;
    });
    Settings const settings = store.read(app).settings;
    auto search = services->create_global_search(
        std::move(index_file), settings.search_skipped_drives, settings.search_excluded);
    if (app.has_global<GlobalSearch>())
        app.global<GlobalSearch>() = std::move(search);
    else
        app.set_global(std::move(search));
}

// The update leftovers: "update-cleanup" reports the installers it kept to the update schedule,
// which takes the reports on the UI thread.
void start_update_cleanup(gui::App& app, StartThreadPlan const& plan)
{
    if (!plan.starts(StartThread::UpdateCleanup))
        return;
    auto [sender, receiver] = channel<UpdateReport>();
    spawn_start_thread(std::string(start_thread_name(StartThread::UpdateCleanup)),
        [sender = std::move(sender)](std::stop_token) mutable { clean_update_leftovers(std::move(sender)); });
    app.spawn([rx = gui::Receiver<UpdateReport>(std::move(receiver))](gui::AsyncApp) -> gui::Task<void> {
           for (;;) {
               auto next = rx.recv();
               if (!co_await next)
                   co_return;
           }
       })
        .detach();
}

// UI thread only.
bool g_in_resident_mode = false;

void enter_resident_mode()
{
    if (g_in_resident_mode)
        return;
    g_in_resident_mode = true;
    set_background_priority(true);
    VUMO_LOG_INFO("vumo_app::resident", "no window open: freed caches, lowered memory priority, EcoQoS on");
}

void leave_resident_mode()
{
    if (!g_in_resident_mode)
        return;
    g_in_resident_mode = false;
    set_background_priority(false);
    VUMO_LOG_INFO("vumo_app::resident", "window wanted: normal priority");
}

// The resident copy when its last window has closed: it quits when the user turned background
// residency off, else it stays with its caches freed and its priority lowered.
void watch_last_window(gui::App& app, std::shared_ptr<StartServices> services)
{
    app.on_window_closed([services = std::move(services)](gui::App& app) {
        if (!app.platform().windows().empty())
            return;
        if (!settings_store(app).read(app).settings.keep_running) {
            VUMO_LOG_INFO("vumo_app::resident", "background residency off: last window closed, quitting");
            app.quit();
            return;
        }
        enter_resident_mode();
        // Nobody is looking: the time for an update to install itself.
        if (services->quiet_update_allowed(app))
            services->start_quiet_update(app);
    });
}

} // namespace

std::atomic<uint8_t> g_resident_process = 0;
std::atomic<uint8_t> g_hidden_resident_start = 0;
std::atomic<uint8_t> g_quit_reason = 0;

std::optional<std::chrono::steady_clock::time_point> start_instant()
{
    std::lock_guard lock(g_start_instant_mutex);
    return g_start_instant;
}

void set_start_instant(std::chrono::steady_clock::time_point instant)
{
    std::lock_guard lock(g_start_instant_mutex);
    if (!g_start_instant)
        g_start_instant = instant;
}

Result<void> try_spawn_start_thread(std::string name, Thread::Body body)
{
    return spawn_kept_thread(std::move(name), std::move(body));
}

bool spawn_start_thread(std::string name, Thread::Body body)
{
    if (auto started = spawn_kept_thread(name, std::move(body)); !started) {
        VUMO_LOG_ERROR("vumo_platform", "failed to spawn thread {}: {}", name, started.error());
        return false;
    }
    return true;
}

std::vector<std::string> started_thread_names()
{
    return started_names().with_locked([](std::vector<std::string> const& names) { return names; });
}

void start_resident_service(gui::App& app, ResidentPipe pipe)
{
    auto [sender, receiver] = channel<InstanceRequest>();
    std::wstring own_executable(32768, L'\0');
    own_executable.resize(GetModuleFileNameW(nullptr, own_executable.data(), 32768));
    auto started = spawn_kept_thread(std::string(start_thread_name(StartThread::ResidentService)),
        [pipe = std::move(pipe), sender = std::move(sender), own_executable](std::stop_token stop) mutable {
            run_resident_pipe(std::move(pipe), std::move(sender), std::move(own_executable), stop);
        });
    if (!started) {
        VUMO_LOG_ERROR(
            "vumo_app::platform::windows::pipe", "cannot start resident service thread: {}", started.error());
        return;
    }
    app.spawn([rx = gui::Receiver<InstanceRequest>(std::move(receiver))](gui::AsyncApp async) -> gui::Task<void> {
           for (;;) {
               auto next = rx.recv();
               auto request = co_await next;
               if (!request)
                   co_return;
               gui::App& app = async.app();
               if (auto* open = std::get_if<InstanceOpen>(&*request)) {
                   VUMO_LOG_INFO("vumo_app::resident", "request: open {}", to_utf8(open->path.value_or(L"")));
                   size_t const before = open_workspace_windows(app).size();
                   if (open->target_kind == static_cast<uint8_t>(TargetKind::RecycleBin)) {
                       route_open_request(app, { .target = { OpenTarget::RecycleBin {} } });
                   } else if (open->path && !open->path->empty()) {
                       route_open_request(app, { .target = { OpenTarget::Folder { to_utf8(*open->path) } } });
                   } else {
                       // No place named: a window on the start-up choice of the settings.
                       (void)open_workspace_window(app, { std::nullopt, app.clock().now() });
                   }
                   if (open_workspace_windows(app).size() > before)
                       leave_resident_mode();
               } else if (auto* search = std::get_if<SearchRequest>(&*request)) {
                   // The computer search is not built yet: the request opens a window.
                   VUMO_LOG_INFO("vumo_app::resident", "request: search {}", search->text);
                   if (open_workspace_window(app, { std::nullopt, app.clock().now() }))
                       leave_resident_mode();
               } else {
                   VUMO_LOG_INFO("vumo_app::resident", "request: quit");
                   app.quit();
                   co_return;
               }
           }
       })
        .detach();
}

void on_app_started(AppStart start, gui::App& app)
{
    // The probe workers: type names (with the shell's text language), type icons and
    // thumbnail handlers, each started once per process, all signalling one probe channel.
    auto [notices, probe_channel] = channel<ProbeNotice>();
    start_type_names(notices);
    start_media_probes(notices);
    // A redraw of every window whenever a probe found something; ends when every worker has.
    serve_each(app, std::move(probe_channel), [](gui::App& app, ProbeNotice) { app.redraw_all_windows(); });

    start_app_after_probes(std::move(start), app);
}

void start_app_after_probes(AppStart start, gui::App& app)
{
    start_app_after_probes(std::move(start), app, default_start_services(), read_start_environment());
}

void start_app_after_probes(
    AppStart start, gui::App& app, std::shared_ptr<StartServices> services, StartEnvironment const& environment)
{
    // Whether Windows allows animations; windows follow the flag as they draw.
    read_dynamic_scrollbars();
    // The frame log, when asked for.
    if (environment.frame_log)
        start_frame_log(*environment.frame_log);

    bool const bench = start.bench_run.has_value();
    // The settings store, which starts loading its file.
    auto const store = init_settings_store(app, bench ? std::nullopt : roaming_data_file("settings.json"));
    // The hidden-item rules of every folder listing, now and whenever the settings change.
    follow_hidden_item_settings(app, store);
    // The keymap, rebuilt whenever the settings change.
    start_key_bindings(store, app);
    // The small stores.
    load_small_stores(app, bench);
    // The interface language, now and whenever the setting changes.
    auto* const win32 = dynamic_cast<gui::Win32Platform*>(&app.platform());
    follow_language_setting(app, store, win32 ? &win32->text_system() : nullptr);
    // The updater's route, once the settings are loaded.
    follow_loaded_settings(app, store,
        [services](Settings const& settings, gui::App&) { services->set_update_route(settings.update_route); });

    StartThreadPlan const plan({ .bench_run = bench,
        .resident_pipe = start.resident_pipe.has_value(),
        .frame_log = environment.frame_log.has_value(),
        .portable = environment.portable,
        .folder_handler = environment.folder_handler_allowed });

    // The remote hub: its cache folder, the known SSH hosts, the HTTP transport, the
    // saved passwords and the portable-device worker.
    {
        RemoteHub hub;
        hub.known_hosts = roaming_data_file("known_hosts");
        hub.http_transport = open_remote_http_transport();
        hub.cache_folder = remote_cache_folder();
        auto [requests, worker_requests] = channel<PortableDeviceRequest>();
        if (auto started = spawn_kept_thread(std::string(start_thread_name(StartThread::PortableDevices)),
                [rx = std::move(worker_requests)](
                    std::stop_token) mutable { run_portable_device_worker(std::move(rx)); });
            !started)
            VUMO_LOG_WARN("vumo_remote::wpd", "portable devices: cannot start the thread: {}", started.error());
        hub.portable_devices = std::move(requests);
        hub.credentials = windows_credentials();
        // The saved places' key files and the servers allowed over plain HTTP.
        apply_saved_remote_places(hub.places, store.read(app).settings);
        // The remote cache, pruned of what earlier runs left.
        spawn_planned(plan, StartThread::RemoteCachePrune, [folder = hub.cache_folder](std::stop_token) {
            prune_remote_cache(folder, std::filesystem::file_time_type::clock::now());
        });
        app.set_global(RemoteHubGlobal { std::make_shared<RemoteHub>(std::move(hub)) });
    }
    // Remote-location events.
    {
        auto [sender, receiver] = channel<RemoteEvent>();
        app.set_global(RemoteEvents { std::move(sender) });
        serve_each(app, std::move(receiver), [](gui::App&, RemoteEvent) {});
    }
    // The tables every window reaches files and the system through.
    app.set_global(StartTablesGlobal { build_start_tables(app.global<RemoteHubGlobal>().hub->cache_folder,
        process_app_user_model_id(), app.global<RemoteHubGlobal>().hub->credentials) });
    // The automation host; a request it cannot run yet is answered by its closed reply.
    {
        auto [sender, receiver] = channel<AutomationRequest>();
        app.set_global(AutomationHost { std::move(sender) });
        serve_each(app, std::move(receiver), [](gui::App&, AutomationRequest) {});
        // The host forgets the windows it was asked about once they close; it keeps none yet.
        app.on_window_closed([](gui::App&) {});
    }

    // The first window.
    std::optional<gui::WindowId> window;
    if (!start.start_hidden) {
        std::optional<std::string> path;
        if (start.path && !start.path->empty())
            path = to_utf8(*start.path);
        if (auto opened = open_workspace_window(app, { std::move(path), start.started_at }))
            window = opened->id;
    }
    if (!window && !start.resident) {
        app.quit();
        return;
    }
    // What the first window does not need starts after it is drawn, so that a cold start shows
    // the folder sooner: the notices, the tray icon, the followers, the computer search and the
    // update leftovers.
    if (!bench) {
        // Drive and folder notices.
        start_device_notices(app, plan, services);
        WindowsFollowers followers;
        // The notification-area icon of the resident copy.
        start_tray_icon(app, store, start, environment, services, followers);
        // The followers that carry the settings over to Windows.
        start_windows_followers(app, store, start, environment, plan, services, followers);
        app.set_global(std::move(followers));
        // The computer search.
        start_global_search(app, store, environment, services);
        // The update leftovers and the schedule that takes their report.
        start_update_cleanup(app, plan);
        // What the quiet updater reads. The quit reason is set before the quiet update's
        // handler reads it.
        g_resident_process.store(start.resident ? 1 : 0);
        g_hidden_resident_start.store(start.resident && start.start_hidden ? 1 : 0);
        if (!start.resident)
            app.on_window_closed([](gui::App& app) {
                if (app.platform().windows().empty())
                    g_quit_reason.store(1, std::memory_order_release);
            });
        // A quiet update waits for the quit.
        app.on_quit([services](gui::App&) { services->wait_quiet_update(); });
    }
    // A search text has no computer search to go to yet: it is dropped.

    // The resident service.
    if (start.resident_pipe) {
        start_resident_service(app, std::move(*start.resident_pipe));
        if (start.start_hidden)
            enter_resident_mode();
        watch_last_window(app, services);
    }

    // Warming: a spare shell host after one second, the recycle bins' usage, the menu icons.
    spawn_quietly(plan, StartThread::ShellHostPrewarm, [](std::stop_token) { prewarm_shell_host(1s); });
    spawn_quietly(plan, StartThread::BinUsageWarm, [services](std::stop_token) { services->warm_bin_usage(); });
    spawn_quietly(plan, StartThread::MenuIconsLoad, [services](std::stop_token) { services->load_menu_pin_looks(); });

    // The first window comes to the front with the keyboard: the user just started the program.
    if (!start.start_hidden && window) {
        if (auto* const first = app.platform().find_window(*window))
            first->activate();
    }
}

void run_application(AppStart start)
{
    // The UI thread's apartment, for the shell's objects and drag and drop.
    ComApartment const apartment;
    gui::Win32PlatformOptions options;
    // The resident copy stays when its last window closes; a standalone one ends.
    options.quit_when_last_window_closes = !start.resident;
    auto platform = gui::Win32Platform::create(std::move(options));
    if (!platform) {
        VUMO_LOG_ERROR("vumo_app", "failed to initialize Windows platform: {}", platform.error());
        flush_log(exit_flush_limit);
        return;
    }
    {
        gui::App app(std::move(*platform));
        // The start-up runs as the loop's first work, so that a quit it asks for ends the loop.
        app.spawn([start = std::move(start)](gui::AsyncApp async) mutable -> gui::Task<void> {
               on_app_started(std::move(start), async.app());
               co_return;
           })
            .detach();
        app.run();
    }
    flush_log(exit_flush_limit);
}

} // namespace vumo::app
