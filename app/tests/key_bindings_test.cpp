// The keymap as the application installs it: the default tables reach their actions in their key
// contexts, the user's keys from the settings replace the defaults they name and are rebuilt when
// the settings change, and keystrokes typed into a window reach the views that serve them.

#include "app/commands/key_bindings.h"

#include "app/actions/app_actions.h"
#include "app/commands/default_bindings.h"
#include "app/actions/explorer_actions.h"
#include "app/actions/text_input_actions.h"
#include "app/i18n/translate.h"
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

size_t const default_binding_count = text_input_bindings().size() + explorer_bindings().size()
    + workspace_bindings().size() + location_palette_bindings().size();

struct MatchCase {
    char const* keys;
    // From the window's root in to the focused element.
    std::initializer_list<char const*> path;
    char const* expect;
};

class KeyBindings : public ::testing::Test {
protected:
    KeyBindings()
        : store(init_settings_store(app, std::nullopt))
    {
        start_key_bindings(store, app);
    }

    void set_shortcuts(Shortcuts shortcuts)
    {
        update_settings(app, [&](Settings& s) { s.shortcuts = std::move(shortcuts); });
        app.run_until_parked();
    }

    // What the keystrokes give with the focus at the end of `path` (from the window's root in):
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
            std::string where;
            for (auto const* name : c.path)
                where += std::string(name) + " ";
            SCOPED_TRACE(std::string(c.keys) + " in " + where);
            EXPECT_EQ(match(c.keys, c.path), c.expect);
        }
    }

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

using DefaultKeymap = KeyBindings;
using UserKeymap = KeyBindings;

} // namespace

TEST_F(DefaultKeymap, DefaultsReachTheirActionsInTheirContexts)
{
    EXPECT_EQ(text_input_bindings().size(), 29u);
    EXPECT_EQ(explorer_bindings().size(), 3u + 141u);
    EXPECT_EQ(workspace_bindings().size(), 136u);
    EXPECT_EQ(gui::keymap(app).bindings().size(), default_binding_count);
    auto const applied = applied_shortcuts(app);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->read(app).shortcuts.empty());

    check({
        // The list and the filter box both move down into the list; a field inside the box keeps
        // "down" for its own menu.
        { "down", { "Workspace", "Explorer", "FileList" }, "explorer::SelectNext" },
        { "down", { "Workspace", "Explorer", "FilterBar" }, "explorer::SelectNext" },
        { "down", { "Workspace", "Explorer", "FilterBar", "TextInput" }, "text_input::MenuDown" },
        // A field's undo beats the pane's; the pane's redo keys are left to the field as input.
        { "ctrl-z", { "Workspace", "Explorer", "PathBar", "TextInput" }, "text_input::Undo" },
        { "ctrl-z", { "Workspace", "Explorer", "FileList" }, "explorer::UndoFileOp" },
        { "ctrl-y", { "Workspace", "Explorer", "FilterBar", "TextInput" }, "input" },
        { "ctrl-shift-z", { "Workspace", "Explorer", "RenameBox", "TextInput" }, "input" },
        { "ctrl-y", { "Workspace", "Explorer", "FileList" }, "explorer::RedoFileOp" },
        // Deeper views take keys the list or the pane also bind.
        { "enter", { "Workspace", "Explorer", "FailedPage" }, "explorer::FailedPress" },
        { "enter", { "Workspace", "Explorer", "FileList" }, "explorer::OpenSelected" },
        { "delete", { "Workspace", "Explorer", "SearchPanel" }, "explorer::PanelClear" },
        { "delete", { "Workspace", "Explorer", "FileList" }, "explorer::DeleteFiles" },
        { "tab", { "Workspace", "Explorer", "PathBar" }, "explorer::PathAccept" },
        { "shift-tab", { "Workspace", "Explorer", "PathBar" }, "sidebar_keys::FocusPrevStop" },
        { "tab", { "Workspace", "Explorer", "FilterBar" }, "explorer::BoxNext" },
        { "tab", { "Workspace", "Explorer", "FileList" }, "sidebar_keys::FocusNextStop" },
        { "backspace", { "Workspace", "Explorer", "FileList" }, "explorer::GoUp" },
        { "alt-c", { "Workspace", "Explorer", "FileList" }, "explorer::CopyToPeer" },
        // Digits: only the bound ones, and single conflicts only in the conflict dialog.
        { "ctrl-shift-6", { "Workspace", "Explorer", "FileList" }, "explorer::ViewDetails" },
        { "ctrl-shift-5", { "Workspace", "Explorer", "FileList" }, "" },
        { "1", { "Workspace", "Explorer", "ConflictDialog" }, "explorer::ConflictKeepBoth" },
        { "ctrl-3", { "Workspace", "Explorer", "ConflictDialog" }, "explorer::ConflictSkipAll" },
        { "1", { "Workspace", "Explorer", "FileList" }, "" },
        { "y", { "Workspace", "Explorer", "ConfirmDialog" }, "explorer::ConfirmOk" },
        { "enter", { "Workspace", "Explorer", "ConfirmDialog", "VumoDialog", "VumoDialogButtons" }, "input" },
        { "tab", { "Workspace", "Explorer", "ConfirmDialog", "VumoDialog" }, "dialog::DialogNext" },
        // The window and its pages.
        { "f6", { "Workspace", "SettingsPage" }, "workspace::OtherArea" },
        { "f6", { "Workspace", "Explorer", "FileList" }, "sidebar_keys::FocusNextRegion" },
        { "ctrl-w", { "Workspace", "Explorer", "FileList" }, "workspace::CloseTab" },
        { "ctrl-f4", { "Workspace", "Sidebar" }, "workspace::CloseTab" },
        { "ctrl-w", { "Properties" }, "properties::CloseProperties" },
        { "space", { "Workspace", "Sidebar" }, "sidebar_keys::SidebarOpen" },
        { "space", { "Workspace", "Sidebar", "TextInput" }, "input" },
        { "alt-left", { "Workspace", "HomePage" }, "explorer::GoBack" },
        { "ctrl-k", { "Workspace", "WhatsNewPage" }, "explorer::FocusComputerSearch" },
        { "escape", { "Workspace", "ArchivePassword" }, "archive_password::ArchivePasswordCancel" },
        { "escape", { "Workspace", "NetDialog" }, "net_dialog::NetDialogCancel" },
        // Moving items: a grid, items side by side, a column.
        { "alt-shift-up", { "Workspace", "HomePage" }, "key_reorder::MoveAbove" },
        { "shift-alt-up", { "Workspace", "Sidebar" }, "key_reorder::MoveEarlier" },
        { "alt-shift-right", { "Workspace", "Sidebar" }, "key_reorder::MoveLater" },
        { "alt-shift-left", { "Workspace", "MenuPrefRow" }, "" },
        { "delete", { "Workspace", "MenuPrefRow" }, "menuprefs::RemoveRow" },
        // The location palette's keys, added after every other table.
        { "shift-enter", { "Workspace", "LocationPalette" }, "palette::PaletteSplit" },
        { "up", { "Workspace", "LocationPalette", "TextInput" }, "text_input::MenuUp" },
    });
}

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
