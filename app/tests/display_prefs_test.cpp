#include "app/display_prefs.h"

#include <gtest/gtest.h>

using namespace vumo::app;

TEST(DisplayPrefs, ScrollBarsHideOnlyOnWindows11UnlessTheUserSaidNo)
{
    struct Case {
        DisplayFacts facts;
        DisplayPrefs prefs;
    } const cases[] = {
        // Windows 10 never hides scroll bars, whatever the value says.
        { { true, 19045, 1 }, { true, true } },
        { { true, 19045, 0 }, { true, true } },
        { { true, 19045, std::nullopt }, { true, true } },
        { { true, 21999, 1 }, { true, true } },
        { { true, 22000, 1 }, { true, false } },
        { { true, 22631, 0 }, { true, true } },
        { { true, 22631, std::nullopt }, { true, false } },
        { { true, 22631, 2 }, { true, false } },
        // No version: only the value decides.
        { { true, std::nullopt, 0 }, { true, true } },
        { { true, std::nullopt, std::nullopt }, { true, false } },
        // Animations follow Windows' setting, and stay on when it cannot be read.
        { { false, 19045, 1 }, { false, true } },
        { { std::nullopt, 19045, 1 }, { true, true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.facts.windows_build.value_or(0) << " " << c.facts.dynamic_scrollbars.value_or(99));
        auto const prefs = display_prefs_from(c.facts);
        EXPECT_EQ(prefs.motion_enabled, c.prefs.motion_enabled);
        EXPECT_EQ(prefs.scrollbars_always_visible, c.prefs.scrollbars_always_visible);
    }
}

TEST(DisplayPrefs, ReadingWindowsSetsTheFlags)
{
    set_display_prefs({ false, false });
    (void)read_dynamic_scrollbars();
    // Wine reports Windows 10, where scroll bars always show; its animations are on.
    EXPECT_TRUE(scrollbars_always_visible());
    EXPECT_TRUE(motion_enabled());
}
