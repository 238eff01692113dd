#include "app/commands/key_bindings.h"
#include "app/display_prefs.h"
#include "app/i18n/interface_language.h"
#include "app/i18n/translate.h"
#include "app/logging.h"
#include "app/settings/settings_store.h"
#include "app/start/app_startup.h"
#include "app/start/later_services.h"
#include "app/start/remote_cache.h"
#include "app/start/start_threads.h"
#include "app/startup.h"
#include "app/version.h"
#include "core/watches/watch_registry.h"
#include "gui/element/div.h"
#include "gui/exec/channel.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/window/window.h"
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

Locked<std::vector<Thread>>& kept_threads()
{
    static auto* const kept = new Locked<std::vector<Thread>>();
    return *kept;
}

// The threads started here are never joined: they end with their work or with the process.
void keep_running(Thread thread)
{
    kept_threads().with_locked([&](std::vector<Thread>& threads) { threads.push_back(std::move(thread)); });
}

// Starts a thread with the start-up's stack size and keeps it; the error when it cannot start,
// for the caller's own failure line.
Result<void> spawn_kept_thread(std::string name, Thread::Body body)
{
    auto thread = Thread::spawn(std::move(name), std::move(body), start_thread_stack_size);
    if (!thread)
        return thread.error();
    keep_running(std::move(*thread));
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
            http_error_message(nullptr, session.error()));
        return nullptr;
    }
    return *session;
}

