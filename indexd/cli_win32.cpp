#include "indexd/cli.h"
#include "indexd/client_session.h"
#include "indexd/diag.h"
#include "indexd/server.h"
#include "indexd/service.h"
#include "indexd/service_handle.h"
#include "indexd/usn.h"
#include "platform/com_ptr.h"
#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "platform/windows/process.h"

#include <windows.h>

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <chrono>
#include <expected>
#include <thread>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::cli";
constexpr DWORD max_service_config_bytes = 65'536;
constexpr std::chrono::seconds stop_wait { 15 };
constexpr std::chrono::milliseconds stop_poll { 200 };
constexpr std::chrono::seconds file_retry_time { 5 };
constexpr std::chrono::milliseconds file_retry_pause { 100 };

InstallError install_error(InstallError::Kind kind, DWORD code = 0, std::string detail = {})
{
    return InstallError { kind, code, std::move(detail) };
}

bool is_not_found(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// An empty handle when the service does not exist; the Windows error when it cannot be opened
// otherwise.
Result<UniqueService> find_index_service(SC_HANDLE manager)
{
    std::wstring const name = to_wide_nul(service_name);
    UniqueService service(OpenServiceW(manager, name.c_str(), SERVICE_ALL_ACCESS));
    if (service)
        return service;
    DWORD const error = GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST)
        return UniqueService();
    return Error::from_win32(error, "OpenServiceW");
}

std::vector<std::string> stored_allowed_users(SC_HANDLE service)
{
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    if (needed == 0 || needed > max_service_config_bytes)
        return {};
    // Aligned for the record the buffer starts with.
    std::vector<QUERY_SERVICE_CONFIGW> buffer(
        (needed + sizeof(QUERY_SERVICE_CONFIGW) - 1) / sizeof(QUERY_SERVICE_CONFIGW));
    if (!QueryServiceConfigW(service, buffer.data(), needed, &needed) || !buffer[0].lpBinaryPathName)
        return {};
    return allowed_from_command_line(to_wtf8(buffer[0].lpBinaryPathName));
}

Result<void, InstallError> stop_index_service(SC_HANDLE service)
{
    SERVICE_STATUS_PROCESS process_status {};
    DWORD needed = 0;
    UniqueKernelHandle process;
    if (QueryServiceStatusEx(
            service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process_status), sizeof(process_status), &needed)
        && process_status.dwProcessId != 0)
        process.reset(OpenProcess(SYNCHRONIZE, FALSE, process_status.dwProcessId));

    SERVICE_STATUS status {};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        DWORD const error = GetLastError();
        if (error == ERROR_SERVICE_NOT_ACTIVE)
            return {};
        return std::unexpected(install_error(InstallError::Kind::StopControl, error));
    }
    auto const start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < stop_wait) {
        if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process_status),
                sizeof(process_status), &needed))
            return std::unexpected(install_error(InstallError::Kind::QueryStatus, GetLastError()));
        if (process_status.dwCurrentState == SERVICE_STOPPED) {
            // The executable is replaced next: its process must be gone, not only stopped.
            if (process) {
                auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    stop_wait - (std::chrono::steady_clock::now() - start));
                WaitForSingleObject(process.get(), static_cast<DWORD>(std::max<int64_t>(left.count(), 0)));
            }
            return {};
        }
        std::this_thread::sleep_for(stop_poll);
    }
    return std::unexpected(install_error(InstallError::Kind::NotStopped));
}

// Retried because the process of a service just stopped may still hold the file for a moment.
DWORD copy_with_retry(std::string const& from, std::string const& to)
{
    std::wstring const wide_from = to_wide_nul(from);
    std::wstring const wide_to = to_wide_nul(to);
    auto const start = std::chrono::steady_clock::now();
    for (;;) {
        if (CopyFileW(wide_from.c_str(), wide_to.c_str(), FALSE))
            return ERROR_SUCCESS;
        DWORD const error = GetLastError();
        if (is_not_found(error) || std::chrono::steady_clock::now() - start >= file_retry_time)
            return error;
        std::this_thread::sleep_for(file_retry_pause);
    }
}

DWORD delete_with_retry(std::string const& path)
{
    std::wstring const wide = to_wide_nul(path);
    auto const start = std::chrono::steady_clock::now();
    for (;;) {
        if (DeleteFileW(wide.c_str()))
            return ERROR_SUCCESS;
        DWORD const error = GetLastError();
        if (is_not_found(error) || std::chrono::steady_clock::now() - start >= file_retry_time)
            return error;
        std::this_thread::sleep_for(file_retry_pause);
    }
}

