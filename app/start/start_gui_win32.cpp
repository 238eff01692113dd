#include "app/display_prefs.h"
#include "app/logging.h"
#include "app/platform/shortcuts.h"
#include "app/start/app_start.h"
#include "app/start/app_startup.h"
#include "app/start/hand_off.h"
#include "app/start/start_checks.h"
#include "app/start/start_gui.h"
#include "app/start/start_steps.h"
#include "app/start/window_identity.h"
#include "app/thumb_host/thumb_host_process.h"
#include "app/video_host/video_host_process.h"
#include "gui/app/app.h"
#include "gui/platform/win32/win32_platform.h"
#include "platform/current_locale.h"
#include "platform/data_folders.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/thread.h"
#include "platform/ui_language.h"
#include "platform/utf.h"
#include "platform/windows/process.h"

#include <fmt/format.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <vector>

// Main thread only. Each step that fails is logged (or dropped where that is said) and the start
// goes on; only the ways out named in start_gui end it early.

namespace vumo::app {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view app_target = "vumo_app";

std::vector<std::wstring> own_arguments()
{
    int count = 0;
    UniqueLocalMemory<wchar_t*> const list(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> args;
    if (!list)
        return args;
    for (int i = 1; i < count; ++i)
        args.emplace_back(list.get()[i]);
    return args;
}

std::optional<std::wstring> executable_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD const length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            return std::nullopt;
        path.resize(path.size() * 2);
    }
}

