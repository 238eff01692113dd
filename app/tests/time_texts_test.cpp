#include "app/platform/time_texts.h"
#include "platform/current_locale.h"
#include "platform/testing/locale_guard.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::app;

namespace {

LocalTime at(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0)
{
    LocalTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    return time;
}

constexpr FileTimeCount unix_epoch = 116'444'736'000'000'000ull;

} // namespace

TEST(TimeTexts, DaysCountFromTheCivilCalendar)
{
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11'017);
    EXPECT_EQ(days_from_civil(2024, 2, 29) + 1, days_from_civil(2024, 3, 1));
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(days_from_civil(1600, 1, 1), -135'140);
}

TEST(TimeTexts, RelativeTextsFollowTheCalendarDays)
{
    test::LocaleGuard english("en");
    struct {
        LocalTime time;
        LocalTime now;
        char const* text;
    } const cases[] = {
        { at(2024, 3, 7, 9, 5), at(2024, 3, 7, 23, 0), "Today 09:05" },
        // 23:59 yesterday seen at 00:01.
        { at(2024, 3, 6, 23, 59), at(2024, 3, 7, 0, 1), "Yesterday 23:59" },
        { at(2024, 3, 7, 10, 0), at(2024, 3, 9, 8, 0), "3/7" },
        // Across the turn of the year: yesterday still, then a full date.
        { at(2023, 12, 31, 22, 10), at(2024, 1, 1, 1, 0), "Yesterday 22:10" },
        { at(2023, 12, 31, 22, 10), at(2024, 1, 2, 1, 0), "2023/12/31" },
        // A clock-skewed file from tomorrow: a date, not today.
        { at(2024, 3, 8, 10, 0), at(2024, 3, 7, 10, 0), "3/8" },
        { at(2025, 1, 1, 10, 0), at(2024, 12, 31, 10, 0), "2025/1/1" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(relative_time_text(c.time, c.now), c.text);
    }
    test::LocaleGuard german("de-DE");
    EXPECT_EQ(relative_time_text(at(2023, 12, 31), at(2024, 1, 2)), "31.12.2023");
    EXPECT_EQ(relative_time_text(at(2024, 3, 6, 7, 30), at(2024, 3, 7)), "Gestern 07:30");
}

TEST(TimeTexts, FixedTimesHaveTwoDigitFields)
{
    EXPECT_EQ(format_local_time(at(2024, 3, 7, 9, 5)), "2024-03-07 09:05");
    EXPECT_EQ(format_local_time(at(987, 12, 1, 23, 59)), "0987-12-01 23:59");
}

TEST(TimeTexts, TimesBefore1970HaveNoLocalTime)
{
    EXPECT_TRUE(local_time_of_filetime(unix_epoch));
    EXPECT_FALSE(local_time_of_filetime(unix_epoch - 10'000'000));
    EXPECT_FALSE(local_time_of_filetime(0));
    // 1965: both texts are empty.
    FileTimeCount const in_1965 = unix_epoch - 5ull * 365 * 86'400 * 10'000'000;
    EXPECT_EQ(format_time(in_1965), "");
    EXPECT_EQ(relative_time(in_1965), "");
    // The largest file time Windows converts is past what the calendar fields hold: no text, no crash.
    EXPECT_EQ(format_time(UINT64_MAX), "");
    EXPECT_EQ(relative_time(UINT64_MAX), "");

    auto const now = local_time_of_filetime(current_filetime());
    ASSERT_TRUE(now);
    EXPECT_GE(now->year, 2024);
    test::LocaleGuard english("en");
    EXPECT_TRUE(relative_time(current_filetime()).starts_with("Today "));
}

TEST(TimeTexts, TypedPathsAreExpanded)
{
    test::EnvVarGuard profile("USERPROFILE", "C:\\Users\\bo");
    test::EnvVarGuard nope("NOPE", std::nullopt);
    test::EnvVarGuard huge("VUMO_TEST_HUGE", std::string(2000, 'x'));
    struct {
        char const* typed;
        std::string expanded;
    } const cases[] = {
        { "  ~\\Downloads \t", "C:\\Users\\bo\\Downloads" },
        { "~", "C:\\Users\\bo" },
        { "%USERPROFILE%\\a", "C:\\Users\\bo\\a" },
        { "%NOPE%\\x", "%NOPE%\\x" },
        { "C:\\plain", "C:\\plain" },
        { "%VUMO_TEST_HUGE%", "%VUMO_TEST_HUGE%" },
        { "a~b", "a~b" },
        { "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(expand_path_text(c.typed), c.expanded);
    }
}
