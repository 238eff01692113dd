#include "indexd/cli.h"

#include "indexd/server.h"
#include "platform/error.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <algorithm>

namespace vumo::indexd {

std::vector<std::string> option_values(std::span<std::string const> arguments, std::string_view name)
{
    std::vector<std::string> values;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name)
            values.push_back(arguments[i + 1]);
    }
    return values;
}

std::string service_command_line(std::string_view installed_path, std::span<std::string const> allowed)
{
    std::string line = "\"" + std::string(installed_path) + "\" " + std::string(role_option) + " run";
    for (std::string const& sid : allowed)
        line += " --allow " + sid;
    return line;
}

std::vector<std::string> allowed_from_command_line(std::string_view command_line)
{
    std::vector<std::string> tokens;
    std::string token;
    size_t i = 0;
    while (i < command_line.size()) {
        size_t const start = i;
        auto const c = decode_utf8(command_line, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            if (!token.empty())
                tokens.push_back(std::exchange(token, {}));
            continue;
        }
        token.append(command_line.substr(start, i - start));
    }
    if (!token.empty())
        tokens.push_back(std::move(token));

    std::vector<std::string> allowed;
    for (size_t t = 0; t + 1 < tokens.size(); ++t) {
        if (tokens[t] != "--allow")
            continue;
        std::string const& sid = tokens[t + 1];
        if (is_sid_string(sid) && std::find(allowed.begin(), allowed.end(), sid) == allowed.end())
            allowed.push_back(sid);
    }
    return allowed;
}

std::string service_security_text(std::span<std::string const> allowed)
{
    std::string text = "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)";
    for (std::string const& sid : allowed)
        text += "(A;;CCLCSWRPLOCRRC;;;" + sid + ")";
    return text;
}

std::string windows_error_text(uint32_t code)
{
    return log_text_for_os_error(static_cast<int32_t>(code), system_message(hresult_from_win32(code)));
}

std::string InstallError::text() const
{
    switch (kind) {
    case Kind::BadSid:
        return "not a SID: " + detail;
    case Kind::NoProgramFiles:
        return "cannot find Program Files";
    case Kind::NotStopped:
        return "the service did not stop";
    case Kind::CreateFolder:
    case Kind::CopyExecutable:
    case Kind::RemoveExecutable:
        return detail + ": " + windows_error_text(code);
    case Kind::OpenManager:
    case Kind::ServiceOpen:
    case Kind::StopControl:
    case Kind::QueryStatus:
    case Kind::OwnPath:
    case Kind::ServiceCreate:
    case Kind::ChangeConfig:
    case Kind::SetDescription:
    case Kind::SetPrivileges:
    case Kind::BuildSecurity:
    case Kind::SetSecurity:
    case Kind::ServiceDelete:
        break;
    }
    return windows_error_text(code);
}

std::string_view parent_folder(std::string_view path)
{
    size_t const slash = path.find_last_of('\\');
    return slash == std::string_view::npos ? path : path.substr(0, slash);
}

} // namespace vumo::indexd