// The path with links and short names resolved; none when the file cannot be opened.
std::optional<std::wstring> canonical_path(std::string const& path)
{
    std::wstring const wide = to_wide_nul(path);
    UniqueFile file(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD const length = GetFinalPathNameByHandleW(
            file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
}

bool same_file_path(std::string const& a, std::string const& b)
{
    auto const canonical_a = canonical_path(a);
    auto const canonical_b = canonical_path(b);
    return canonical_a && canonical_b && *canonical_a == *canonical_b;
}

Result<UniqueService, InstallError> create_index_service(SC_HANDLE manager, std::string const& command_line)
{
    std::wstring const name = to_wide_nul(service_name);
    std::wstring const display = to_wide_nul(service_display_name);
    std::wstring const image = to_wide_nul(command_line);
    UniqueService service(
        CreateServiceW(manager, name.c_str(), display.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
            SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        return std::unexpected(install_error(InstallError::Kind::ServiceCreate, GetLastError()));
    return service;
}

Result<void, InstallError> reconfigure_index_service(SC_HANDLE service, std::string const& command_line)
{
    std::wstring const display = to_wide_nul(service_display_name);
    std::wstring const image = to_wide_nul(command_line);
    if (!ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
            image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, display.c_str()))
        return std::unexpected(install_error(InstallError::Kind::ChangeConfig, GetLastError()));
    return {};
}

Result<void, InstallError> install_index_service(SC_HANDLE service, std::span<std::string const> allowed)
{
    std::wstring description = to_wide_nul(service_description);
    SERVICE_DESCRIPTIONW description_info { description.data() };
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description_info))
        return std::unexpected(install_error(InstallError::Kind::SetDescription, GetLastError()));

    // The service's process keeps no privilege but the one every process needs to walk folders.
    std::wstring privileges = L"SeChangeNotifyPrivilege";
    privileges.push_back(L'\0');
    privileges.push_back(L'\0');
    SERVICE_REQUIRED_PRIVILEGES_INFOW privileges_info { privileges.data() };
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &privileges_info)) {
        DWORD const error = GetLastError();
        // A service manager that does not know this setting at all (Wine's) cannot narrow the
        // privileges; the service then runs with its account's, as services did before it.
        if (error != ERROR_INVALID_LEVEL)
            return std::unexpected(install_error(InstallError::Kind::SetPrivileges, error));
        VUMO_LOG_WARN(
            log_target, "the service manager cannot limit the service's privileges: {}", windows_error_text(error));
    }

    std::wstring const sddl = to_wide_nul(service_security_text(allowed));
    UniqueLocalMemory<void> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(), nullptr))
        return std::unexpected(install_error(InstallError::Kind::BuildSecurity, GetLastError()));
    BOOL const applied = SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor.get());
    DWORD const error = applied ? ERROR_SUCCESS : GetLastError();
    if (!applied)
        return std::unexpected(install_error(InstallError::Kind::SetSecurity, error));
    return {};
}

Result<void, InstallError> install(std::string const& user)
{
    if (!is_sid_string(user))
        return std::unexpected(install_error(InstallError::Kind::BadSid, 0, user));
    auto const installed = installed_indexd_path();
    if (!installed)
        return std::unexpected(install_error(InstallError::Kind::NoProgramFiles));
    UniqueService const manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return std::unexpected(install_error(InstallError::Kind::OpenManager, GetLastError()));
    auto found = find_index_service(manager.get());
    if (!found)
        return std::unexpected(install_error(InstallError::Kind::ServiceOpen, found.error().win32_code()));
    UniqueService existing = std::move(*found);

    std::vector<std::string> allowed = existing ? stored_allowed_users(existing.get()) : std::vector<std::string>();
    if (std::find(allowed.begin(), allowed.end(), user) == allowed.end())
        allowed.push_back(user);

    if (existing) {
        if (auto stopped = stop_index_service(existing.get()); !stopped)
            return stopped;
    }

    std::string const running = executable_path();
    if (running.empty())
        return std::unexpected(install_error(InstallError::Kind::OwnPath, GetLastError()));
    std::string const folder(parent_folder(*installed));
    std::wstring const wide_folder = to_wide_nul(folder);
    if (int const created = SHCreateDirectoryExW(nullptr, wide_folder.c_str(), nullptr);
        created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS)
        return std::unexpected(install_error(InstallError::Kind::CreateFolder, static_cast<DWORD>(created), folder));
    if (!same_file_path(running, *installed)) {
        if (DWORD const error = copy_with_retry(running, *installed); error != ERROR_SUCCESS)
            return std::unexpected(install_error(InstallError::Kind::CopyExecutable, error, *installed));
    }

    std::string const command_line = service_command_line(*installed, allowed);
    UniqueService service;
    if (existing) {
        if (auto changed = reconfigure_index_service(existing.get(), command_line); !changed)
            return changed;
        service = std::move(existing);
    } else {
        auto created = create_index_service(manager.get(), command_line);
        if (!created)
            return std::unexpected(created.error());
        service = std::move(*created);
    }
    return install_index_service(service.get(), allowed);
}

