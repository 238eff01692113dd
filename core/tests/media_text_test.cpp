#include "core/model/media_text.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

TEST(MediaText, DurationSwitchesToHoursAtOneHourAndDropsFractions)
{
    struct {
        uint64_t ms;
        char const* text;
    } const cases[] = {
        { 0, "0:00" },
        { 999, "0:00" },
        { 59'999, "0:59" },
        { 61'000, "1:01" },
        { 3'599'999, "59:59" },
        { 3'600'000, "1:00:00" },
        { 90'061'000, "25:01:01" },
        { UINT64_MAX, "5124095576030:25:51" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(format_duration_ms(c.ms), c.text);
    }
}

TEST(MediaText, BitRateRoundsHalfUpAndGroupsThousands)
{
    struct {
        uint32_t bps;
        char const* text;
    } const cases[] = {
        { 0, "0 kbps" },
        { 1499, "1 kbps" },
        { 1500, "2 kbps" },
        { 128'000, "128 kbps" },
        { 999'499, "999 kbps" },
        { 999'500, "1,000 kbps" },
        { UINT32_MAX, "4,294,967 kbps" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bps);
        EXPECT_EQ(format_bitrate(c.bps), c.text);
    }
    EXPECT_EQ(group_thousands(999), "999");
    EXPECT_EQ(group_thousands(1000), "1,000");
    EXPECT_EQ(group_thousands(1'234'567), "1,234,567");
    EXPECT_EQ(group_thousands(UINT64_MAX), "18,446,744,073,709,551,615");
}

} // namespace
} // namespace vumo::core
