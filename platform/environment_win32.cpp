#include "platform/environment.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo {

std::optional<std::string> environment_variable(std::string_view name)
{
    auto const value = environment_variable_wide(name);
    if (!value)
        return std::nullopt;
    return to_utf8(*value);
}

std::optional<std::wstring> environment_variable_wide(std::string_view name)
{
    auto const wide_name = to_wide_nul(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD const n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            // Zero is also the length of an empty value; only the error tells them apart.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::wstring();
        }
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

std::string executable_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD const n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return to_utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace vumo