// Drive and folder notices from the "device-notify" thread; the views that follow drives and
// renamed folders are drawn again.
void start_device_notices(gui::App& app, StartThreadPlan const& plan)
{
    if (!plan.starts(StartThread::DeviceNotify))
        return;
    auto [sender, receiver] = channel<DeviceNotice>();
    VolumeWatchCalls registry { .release = core::release_volume_watches,
        .reopen = core::reopen_volume_watches,
        .forget = core::forget_released_volume };
    spawn_start_thread(std::string(start_thread_name(StartThread::DeviceNotify)),
        [context = DeviceNotifyContext { std::move(sender), std::move(registry) }](
            std::stop_token) mutable { device_notify_thread(std::move(context)); });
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

// The notification-area icon of the resident copy.
void start_tray_icon(AppStart const& start, bool shown)
{
    if (!tray_icon_wanted(start.resident, std::getenv("VUMO_NO_TRAY") != nullptr))
        return;
    auto const added = set_tray_icon(shown);
    if (!added)
        VUMO_LOG_WARN("vumo_app::tray", "cannot add notification area icon");
    else if (shown)
        VUMO_LOG_INFO("vumo_app::tray", "notification area icon added");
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

gui::AnyElement location_view(std::string const& location)
{
    return gui::into_any_element(
        gui::div()
            .size_full()
            .flex()
            .flex_col()
            .gap(gui::px(12))
            .p(gui::px(24))
            .bg(gui::rgb(0xFFFFFF))
            .text_color(gui::rgb(0x1F1F1F))
            .child(gui::div().text_size(gui::px(20)).child(fmt::format("Vumo {}", version_text())))
            .child(gui::div().child(location)));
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
// residency off, else it stays with its caches freed and its priority lowered. The windows are
// looked at twice a second; the framework tells nobody when one closes.
void watch_last_window(gui::App& app, bool already_resident)
{
    if (!dynamic_cast<gui::Win32Platform*>(&app.platform()))
        return;
    app.spawn([resident = already_resident](gui::AsyncApp async) mutable -> gui::Task<void> {
           for (;;) {
               co_await gui::timer(500ms);
               gui::App& app = async.app();
               bool const no_window = static_cast<gui::Win32Platform&>(app.platform()).windows().empty();
               if (!no_window) {
                   resident = false;
                   continue;
               }
               if (resident)
                   continue;
               if (!settings_store(app).read(app).settings.keep_running) {
                   VUMO_LOG_INFO("vumo_app::resident", "background residency off: last window closed, quitting");
                   app.quit();
                   co_return;
               }
               enter_resident_mode();
               resident = true;
           }
       })
        .detach();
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
    return kept_threads().with_locked([](std::vector<Thread> const& threads) {
        std::vector<std::string> names;
        for (auto const& thread : threads)
            names.emplace_back(thread.name());
        return names;
    });
}

std::optional<gui::WindowId> open_location_window(gui::App& app, std::optional<std::wstring> const& path)
{
    std::string const location = path && !path->empty()
        ? translate_or_key("start.location", { { "path", to_utf8(*path) } })
        : translate_or_key("start.no_location");
    gui::WindowOptions options;
    options.title = "Vumo";
    options.viewport = { 960, 640 };
    options.custom_titlebar = false;
    auto id = app.open_window(options, [location](gui::Window& window, gui::App&) {
        if (window.reduced_motion() == motion_enabled())
            window.set_reduced_motion(!motion_enabled());
        return location_view(location);
    });
    if (!id) {
        VUMO_LOG_ERROR("vumo_app", "cannot open a window: {}", id.error());
        return std::nullopt;
    }
    return *id;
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
               if (auto* open = std::get_if<OpenRequest>(&*request)) {
                   VUMO_LOG_INFO("vumo_app::resident", "request: open {}", to_utf8(open->path.value_or(L"")));
                   if (open_location_window(app, open->path))
                       leave_resident_mode();
               } else if (auto* search = std::get_if<SearchRequest>(&*request)) {
                   // The computer search is not built yet: the request opens a window.
                   VUMO_LOG_INFO("vumo_app::resident", "request: search {}", search->text);
                   if (open_location_window(app, std::nullopt))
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
    // 1 to 4. The type names of the shell, their worker, and a redraw whenever names arrive.
    app.spawn([rx = gui::Receiver<core::TypeNameNotice>(on_app_started())](gui::AsyncApp async) -> gui::Task<void> {
           for (;;) {
               auto next = rx.recv();
               if (!co_await next)
                   co_return;
               async.app().redraw_all_windows();
           }
       })
        .detach();

    start_app_after_probes(std::move(start), app);
}

void start_app_after_probes(AppStart start, gui::App& app)
{
    // 5. Whether Windows allows animations; windows follow the flag as they draw.
    read_dynamic_scrollbars();

    bool const bench = start.bench_run.has_value();
    // 7. The settings store, which starts loading its file.
    auto const store = init_settings_store(app, bench ? std::nullopt : roaming_data_file("settings.json"));
    // 8. The keymap, rebuilt whenever the settings change.
    start_key_bindings(store, app);
    // 10, 11. The interface language, now and whenever the setting changes.
    auto* const win32 = dynamic_cast<gui::Win32Platform*>(&app.platform());
    follow_language_setting(app, store, win32 ? &win32->text_system() : nullptr);

    StartThreadPlan const plan({ .bench_run = bench, .resident_pipe = start.resident_pipe.has_value() });

    // 13 to 17. The remote hub: its cache folder, the known SSH hosts, the HTTP transport and the
    // portable-device worker.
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
        // 20. The remote cache, pruned of what earlier runs left.
        spawn_planned(plan, StartThread::RemoteCachePrune, [folder = hub.cache_folder](std::stop_token) {
            prune_remote_cache(folder, std::filesystem::file_time_type::clock::now());
        });
        app.set_global(std::move(hub));
    }

    if (!bench) {
        // 24. Drive and folder notices.
        start_device_notices(app, plan);
        // 25. The notification-area icon of the resident copy.
        start_tray_icon(start, settings_store(app).read(app).settings.tray_icon);
        // 36, 39. The update leftovers and the schedule that takes their report.
        start_update_cleanup(app, plan);
    }

    // 38, 39. What the quiet updater reads.
    g_resident_process.store(start.resident ? 1 : 0);
    g_hidden_resident_start.store(start.resident && start.start_hidden ? 1 : 0);
    if (!start.resident)
        app.on_quit([](gui::App&) { g_quit_reason.store(1, std::memory_order_release); });

    // 40. The first window.
    std::optional<gui::WindowId> window;
    if (!start.start_hidden)
        window = open_location_window(app, start.path);
    if (!window && !start.resident) {
        app.quit();
        return;
    }
    // 41. A search text has no computer search to go to yet: it is dropped.

    // 42. The resident service.
    if (start.resident_pipe) {
        start_resident_service(app, std::move(*start.resident_pipe));
        if (start.start_hidden)
            enter_resident_mode();
        watch_last_window(app, start.start_hidden);
    }

    // 43. Warming: a spare shell host after one second, the recycle bins' usage, the menu icons.
    spawn_quietly(plan, StartThread::ShellHostPrewarm, [](std::stop_token) { prewarm_shell_host(1s); });
    spawn_quietly(plan, StartThread::BinUsageWarm, [](std::stop_token) {});
    spawn_quietly(plan, StartThread::MenuIconsLoad, [](std::stop_token) {});
}

void run_application(AppStart start)
{
    // The UI thread's apartment, for the shell's objects and drag and drop.
    HRESULT const apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    gui::Win32PlatformOptions options;
    // The resident copy stays when its last window closes; a standalone one ends.
    options.quit_when_last_window_closes = !start.resident;
    auto platform = gui::Win32Platform::create(std::move(options));
    if (!platform) {
        VUMO_LOG_ERROR("vumo_app", "failed to initialize Windows platform: {}", platform.error());
        flush_log(200ms);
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
    flush_log(200ms);
    if (SUCCEEDED(apartment))
        CoUninitialize();
}

} // namespace vumo::app