Result<void, InstallError> uninstall()
{
    UniqueService const manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return std::unexpected(install_error(InstallError::Kind::OpenManager, GetLastError()));
    auto found = find_index_service(manager.get());
    if (!found)
        return std::unexpected(install_error(InstallError::Kind::ServiceOpen, found.error().win32_code()));
    if (*found) {
        UniqueService const service = std::move(*found);
        if (auto stopped = stop_index_service(service.get()); !stopped)
            return stopped;
        if (!DeleteService(service.get()))
            return std::unexpected(install_error(InstallError::Kind::ServiceDelete, GetLastError()));
    }

    auto const installed = installed_indexd_path();
    if (!installed)
        return {};
    std::string const running = executable_path();
    // The copy that runs this command cannot delete itself; it stays with its folder.
    if (running.empty() || !same_file_path(running, *installed)) {
        if (DWORD const error = delete_with_retry(*installed); error != ERROR_SUCCESS && !is_not_found(error))
            return std::unexpected(install_error(InstallError::Kind::RemoveExecutable, error, *installed));
    }
    std::string const folder(parent_folder(*installed));
    std::wstring const log = to_wide_nul(folder + "\\" + std::string(log_file_name));
    std::wstring const wide_folder = to_wide_nul(folder);
    DeleteFileW(log.c_str());
    RemoveDirectoryW(wide_folder.c_str());
    return {};
}

int install_command(std::span<std::string const> arguments)
{
    auto const users = option_values(arguments, "--user");
    if (users.empty()) {
        report_cli_error("install needs --user <SID>");
        return 1;
    }
    if (auto const installed = install(users.front()); !installed) {
        report_cli_error("install failed: " + installed.error().text());
        return 1;
    }
    return 0;
}

int uninstall_command()
{
    if (auto const removed = uninstall(); !removed) {
        report_cli_error("uninstall failed: " + removed.error().text());
        return 1;
    }
    return 0;
}

int console_command(std::span<std::string const> arguments)
{
    log::set_logger(log::Filter::from_environment(), std::make_shared<log::StderrSink>());
    IndexdConfig config;
    config.allowed = option_values(arguments, "--allow");
    if (config.allowed.empty()) {
        if (auto own = current_user_sid())
            config.allowed.push_back(std::move(*own));
    }
    auto const pipes = option_values(arguments, "--pipe");
    config.pipe_name = pipes.empty() ? std::string(default_pipe_name) : pipes.front();
    config.idle_timeout = std::nullopt;
    config.grant_self = true;
    if (auto const served = serve_index_pipe(new_index_server(std::move(config))); !served) {
        report_cli_error(served.error().to_string());
        return 1;
    }
    return 0;
}

void write_output_line(std::string_view text)
{
    HANDLE const output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!output || output == INVALID_HANDLE_VALUE)
        return;
    std::string const line = std::string(text) + "\n";
    DWORD written = 0;
    WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

DiagOutput diagnostic_output()
{
    (void)attach_parent_console();
    return DiagOutput { write_output_line, report_cli_error };
}

} // namespace

void report_cli_error(std::string_view message)
{
    (void)attach_parent_console();
    HANDLE const error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) {
        std::string const line = "vumo-indexd: " + std::string(message) + "\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    VUMO_LOG_ERROR(log_target, "{}", message);
}

std::optional<std::string> installed_indexd_path()
{
    UniqueCoTaskMemory<wchar_t> folder;
    HRESULT const hr = SHGetKnownFolderPath(FOLDERID_ProgramFilesX64, 0, nullptr, folder.put());
    if (FAILED(hr) || !folder || !*folder.get())
        return std::nullopt;
    return to_wtf8(folder.get()) + "\\Vumo\\vumo-indexd.exe";
}

int indexd_main(std::span<std::string const> arguments)
{
    if (arguments.empty()) {
        report_cli_error(usage_text);
        return 1;
    }
    std::string_view const command = arguments.front();
    if (command == "run")
        return run_service_command(arguments);
    if (command == "console")
        return console_command(arguments);
    if (command == "install")
        return install_command(arguments);
    if (command == "uninstall")
        return uninstall_command();
    if (command == "mft")
        return run_mft_command(arguments.subspan(1), diagnostic_output());
    if (command == "probe") {
        ProbeEnvironment environment;
        environment.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
        environment.open_reader = open_probe_journal;
        return run_probe_command(probe_arguments(arguments.subspan(1)), diagnostic_output(), environment);
    }
    report_cli_error("unknown command: " + std::string(command));
    return 1;
}

} // namespace vumo::indexd