bool environment_variable_set(wchar_t const* name)
{
    // Any value counts, the empty one included.
    return GetEnvironmentVariableW(name, nullptr, 0) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

uint64_t wall_clock_millis()
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    return unix_millis_from_file_time((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

void set_taskbar_identity()
{
    // Looked up at run time: the call lives in shell32, which a bare system may lack it in.
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    auto const set_id
        = reinterpret_cast<SetId>(system_dll_function("shell32.dll", "SetCurrentProcessExplicitAppUserModelID"));
    HRESULT const result = set_id ? set_id(to_wide_nul(program_app_id()).c_str()) : E_NOTIMPL;
    if (FAILED(result))
        VUMO_LOG_WARN("vumo_platform::windows::app_id", "no AppUserModelID for the process: {}",
            Error::from_hresult(result, "SetCurrentProcessExplicitAppUserModelID"));
}

std::optional<std::wstring> absolute_path(std::wstring const& path)
{
    DWORD const needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::nullopt;
    std::wstring full(needed, L'\0');
    DWORD const length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::nullopt;
    full.resize(length);
    return full;
}

bool is_absolute(std::wstring const& path)
{
    return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) || path.starts_with(L"\\\\");
}

void run_quit()
{
    auto const executable = executable_path();
    if (!executable)
        return;
    auto const outcome = quit_running_instance(instance_pipe_name(), *executable, 10s);
    switch (outcome.state) {
    case QuitState::Gone:
        VUMO_LOG_INFO(app_target, "--quit: resident Vumo gone");
        break;
    case QuitState::StillRunning:
        VUMO_LOG_INFO(app_target, "--quit: resident Vumo still running");
        break;
    case QuitState::AnotherCopy:
        VUMO_LOG_INFO(app_target, "--quit: the resident Vumo is another copy ({}), left running",
            to_utf8(outcome.other_executable));
        break;
    }
}

// The pipe work of the hand-off on this machine.
class WindowsResidentLink final : public ResidentLink {
public:
    WindowsResidentLink(std::wstring name, StartChecks& checks)
        : m_name(std::move(name))
        , m_checks(checks)
    {
    }
    HandOffResult send(InstanceRequest const& request) override { return send_to_resident(m_name, request); }
    bool create_first_instance() override
    {
        auto pipe = app::create_first_instance(m_name);
        if (!pipe)
            return false;
        m_pipe = std::move(*pipe);
        return true;
    }
    void close_first_instance() override { m_pipe.reset(); }
    bool relaunch_unelevated() override { return m_checks.relaunch_unelevated(); }
    void flush_log() override { app::flush_log(exit_flush_limit); }
    std::optional<ResidentPipe> take_pipe() { return std::exchange(m_pipe, std::nullopt); }

private:
    std::wstring m_name;
    StartChecks& m_checks;
    std::optional<ResidentPipe> m_pipe;
};

// The thread "shell-window" for a folder target: registers the folder's shell window so that
// shell views see the folder open. The registration is not built yet: the thread only tells a
// folder from anything else.
std::optional<Thread> start_shell_window_thread(std::wstring path)
{
    auto thread = Thread::spawn("shell-window", [path = std::move(path)](std::stop_token) {
        DWORD const attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            VUMO_LOG_INFO("vumo_platform::windows::openinfolder", "shell window: none for {}", to_utf8(path));
    });
    if (!thread)
        return std::nullopt;
    return std::move(*thread);
}

void run_child_role(ChildRole role)
{
    if (role == ChildRole::ThumbHost) {
        run_thumb_host();
        return;
    }
    if (role == ChildRole::VideoHost) {
        run_video_host();
        return;
    }
    std::fprintf(stderr, "vumo: the shell host is not built yet\n");
}

void leave(std::optional<Thread>& shell_window)
{
    // Not joined: the start ends without waiting for the shell window.
    if (shell_window)
        let_loose(std::move(*shell_window));
}

} // namespace

void start_gui(StartOptions options)
{
    auto const args = own_arguments();
    if (ChildRole const role = child_role(args); role != ChildRole::None) {
        run_child_role(role);
        return;
    }

    // After an update: wait for the copy this one replaces.
    if (auto const predecessor = after_update_process(args))
        wait_for_process(*predecessor, 15s);
    // The start instant and the start time.
    auto const started_at = std::chrono::steady_clock::now();
    if (!options.background)
        set_start_instant(started_at);
    uint64_t const start_time_ms = wall_clock_millis();
    // Logging.
    init_logging(local_data_dir());
    // The taskbar identity.
    set_taskbar_identity();
    clear_identity_when_windows_end();
    // Windows' display preferences, before anything draws or animates.
    read_dynamic_scrollbars();
    // The UI language.
    set_current_locale(ui_language());
    // The path in its absolute form.
    if (options.path && !options.path->empty()) {
        if (auto full = absolute_path(*options.path))
            options.path = std::move(*full);
    }
    // --quit ends the resident copy and this start.
    if (options.quit) {
        run_quit();
        return;
    }
    // The redirection guard and elevation; a start by COM skips both.
    std::wstring const pipe_name = instance_pipe_name();
    auto const checks = make_start_checks(pipe_name);
    ElevationStanding elevation;
    if (!options.embedding) {
        if (checks->redirection_guard_ends_start())
            return;
        auto const standing = checks->elevation();
        if (!standing)
            return;
        elevation = *standing;
    }

    // The shell window for a folder target.
    std::optional<Thread> shell_window;
    ShellWindowFacts facts;
    facts.path_absolute = options.path && is_absolute(*options.path);
    facts.background = options.background;
    facts.quit = options.quit;
    facts.new_window = options.new_window;
    facts.target_kind = static_cast<uint8_t>(options.target_kind);
    facts.bench = options.bench.has_value();
    facts.no_shell_window_set = environment_variable_set(L"VUMO_NO_SHELL_WINDOW");
    if (wants_shell_window(facts)) {
        if (log::enabled(log::Level::Info, "vumo_app::open_request"))
            VUMO_LOG_INFO("vumo_app::open_request", "opened with {}", debug_argument_list(args));
        shell_window = start_shell_window_thread(*options.path);
    }

    // The hand-off to the resident copy, or becoming it.
    std::optional<uint8_t> const bench
        = options.bench ? std::optional(static_cast<uint8_t>(*options.bench)) : std::nullopt;
    InstanceOpen open;
    open.path = options.path;
    open.bench_out = options.bench_out;
    open.start_time_ms = start_time_ms;
    open.new_window = options.new_window;
    open.target_kind = static_cast<uint8_t>(options.target_kind);
    open.bench = bench_mode_for_request(bench);
    HandOffInput input;
    input.background = options.background;
    input.embedding = options.embedding;
    input.resident = options.resident;
    input.request = request_for_start(options.search, std::move(open));
    input.elevation = elevation;
    WindowsResidentLink link(pipe_name, *checks);
    HandOffWay const way = hand_off(input, link);
    if (way == HandOffWay::Delivered) {
        if (shell_window)
            shell_window->join();
        flush_log(exit_flush_limit);
        return;
    }
    if (ends_start(way)) {
        leave(shell_window);
        return;
    }
    if (way == HandOffWay::ForwardingCopy) {
        // The folder class is not served by this program yet, so a copy started by COM that
        // cannot own the pipe has nothing to do.
        VUMO_LOG_INFO("vumo_app::platform::windows::folder_com", "folder COM: idle, the forwarding Vumo exits");
        leave(shell_window);
        return;
    }
    auto pipe = link.take_pipe();

    // The mode line.
    if (pipe)
        VUMO_LOG_INFO(app_target, "resident mode");
    else
        VUMO_LOG_INFO(app_target, "standalone mode");

    // The UI framework.
    AppStart start;
    if (bench && *bench <= 2)
        start.bench_run = BenchRun { *bench, options.bench_out, {} };
    start.path = std::move(options.path);
    start.search = std::move(options.search);
    start.resident = pipe.has_value();
    start.resident_pipe = std::move(pipe);
    start.started_at = started_at;
    start.start_hidden = options.background || options.embedding;
    start.target_kind = static_cast<uint8_t>(options.target_kind);
    run_application(std::move(start));
    leave(shell_window);
}

} // namespace vumo::app
