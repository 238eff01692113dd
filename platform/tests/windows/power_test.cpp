#include "platform/windows/power.h"

#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

using namespace vumo;

TEST(Power, BackgroundWorkRule)
{
    constexpr int32_t unknown = -1;
    struct {
        std::optional<bool> low_memory;
        int32_t mode;
        std::optional<bool> saver;
        bool expect;
    } const cases[] = {
        // No notice yet: the battery saver flag decides.
        { false, unknown, true, false },
        { false, unknown, false, true },
        { std::nullopt, unknown, std::nullopt, true },
        // A reported mode wins over the flag.
        { false, 2, true, true },
        { false, 0, false, false },
        { std::nullopt, 6, true, true },
        // Low memory always wins.
        { true, 4, false, false },
        { true, unknown, std::nullopt, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.low_memory.value_or(false));
        EXPECT_EQ(background_work_decision(c.low_memory, c.mode, c.saver), c.expect);
    }
}

TEST(Power, NoticesLogOnlyChanges)
{
    // Wine offers no power-mode notices: the call falls back on the battery saver flag.
    EXPECT_TRUE(background_work_allowed());
    EXPECT_EQ(effective_power_mode(), -1);

    test::LogCapture capture("info");
    record_effective_power_mode(2);
    record_effective_power_mode(2);
    record_effective_power_mode(0);
    EXPECT_EQ(effective_power_mode(), 0);
    EXPECT_FALSE(background_work_allowed());
    record_effective_power_mode(-1);
    auto const lines = capture.starting_with("effective power mode: ");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "effective power mode: 2");
    EXPECT_EQ(lines[1].message, "effective power mode: 0");
    EXPECT_EQ(lines[0].target, "vumo_platform::windows::power");
}
