#pragma once

// An application with its keymap installed from a settings store, as start-up installs it, and
// helpers to ask what keystrokes give.

#include "app/commands/key_bindings.h"
#include "app/settings/settings_store.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app::test {

struct MatchCase {
    char const* keys;
    // From the window's root in to the focused element.
    std::initializer_list<char const*> path;
    char const* expect;
};

inline std::string path_text(std::initializer_list<char const*> path)
{
    std::string where;
    for (auto const* name : path)
        where += std::string(where.empty() ? "" : " ") + name;
    return where;
}

class KeymapFixture : public ::testing::Test {
protected:
    KeymapFixture()
        : store(init_settings_store(app, std::nullopt))
    {
        start_key_bindings(store, app);
    }

    void set_shortcuts(Shortcuts shortcuts)
    {
        update_settings(app, [&](Settings& s) { s.shortcuts = std::move(shortcuts); });
        app.run_until_parked();
    }

    // What the keystrokes give with the focus at the end of `path`, asked of the keymap alone:
    // the action's name, "input" for keys left to the focused element, "pending" while a longer
    // binding waits for its next keystroke, "" when nothing binds them.
    std::string match(std::string_view keys, std::initializer_list<char const*> path) const
    {
        auto typed = gui::parse_keystrokes(keys);
        EXPECT_TRUE(typed) << keys;
        if (!typed)
            return "?";
        std::vector<gui::KeyContext> contexts;
        for (auto const* name : path)
            contexts.emplace_back(name);
        auto const found = gui::keymap(app).match(*typed, contexts);
        switch (found.outcome) {
        case gui::KeyMatch::Outcome::None:
            return "";
        case gui::KeyMatch::Outcome::Pending:
            return "pending";
        case gui::KeyMatch::Outcome::Input:
            return "input";
        case gui::KeyMatch::Outcome::Action:
            return std::string(found.binding->action->name());
        }
        return "?";
    }

    void check(std::initializer_list<MatchCase> cases) const
    {
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.keys) + " in " + path_text(c.path));
            EXPECT_EQ(match(c.keys, c.path), c.expect);
        }
    }

    // Each binding as "keys action predicate", in the keymap's order.
    std::vector<std::string> keymap_texts() const
    {
        std::vector<std::string> texts;
        for (auto const& binding : gui::keymap(app).bindings())
            texts.push_back(gui::canonical_text(binding.keys) + " " + std::string(binding.action->name()) + " "
                + (binding.when ? binding.when->to_string() : ""));
        return texts;
    }

    gui::test::TestApp app;
    gui::Entity<SettingsStore> store;
};

} // namespace vumo::app::test
