#pragma once

// Times and typed paths as the views write and read them: a file time as a fixed local date and
// time, as the relative text of the details columns and tooltips (today or yesterday with the
// time of day, a short date within this year, the full date otherwise), and a typed path that
// begins with "~" or holds environment variables, expanded. Each local date is converted with the
// time-zone rule in force on that date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

// A file time: 100-nanosecond intervals since 1601-01-01 UTC.
using FileTimeCount = uint64_t;

// The calendar fields of a moment in the computer's current time zone (a SYSTEMTIME's fields).
struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day_of_week = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
    friend bool operator==(LocalTime const&, LocalTime const&) = default;
};

// None before 1970-01-01 00:00 UTC, and when Windows cannot convert the moment.
std::optional<LocalTime> local_time_of_filetime(FileTimeCount time);
// The current moment as a file time.
FileTimeCount current_filetime();

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);

// "2024-03-07 09:05": every field after the year with two digits, the hour 00 to 23.
std::string format_local_time(LocalTime const& time);
// The same of a file time; the empty text when it has no local time.
std::string format_time(FileTimeCount time);

// The text of `time` seen at `now`: "Today 09:05", "Yesterday 23:59", "3/7", "2023/12/31" in
// English (time.today, time.yesterday, time.this_year, time.date in the current language). A time
// in the future gets a date.
std::string relative_time_text(LocalTime const& time, LocalTime const& now);
// The same of a file time at the current moment; empty when either has no local time.
std::string relative_time(FileTimeCount time);

// Trimmed; a leading "~" stands for %USERPROFILE%; environment variables between "%" signs are
// expanded when the result fits 1,024 UTF-16 units (else the text comes back unexpanded). A
// variable that is not set stays as written.
std::string expand_path_text(std::string_view text);

} // namespace vumo::app
