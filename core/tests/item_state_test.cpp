#include "core/model/item_state.h"

#include <gtest/gtest.h>

using namespace vumo::core;

TEST(HiddenItemRule, DecidesByAttributesNameAndSettings)
{
    constexpr uint32_t hidden = 0x2, system = 0x4, plain = 0x20;
    struct Case {
        char const* name;
        uint32_t attributes;
        bool show_hidden, show_protected, hide_dotfiles;
        bool hidden_result;
    } const cases[] = {
        { "file", plain, false, false, false, false },
        { "file", hidden, false, true, false, true },
        { "file", hidden, true, false, false, false },
        { "file", hidden | system, true, false, false, true },
        { "file", hidden | system, true, true, false, false },
        { ".profile", plain, false, false, true, true },
        { ".profile", plain, false, false, false, false },
        { ".profile", plain, true, false, true, false },
        { "a.profile", plain, false, false, true, false },
        // A system file that is not hidden is shown whatever the settings.
        { "file", system, false, false, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.attributes << " " << c.show_hidden << c.show_protected
                                        << c.hide_dotfiles);
        EXPECT_EQ(is_hidden_by_settings(c.attributes, c.name, c.show_hidden, c.show_protected, c.hide_dotfiles),
            c.hidden_result);
    }
}

TEST(HiddenItemRule, EpochRisesOnlyWhenAFlagFlips)
{
    apply_hidden_item_settings(false, false);
    auto const start = hidden_rules_epoch.load();
    apply_hidden_item_settings(false, false);
    EXPECT_EQ(hidden_rules_epoch.load(), start);
    apply_hidden_item_settings(true, false);
    EXPECT_EQ(hidden_rules_epoch.load(), start + 1);
    EXPECT_TRUE(show_protected.load());
    apply_hidden_item_settings(true, true);
    EXPECT_EQ(hidden_rules_epoch.load(), start + 2);
    EXPECT_TRUE(is_hidden_by_settings(0x20, ".env", false));
    apply_hidden_item_settings(false, false);
    EXPECT_EQ(hidden_rules_epoch.load(), start + 3);
    EXPECT_FALSE(is_hidden_by_settings(0x20, ".env", false));
}
