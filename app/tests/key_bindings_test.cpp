// The keymap as the application rebuilds it: the user's keys from the settings replace the
// defaults they name and are rebuilt when the settings change, the table of changeable commands
// agrees with the default keymap, and keystrokes typed into a window reach the views that serve
// them.

#include "app/commands/key_bindings.h"

#include "app/actions/app_actions.h"
#include "app/actions/explorer_actions.h"
#include "app/actions/text_input_actions.h"
#include "app/commands/default_bindings.h"
#include "app/i18n/translate.h"
#include "app/tests/keymap_fixture.h"
#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_window.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

using KeyBindings = app::test::KeymapFixture;
using UserKeymap = KeyBindings;
using app::test::MatchCase;

} // namespace

TEST_F(UserKeymap, UserKeysReplaceTheDefaultsTheyName)
{
    struct {
        char const* name;
        Shortcuts shortcuts;
        std::initializer_list<MatchCase> matches;
    } const cases[] = {
        { "an empty list leaves the command without keys", { { "copy", {} } },
            {
                { "ctrl-c", { "Workspace", "Explorer", "FileList" }, "" },
                { "ctrl-c", { "Workspace", "Explorer", "TextInput" }, "text_input::Copy" },
                { "ctrl-x", { "Workspace", "Explorer", "FileList" }, "explorer::CutFiles" },
            } },
        { "a new key goes in every context of the command; extra keys stay", { { "go_up", { "ctrl-u" } } },
            {
                { "alt-up", { "Workspace", "Explorer", "FileList" }, "" },
                { "alt-up", { "Workspace", "HomePage" }, "" },
                { "backspace", { "Workspace", "Explorer", "FileList" }, "explorer::GoUp" },
                { "ctrl-u", { "Workspace", "Explorer" }, "explorer::GoUp" },
                { "ctrl-u", { "Workspace", "HomePage" }, "explorer::GoUp" },
                { "ctrl-u", { "Workspace", "SettingsPage" }, "explorer::GoUp" },
                { "ctrl-u", { "Workspace", "RecycleBin" }, "explorer::GoUp" },
                { "ctrl-u", { "Workspace", "WhatsNewPage" }, "explorer::GoUp" },
                { "ctrl-u", { "Workspace", "Sidebar" }, "" },
            } },
        { "one of two default keys given back", { { "refresh", { "f5" } } },
            {
                { "f5", { "Workspace", "Explorer" }, "explorer::Refresh" },
                { "ctrl-r", { "Workspace", "Explorer" }, "" },
                { "f5", { "Workspace", "RecycleBin" }, "recycle_bin::RecycleReload" },
            } },
        { "a key of two keystrokes", { { "go_back", { "ctrl-q  ctrl-b" } } },
            {
                { "ctrl-q", { "Workspace", "Explorer" }, "pending" },
                { "ctrl-q ctrl-b", { "Workspace", "Explorer" }, "explorer::GoBack" },
                { "alt-left", { "Workspace", "Explorer" }, "" },
                { "alt-left", { "Workspace", "HomePage" }, "" },
            } },
        { "a key that does not parse is skipped and the defaults still go", { { "refresh", { "ctrl-", "f9" } } },
            {
                { "f5", { "Workspace", "Explorer" }, "" },
                { "ctrl-r", { "Workspace", "Explorer" }, "" },
                { "f9", { "Workspace", "Explorer" }, "explorer::Refresh" },
            } },
        { "modifiers in another order name the same default", { { "close_tab", { "shift-ctrl-w" } } },
            {
                { "ctrl-w", { "Workspace", "Explorer" }, "" },
                { "ctrl-f4", { "Workspace" }, "" },
                { "ctrl-shift-w", { "Workspace" }, "workspace::CloseTab" },
                { "ctrl-w", { "Properties" }, "properties::CloseProperties" },
            } },
        { "one key given to two commands: the later in the table wins",
            { { "new_window", { "ctrl-j" } }, { "new_tab", { "ctrl-j" } } },
            {
                { "ctrl-j", { "Workspace" }, "workspace::NewWindow" },
                { "ctrl-n", { "Workspace" }, "" },
            } },
        { "a user key beats a default of the same key in the same context", { { "toggle_hidden", { "f5" } } },
            {
                { "f5", { "Workspace", "Explorer" }, "explorer::ToggleHidden" },
                { "ctrl-r", { "Workspace", "Explorer" }, "explorer::Refresh" },
            } },
        { "focus stops lose tab in all six contexts", { { "focus_next_stop", { "f8" } } },
            {
                { "tab", { "Workspace", "HomePage" }, "" },
                { "tab", { "Workspace", "Toolbar" }, "" },
                { "tab", { "Workspace", "Explorer", "PathBar" }, "explorer::PathAccept" },
                { "f8", { "Workspace", "Explorer", "FilterBar" }, "sidebar_keys::FocusNextStop" },
            } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        set_shortcuts(c.shortcuts);
        EXPECT_EQ(applied_shortcuts(app)->read(app).shortcuts, c.shortcuts);
        check(c.matches);
    }
}

TEST_F(UserKeymap, EntriesThatBindNothingLeaveTheDefaults)
{
    auto const defaults = keymap_texts();
    Shortcuts const cases[] = {
        { { "no_such_command", { "f5" } } },
        // The system-wide hot key has no context and is never bound in the keymap.
        { { "global_search", { "ctrl-alt-f" } } },
    };
    for (auto const& shortcuts : cases) {
        SCOPED_TRACE(shortcuts.begin()->first);
        set_shortcuts(shortcuts);
        EXPECT_EQ(keymap_texts(), defaults);
    }
}

TEST_F(UserKeymap, TheKeymapIsRebuiltOnlyWhenTheShortcutsChange)
{
    auto const defaults = keymap_texts();
    uint64_t version = gui::keymap(app).version();
    int told = 0;
    app.observe(*applied_shortcuts(app), [&](auto const&, gui::App&) { ++told; }).detach();

    update_settings(app, [](Settings& s) { s.show_hidden = !s.show_hidden; });
    app.run_until_parked();
    EXPECT_EQ(gui::keymap(app).version(), version) << "another setting rebuilt the keymap";
    EXPECT_EQ(told, 0);

    set_shortcuts({ { "copy", { "ctrl-alt-c" } } });
    EXPECT_NE(gui::keymap(app).version(), version);
    EXPECT_EQ(match("ctrl-alt-c", { "Explorer" }), "explorer::CopyFiles");
    EXPECT_EQ(told, 1);
    version = gui::keymap(app).version();

    set_shortcuts({ { "copy", { "ctrl-alt-c" } } });
    EXPECT_EQ(gui::keymap(app).version(), version);
    EXPECT_EQ(told, 1);

    // Back to no entries: the defaults, each once, as at start.
    set_shortcuts({});
    EXPECT_EQ(keymap_texts(), defaults);
    EXPECT_EQ(match("ctrl-c", { "Explorer" }), "explorer::CopyFiles");
}

// The filter alone, on a small keymap: which defaults the changed commands take out.
TEST(BindingsKeptAfterChoices, OnlySingleKeystrokesOfTheRowsActionAndDefaultKeysGo)
{
    std::vector<gui::KeyBinding> const bindings {
        gui::bind_key<workspace::CloseTab>("ctrl-w", "Workspace"),
        gui::bind_key<workspace::CloseTab>("ctrl-f4", "Workspace"),
        gui::bind_key<properties::CloseProperties>("ctrl-w", "Properties"),
        gui::bind_key<workspace::CloseTab>("ctrl-w ctrl-k", "Workspace"),
        gui::bind_key<workspace::ReopenClosedTab>("ctrl-shift-t", "Workspace"),
        gui::bind_key<sidebar_keys::FocusNextStop>("tab", "FileList"),
        gui::bind_key<explorer::PathAccept>("tab", "PathBar"),
        gui::bind_key<sidebar_keys::FocusNextStop>("tab", "HomePage"),
        gui::bind_key<explorer::GoUp>("backspace", "FileList"),
        gui::bind_key<explorer::GoUp>("alt-up", "Explorer"),
    };
    auto row = [](auto build, std::vector<std::string_view> default_keys) {
        return CommandSpec {
            .id = "row", .contexts = { "Workspace" }, .default_keys = std::move(default_keys), .build = build
        };
    };
    CommandSpec const close_tab = row(&gui::build_action<workspace::CloseTab>, { "ctrl-w", "ctrl-f4" });
    CommandSpec const close_tab_no_keys = row(&gui::build_action<workspace::CloseTab>, {});
    // Modifiers in any order name the same key; a text that does not read is passed over.
    CommandSpec const reopen = row(&gui::build_action<workspace::ReopenClosedTab>, { "ctrl-", "shift-ctrl-t" });
    CommandSpec const next_stop = row(&gui::build_action<sidebar_keys::FocusNextStop>, { "tab" });
    CommandSpec const go_up = row(&gui::build_action<explorer::GoUp>, { "alt-up" });

    struct {
        char const* name;
        std::vector<CommandSpec const*> rows;
        std::vector<size_t> kept;
    } const cases[] = {
        { "no rows", {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        // Properties' "ctrl-w" is another action; the sequence is never taken out.
        { "both keys of a command", { &close_tab }, { 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "a row without default keys", { &close_tab_no_keys }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "modifier order and unreadable texts", { &reopen }, { 0, 1, 2, 3, 5, 6, 7, 8, 9 } },
        // In every context it is bound in, but not another action's "tab".
        { "one key in several contexts", { &next_stop }, { 0, 1, 2, 3, 4, 6, 8, 9 } },
        // "backspace" is not among the defaults: it stays.
        { "several rows", { &go_up, &next_stop }, { 0, 1, 2, 3, 4, 6, 8 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const kept = bindings_kept_after_choices(bindings, c.rows);
        std::vector<size_t> indices;
        for (auto const& binding : kept) {
            for (size_t i = 0; i < bindings.size(); ++i) {
                if (binding.keys == bindings[i].keys && binding.action->equals(*bindings[i].action)
                    && binding.when->to_string() == bindings[i].when->to_string())
                    indices.push_back(i);
            }
        }
        EXPECT_EQ(indices, c.kept);
    }
}

TEST(CommandTable, KeysAreTheUsersOrTheDefaults)
{
    struct {
        char const* id;
        Shortcuts shortcuts;
        std::vector<std::string> expect;
    } const cases[] = {
        { "go_back", {}, { "alt-left" } },
        { "go_back", { { "go_back", {} } }, {} },
        { "go_back", { { "go_forward", { "f1" } } }, { "alt-left" } },
        { "redo", {}, { "ctrl-y", "ctrl-shift-z" } },
        { "close_tab", { { "close_tab", { "ctrl-q", "ctrl-x ctrl-c" } } }, { "ctrl-q", "ctrl-x ctrl-c" } },
        { "go_up", {}, { "alt-up" } },
        { "new_tab", {}, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        auto const* command = find_command(c.id);
        ASSERT_TRUE(command);
        EXPECT_EQ(command_keys(*command, c.shortcuts), c.expect);
    }
}

TEST(CommandTable, RecordsAreConsistentWithTheKeymap)
{
    auto const table = command_table();
    EXPECT_EQ(table.size(), 62u);
    std::vector<gui::KeyBinding> defaults = explorer_bindings();
    for (auto& binding : workspace_bindings())
        defaults.push_back(std::move(binding));
    for (auto const& command : table) {
        SCOPED_TRACE(std::string(command.id));
        EXPECT_EQ(find_command(command.id), &command) << "ids are not unique";
        EXPECT_EQ(command.label_key, "cmd." + std::string(command.id));
        EXPECT_EQ(command.global, command.contexts.empty());
        // Every default and extra key is one keystroke that the default tables bind to the
        // command's action, so that a user entry has something to replace.
        for (auto const& keys : { command.default_keys, command.extra_keys }) {
            for (auto const text : keys) {
                auto const canonical = canonical_keystroke(text);
                ASSERT_TRUE(canonical) << text;
                auto const action = command.build();
                bool bound = false;
                for (auto const& binding : defaults)
                    bound = bound
                        || (binding.keys.size() == 1 && binding.keys.front().canonical() == *canonical
                            && binding.action->equals(*action));
                EXPECT_TRUE(bound) << text;
            }
        }
    }
    struct {
        char const* id;
        bool changes_files;
    } const flags[] = { { "paste", true }, { "delete", true }, { "move_to_peer", true }, { "copy", false },
        { "rename", false }, { "global_search", false } };
    for (auto const& f : flags)
        EXPECT_EQ(find_command(f.id)->changes_files, f.changes_files) << f.id;
}

// The palette and the shortcuts page show each command by its label: every language has its own.
TEST(CommandTable, EveryLabelHasItsTextInEveryLanguage)
{
    auto const& tables = load_translations();
    EXPECT_EQ(tables.size(), 10u);
    for (auto const& [language, table] : tables) {
        SCOPED_TRACE(std::string(language));
        for (auto const& command : command_table()) {
            auto const text = table.find(command.label_key);
            ASSERT_NE(text, table.end()) << command.label_key;
            EXPECT_FALSE(text->second.empty()) << command.label_key;
        }
    }
    EXPECT_EQ(translate_key("en", "cmd.view_icons"), "Large icons view");
}

TEST(CanonicalKeystroke, OneKeystrokeOrNothing)
{
    struct {
        char const* text;
        std::optional<std::string> expect;
    } const cases[] = {
        { "shift-ctrl-p", "ctrl-shift-p" },
        { "ctrl-shift-p", "ctrl-shift-p" },
        { "f5", "f5" },
        { "", std::nullopt },
        { "ctrl-k ctrl-c", std::nullopt },
        { "ctrl-", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(canonical_keystroke(c.text), c.expect);
    }
}

// Keys typed into a window: the pane and the field serve their own actions, the window its own,
// and a change of the user's keys takes effect without anything else happening.
TEST_F(KeyBindings, TypedKeysReachTheViewsThatServeThem)
{
    std::vector<std::string> log;
    gui::FocusHandle field;
    gui::FocusHandle list;
    auto note = [&log](char const* what) {
        return [&log, what](auto const&, gui::Window&, gui::App&) { log.push_back(what); };
    };
    gui::test::TestWindow w(app, [&](gui::Window&, gui::App&) {
        return gui::into_any_element(gui::div()
                                         .id("root")
                                         .key_context("Workspace")
                                         .size_full()
                                         .on_action<workspace::CloseTab>(note("window: close tab"))
                                         .on_action<explorer::GoUp>(note("window: up"))
                                         .child(gui::div()
                                                    .id("pane")
                                                    .key_context("Explorer")
                                                    .flex()
                                                    .flex_col()
                                                    .on_action<explorer::GoUp>(note("pane: up"))
                                                    .on_action<explorer::UndoFileOp>(note("pane: undo"))
                                                    .on_action<explorer::Refresh>(note("pane: refresh"))
                                                    .child(gui::div()
                                                               .id("field")
                                                               .key_context("TextInput")
                                                               .track_focus(field)
                                                               .h(gui::px(20))
                                                               .on_action<text_input::Undo>(note("field: undo")))
                                                    .child(gui::div()
                                                               .id("list")
                                                               .key_context("FileList")
                                                               .track_focus(list)
                                                               .h(gui::px(100))
                                                               .on_action<explorer::SelectNext>(note("list: next")))));
    });

    w.window().focus(list);
    w.settle();
    ASSERT_TRUE(w.simulate_keystrokes("down alt-up backspace ctrl-z f5 ctrl-w"));
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "list: next", "pane: up", "pane: up", "pane: undo", "pane: refresh", "window: close tab" }));
    log.clear();

    w.window().focus(field);
    w.settle();
    ASSERT_TRUE(w.simulate_keystrokes("ctrl-z down"));
    EXPECT_EQ(log, std::vector<std::string> { "field: undo" });
    log.clear();

    set_shortcuts({ { "go_up", { "ctrl-u" } }, { "refresh", {} } });
    w.window().focus(list);
    w.settle();
    ASSERT_TRUE(w.simulate_keystrokes("alt-up f5 ctrl-u backspace"));
    EXPECT_EQ(log, (std::vector<std::string> { "pane: up", "pane: up" }));
}
