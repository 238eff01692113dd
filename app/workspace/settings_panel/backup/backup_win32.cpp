#include "app/workspace/settings_panel/backup/backup.h"

#include <windows.h>

namespace vumo::app {

std::optional<CalendarDate> local_date_today()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc;
    SYSTEMTIME local;
    if (!FileTimeToSystemTime(&now, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    return CalendarDate { local.wYear, local.wMonth, local.wDay };
}

} // namespace vumo::app
