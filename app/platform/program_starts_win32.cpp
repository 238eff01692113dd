#include "app/platform/program_starts.h"

#include "app/app_error.h"

#include "core/fs/io_error.h"
#include "core/fs/local_paths.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>

namespace vumo::app {

namespace {

// A failed ShellExecuteExW carries its reason in the thread's last error; without one the error
// has no code.
AppError last_shell_error()
{
    DWORD const code = GetLastError();
    if (code == ERROR_SUCCESS)
        return OsError {};
    return os_error_from_win32(code);
}

AppError io_error(DWORD code) { return AppError::Io { core::IoError::from_os_code(static_cast<int32_t>(code)) }; }

Result<void, AppError> execute(
    ULONG mask, std::string_view file, std::string_view parameters, std::optional<std::string_view> folder)
{
    std::wstring const wide_file = to_wide_nul(file);
    std::wstring const wide_parameters = to_wide_nul(parameters);
    std::wstring const wide_folder = folder ? to_wide_nul(*folder) : std::wstring();
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpFile = wide_file.c_str();
    info.lpParameters = wide_parameters.empty() ? nullptr : wide_parameters.c_str();
    info.lpDirectory = folder ? wide_folder.c_str() : nullptr;
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    if (!ShellExecuteExW(&info))
        return last_shell_error();
    return {};
}

} // namespace

Result<void, AppError> shell_execute(std::string_view file, std::string_view parameters, std::string_view folder)
{
    return execute(SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI, file, parameters, folder);
}

Result<void, AppError> open_terminal_here(std::string_view command_text, std::string_view folder)
{
    auto const command = split_terminal_command(command_text);
    // Without Windows Terminal the shell program is started directly below; its failure is the
    // one the caller sees.
    if (auto const tab = terminal_tab_parameters(command, folder)) {
        if (shell_execute("wt.exe", *tab, folder))
            return {};
    }
    if (is_windows_terminal(command.program))
        return shell_execute(command.program, command.arguments.empty() ? "-d ." : command.arguments, folder);
    return shell_execute(command.program, command.arguments, folder);
}

Result<void, AppError> start_program(std::string_view program, std::vector<std::string> const& arguments)
{
    std::string line = command_line_argument(program);
    for (auto const& argument : arguments)
        line += " " + command_line_argument(argument);
    std::wstring command = to_wide_nul(line);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info {};
    // No application name: the system looks a bare program name up along PATH.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return io_error(GetLastError());
    UniqueKernelHandle const process(info.hProcess);
    UniqueKernelHandle const thread(info.hThread);
    return {};
}

Result<void, AppError> run_with_shell(std::string_view file, std::vector<std::string> const& arguments)
{
    std::string_view const folder = core::parent_folder(file);
    ComApartment const com;
    return execute(SEE_MASK_NOASYNC, file, shell_parameters(arguments),
        folder.empty() ? std::nullopt : std::optional<std::string_view>(folder));
}

Result<void, AppError> send_to_pipe(std::string_view pipe, std::span<uint8_t const> message)
{
    auto const deadline = std::chrono::steady_clock::now() + pipe_busy_limit;
    std::wstring const name = to_wide_nul(pipe);
    for (;;) {
        UniqueFile const file(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (file) {
            size_t sent = 0;
            while (sent < message.size()) {
                DWORD const chunk = DWORD(std::min<size_t>(message.size() - sent, 1u << 30));
                DWORD written = 0;
                if (!WriteFile(file.get(), message.data() + sent, chunk, &written, nullptr)) {
                    DWORD const code = GetLastError();
                    if (code == ERROR_OPERATION_ABORTED)
                        continue; // interrupted: write the rest again
                    return io_error(code);
                }
                sent += written;
            }
            return {};
        }
        DWORD const code = GetLastError();
        if (code != ERROR_PIPE_BUSY)
            return io_error(code);
        auto const now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return AppError(AppError::Io { core::IoError::from_kind(core::IoErrorKind::Other, "the pipe stayed busy") });
        // Rounded up: what is left cut down to whole milliseconds would give up before the limit.
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        (void)WaitNamedPipeW(name.c_str(), DWORD(left.count()));
    }
}

} // namespace vumo::app
