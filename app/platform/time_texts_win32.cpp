#include "app/platform/time_texts.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::app {

namespace {

// 1970-01-01 00:00 UTC as a file time.
constexpr FileTimeCount unix_epoch = 116'444'736'000'000'000ull;

} // namespace

std::optional<LocalTime> local_time_of_filetime(FileTimeCount time)
{
    if (time < unix_epoch)
        return std::nullopt;
    FILETIME file_time { static_cast<DWORD>(time), static_cast<DWORD>(time >> 32) };
    SYSTEMTIME utc {};
    SYSTEMTIME local {};
    if (!FileTimeToSystemTime(&file_time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    return LocalTime { local.wYear, local.wMonth, local.wDayOfWeek, local.wDay, local.wHour, local.wMinute,
        local.wSecond, local.wMilliseconds };
}

FileTimeCount current_filetime()
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<FileTimeCount>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::string expand_path_text(std::string_view text)
{
    std::string trimmed(trim_unicode_whitespace(text));
    if (trimmed.starts_with('~'))
        trimmed = "%USERPROFILE%" + trimmed.substr(1);
    if (trimmed.find('%') == std::string::npos)
        return trimmed;
    std::wstring const wide = to_wide_nul(trimmed);
    wchar_t buffer[1024];
    DWORD const length = ExpandEnvironmentStringsW(wide.c_str(), buffer, 1024);
    // The length counts the terminator.
    if (length == 0 || length > 1024)
        return trimmed;
    return to_wtf8(std::wstring_view(buffer, length - 1));
}

} // namespace vumo::app
