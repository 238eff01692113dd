#include "app/platform/time_texts.h"

#include "app/i18n/translate.h"
#include "platform/os_error.h"

#include <fmt/format.h>

namespace vumo::app {

int64_t days_from_civil(int64_t year, unsigned month, unsigned day)
{
    // Years start in March, so that the leap day ends a year; eras are 400 years of 146,097 days.
    year -= month <= 2 ? 1 : 0;
    int64_t const era = (year >= 0 ? year : year - 399) / 400;
    auto const year_of_era = static_cast<unsigned>(year - era * 400);
    unsigned const day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned const day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146'097 + static_cast<int64_t>(day_of_era) - 719'468;
}

std::string format_local_time(LocalTime const& time)
{
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", time.year, time.month, time.day, time.hour, time.minute);
}

std::string format_time(FileTimeCount time)
{
    auto const local = local_time_of_filetime(time);
    return local ? format_local_time(*local) : std::string();
}

std::string relative_time_text(LocalTime const& time, LocalTime const& now)
{
    int64_t const days = days_from_civil(now.year, now.month, now.day) - days_from_civil(time.year, time.month, time.day);
    std::string const clock = fmt::format("{:02}:{:02}", time.hour, time.minute);
    if (days == 0)
        return translate_or_key("time.today", { { "time", clock } });
    if (days == 1)
        return translate_or_key("time.yesterday", { { "time", clock } });
    if (time.year == now.year)
        return translate_or_key("time.this_year", { { "month", time.month }, { "day", time.day } });
    return translate_or_key("time.date", { { "year", time.year }, { "month", time.month }, { "day", time.day } });
}

std::string relative_time(FileTimeCount time)
{
    auto const local = local_time_of_filetime(time);
    auto const now = local_time_of_filetime(current_filetime());
    if (!local || !now)
        return {};
    return relative_time_text(*local, *now);
}

} // namespace vumo::app
