#include "platform/log.h"

#include <windows.h>

namespace vumo::log {

namespace {
int64_t to_ticks(SYSTEMTIME const& st)
{
    FILETIME ft {};
    SystemTimeToFileTime(&st, &ft);
    return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
} // namespace

LocalTime local_time_now()
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    SYSTEMTIME utc {}, local {};
    FileTimeToSystemTime(&now, &utc);
    // The offset of the local time zone at this moment, daylight saving time included. (The Ex
    // form would follow dynamic time-zone rules, but Wine aborts the process when it is called.)
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    auto const offset_minutes = static_cast<int>((to_ticks(local) - to_ticks(utc)) / (10'000'000LL * 60));
    return LocalTime { local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
        local.wMilliseconds, offset_minutes };
}

bool stderr_takes_colors()
{
    HANDLE const stream = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // A pipe or a file is no console; a console that refuses the mode would print the escapes.
    if (!stream || stream == INVALID_HANDLE_VALUE || !GetConsoleMode(stream, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        || SetConsoleMode(stream, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

} // namespace vumo::log
