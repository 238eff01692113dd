#include "app/start/api_request.h"
#include "app/start/file_picker.h"
#include "app/start/one_shot_roles.h"
#include "indexd/cli.h"
#include "platform/com_ptr.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "platform/utf.h"
#include "platform/windows/process.h"

#include <fmt/core.h>

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

namespace vumo::app {

namespace {

// The parts of the program these roles hand their work to come with their own parts of the
// program; until then the role says what is missing.
int refuse_missing(std::string_view role, std::string_view missing)
{
    write_error_line(fmt::format("vumo: {}: {} is not part of this build", role, missing));
    return 1;
}

std::optional<std::string> raw_command_line()
{
    std::wstring_view const line = GetCommandLineW();
    std::string text = to_utf8(line);
    // A command line that is not valid UTF-16 is not searched.
    if (to_wide_nul(text) != line)
        return std::nullopt;
    return text;
}

} // namespace

void write_error_line(std::string_view line)
{
    (void)attach_parent_console();
    HANDLE const error = GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE)
        return;
    std::string const text = std::string(line) + "\n";
    DWORD written = 0;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string read_standard_input()
{
    std::string bytes;
    HANDLE const input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD read = 0;
    // A read error ends the request; what came before it is kept.
    while (
        input && input != INVALID_HANDLE_VALUE && ReadFile(input, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

int run_api_role(std::span<std::string const> args)
{
    std::string const request = api_request(
        args.size() >= 2 ? std::optional(args[1]) : std::nullopt, read_standard_input, raw_command_line());
    // The request is ready for the automation client, which comes with the automation interface.
    (void)request;
    return refuse_missing("--api", "the automation interface");
}

int run_index_daemon_role(std::span<std::string const> args)
{
    return indexd::indexd_main(args.empty() ? args : args.subspan(1));
}

int run_uninstall_role(std::span<std::string const>) { return refuse_missing("--uninstall", "the uninstaller"); }

int run_pick_file_role() { return run_file_picker(); }

int run_com_check_role()
{
    ComApartment const com(Apartment::MultiThreaded);
    CLSID id;
    std::wstring const id_text = to_wide_nul(folder_com_class_id);
    int code = 1;
    if (SUCCEEDED(CLSIDFromString(id_text.c_str(), &id))) {
        ComPtr<IExecuteCommand> command;
        HRESULT const hr = CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IExecuteCommand, command.put_void());
        if (FAILED(hr)) {
            // The error information the failure left behind would outlive the check otherwise.
            ComPtr<IErrorInfo> info;
            (void)GetErrorInfo(0, info.put());
        } else if (command) {
            code = 0;
        }
    }
    return code;
}

int run_machine_class_role(std::span<std::string const> args)
{
    std::string const exe = executable_path();
    if (exe.empty() || !machine_class_arguments_valid(args, portable_data_dir().has_value(), exe))
        return 2;
    return refuse_missing(args[0], "writing the machine-wide folder class");
}

int run_restore_explorer_role()
{
    if (environment_variable("VUMO_TAKEOVER_TEST_ROOT") || environment_variable("VUMO_NO_FOLDER_HANDLER"))
        return 1;
    auto const app_data = environment_variable("APPDATA");
    if (executable_path().empty() || !app_data)
        return 1;
    std::string const folder = *app_data + "\\Vumo";
    // This build never takes folder opening over, so it holds no verbs of File Explorer's to put
    // back; a copy that did leaves its own backup for itself.
    write_error_line("vumo: --restore-explorer: restoring File Explorer's folder verbs is not part of this build");
    bool const verbs = false;
    bool const setting = turn_off_open_folders_setting(folder + "\\settings.json");
    return verbs && setting ? 0 : 1;
}

} // namespace vumo::app
