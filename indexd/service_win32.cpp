#include "indexd/cli.h"
#include "indexd/power.h"
#include "indexd/server.h"
#include "indexd/service.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::service";
constexpr std::chrono::seconds service_idle_timeout { 300 };
constexpr DWORD pending_wait_hint_ms = 3'000;

// Writes the records to the log file, one line each; the file handle is the sink's.
class LogFileSink final : public log::Sink {
public:
    explicit LogFileSink(UniqueFile file)
        : m_file(std::move(file))
    {
    }
    void write(log::Record const& record) override
    {
        auto const seconds
            = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
        std::string const line = indexd_log_line(seconds, record.level, record.message);
        std::lock_guard lock(m_lock);
        DWORD written = 0;
        WriteFile(m_file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

private:
    std::mutex m_lock;
    UniqueFile m_file;
};

// Process-wide state of the running service. The `run` command fills the hand-off slot before the
// dispatcher starts the service main, which empties it; the status handle and the server are
// published once by the service main and read by the control handler.
struct ServiceSlots {
    std::mutex lock;
    std::optional<IndexdConfig> hand_off;
    SERVICE_STATUS_HANDLE status = nullptr;
    std::shared_ptr<IndexdServer> server;
    bool server_published = false;
    // A stop that came before the server existed; the service main stops the server on creation.
    bool stop_asked = false;
};

// Never destroyed: the main thread leaves the dispatcher, and may end the process, as soon as the
// service reports that it stopped, while the service-main thread is still on its way out.
ServiceSlots& slots()
{
    static auto* s_slots = new ServiceSlots;
    return *s_slots;
}

void report_service_state(DWORD state, DWORD exit_code)
{
    SERVICE_STATUS_HANDLE status;
    {
        std::lock_guard lock(slots().lock);
        status = slots().status;
    }
    if (!status)
        return;
    SERVICE_STATUS record {};
    record.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    record.dwCurrentState = state;
    record.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    record.dwWin32ExitCode = exit_code;
    record.dwServiceSpecificExitCode = 0;
    record.dwCheckPoint = 0;
    record.dwWaitHint = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? pending_wait_hint_ms : 0;
    if (!SetServiceStatus(status, &record))
        VUMO_LOG_WARN(log_target, "cannot report service state {}: {}", state, windows_error_text(GetLastError()));
}

DWORD WINAPI control_handler(DWORD control, DWORD, void*, void*) { return handle_service_control(control); }

void WINAPI run_index_service(DWORD, wchar_t**)
{
    std::wstring const name = to_wide_nul(service_name);
    SERVICE_STATUS_HANDLE const status = RegisterServiceCtrlHandlerExW(name.c_str(), control_handler, nullptr);
    if (!status)
        return;
    std::optional<IndexdConfig> config;
    {
        std::lock_guard lock(slots().lock);
        slots().status = status;
        config = std::exchange(slots().hand_off, std::nullopt);
    }
    report_service_state(SERVICE_START_PENDING, 0);
    if (!config) {
        report_service_state(SERVICE_STOPPED, 1);
        return;
    }
    config->idle_timeout = service_idle_timeout;
    lower_process_weight();

    auto server = new_index_server(std::move(*config));
    bool stop_now = false;
    {
        std::lock_guard lock(slots().lock);
        if (!slots().server_published) {
            slots().server = server;
            slots().server_published = true;
        }
        stop_now = slots().stop_asked;
    }
    if (stop_now)
        server->request_stop();
    report_service_state(SERVICE_RUNNING, 0);

    DWORD exit_code = 0;
    if (auto const served = serve_index_pipe(server); !served) {
        VUMO_LOG_ERROR(log_target, "server stopped: {}", served.error().to_string());
        exit_code = 1;
    }
    // Everything is released before the last report: once the service manager hears "stopped",
    // the process may end under this thread.
    {
        std::lock_guard lock(slots().lock);
        slots().server.reset();
    }
    server.reset();
    report_service_state(SERVICE_STOPPED, exit_code);
}

} // namespace

void open_indexd_log(std::string const& path)
{
    std::wstring const wide = to_wide_nul(path);
    DWORD const share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    WIN32_FILE_ATTRIBUTE_DATA facts;
    bool const too_big = GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &facts)
        && ((uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow) > max_log_file_bytes;
    UniqueFile file(too_big
            ? CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
            : CreateFileW(wide.c_str(), FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || log::max_level() != log::Level::Off)
        return;
    log::set_logger(log::Filter::parse("info"), std::make_shared<LogFileSink>(std::move(file)));
}

uint32_t handle_service_control(uint32_t control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
        report_service_state(SERVICE_STOP_PENDING, 0);
        std::shared_ptr<IndexdServer> server;
        {
            std::lock_guard lock(slots().lock);
            slots().stop_asked = true;
            server = slots().server;
        }
        if (server)
            server->request_stop();
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

int run_service_command(std::span<std::string const> arguments)
{
    if (auto const installed = installed_indexd_path())
        open_indexd_log(std::string(parent_folder(*installed)) + "\\" + std::string(log_file_name));

    IndexdConfig config;
    config.allowed = option_values(arguments, "--allow");
    config.pipe_name = std::string(default_pipe_name);
    config.idle_timeout = std::nullopt;
    config.grant_self = false;
    {
        std::lock_guard lock(slots().lock);
        slots().hand_off = std::move(config);
    }

    std::wstring name = to_wide_nul(service_name);
    SERVICE_TABLE_ENTRYW const table[] = {
        { name.data(), run_index_service },
        { nullptr, nullptr },
    };
    if (!StartServiceCtrlDispatcherW(table)) {
        report_cli_error("not started by the service manager: " + windows_error_text(GetLastError()));
        return 1;
    }
    return 0;
}

} // namespace vumo::indexd
