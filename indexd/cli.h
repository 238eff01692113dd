#pragma once

// The daemon's command line: `vumo.exe --indexd <command> ...`. The commands `install` and
// `uninstall` place the executable under Program Files and register it as the demand-start
// service that serves the listed users; `run` is how the service manager starts it, `console`
// runs the pipe server in the foreground. The texts and rules here need no Windows header; the
// commands themselves are in cli_win32.cpp. Main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::indexd {

inline constexpr std::string_view service_name = "VumoIndex";
inline constexpr std::string_view service_display_name = "Vumo Index";
inline constexpr std::string_view service_description
    = "Lets Vumo see file changes on NTFS drives instantly, including changes made while Vumo was closed (reads the "
      "change journal; never reads file contents). Installed only when you choose it in Vumo; remove it there.";
inline constexpr std::string_view role_option = "--indexd";
inline constexpr std::string_view usage_text
    = "usage: vumo-indexd install --user <SID> | uninstall | console | probe <drive>";
inline constexpr std::string_view log_file_name = "indexd.log";

// Every argument that directly follows one equal to `name`, in order; a value may itself be an
// occurrence of the name, and a last-argument occurrence has no value.
std::vector<std::string> option_values(std::span<std::string const> arguments, std::string_view name);

// The image path the service is registered with: the quoted installed path, the role option,
// "run", then "--allow SID" for every allowed user.
std::string service_command_line(std::string_view installed_path, std::span<std::string const> allowed);

// The users a previous installation allowed, read back from its stored command line: the token
// after each "--allow", when it is a SID not seen yet. Tokens are split at Unicode white space.
std::vector<std::string> allowed_from_command_line(std::string_view command_line);

// Who may do what with the service: LocalSystem controls it, administrators own it, interactive
// users may only look at it, and each allowed user may also start it.
std::string service_security_text(std::span<std::string const> allowed);

// Why `install` or `uninstall` failed. The text is what the user reads after "install failed: ".
struct InstallError {
    enum class Kind : uint8_t {
        BadSid,
        NoProgramFiles,
        OpenManager,
        ServiceOpen,
        StopControl,
        QueryStatus,
        NotStopped,
        OwnPath,
        CreateFolder,
        CopyExecutable,
        ServiceCreate,
        ChangeConfig,
        SetDescription,
        SetPrivileges,
        BuildSecurity,
        SetSecurity,
        ServiceDelete,
        RemoveExecutable,
    };
    Kind kind;
    uint32_t code = 0; // the Windows error, for the kinds that carry one (and the I/O errors)
    std::string detail; // the refused SID, or the path of a file error

    std::string text() const;
};

// A Windows error as the daemon's messages show it: the system's text and "(0x0000NNNN)".
std::string windows_error_text(uint32_t code);

// Writes "vumo-indexd: " and the message to the standard error and logs it as an error.
void report_cli_error(std::string_view message);

// Program Files (the 64-bit one), "Vumo", "vumo-indexd.exe"; none when Program Files is unknown.
std::optional<std::string> installed_indexd_path();
// The folder part of a path (up to its last backslash); the path itself when it has none.
std::string_view parent_folder(std::string_view path);

// The arguments after `--indexd`; 0 on success, 1 after a reported failure.
int indexd_main(std::span<std::string const> arguments);

} // namespace vumo::indexd
