#include "gui/keys/keymap.h"

#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"
#include "gui/tests/test_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo::gui;
using namespace test_actions;

namespace {

// The default bindings that the cases below touch, in the order in which the program adds them:
// the text field's, the dialog's, the pane's, the window's; each group in its table's order.
Keymap default_keymap()
{
    Keymap keymap;
    keymap.add({
        bind_key<text_input::Home>("home", "TextInput"),
        bind_key<text_input::Undo>("ctrl-z", "TextInput"),
        bind_key<text_input::Confirm>("enter", "TextInput"),
        bind_key<text_input::MenuDown>("down", "TextInput"),
    });
    keymap.add({
        bind_key<dialog::DialogNext>("tab", "VumoDialog"),
        bind_key("enter", std::make_unique<NoAction>(), "VumoDialogButtons"),
    });
    keymap.add({
        bind_key<explorer::PathAccept>("tab", "PathBar"),
        bind_key<explorer::FailedPress>("enter", "FailedPage"),
        bind_key<explorer::FailedPress>("space", "FailedPage"),
        bind_key<properties::CloseProperties>("ctrl-w", "Properties"),
        bind_key<explorer::SelectNext>("down", "FileList"),
        bind_key<explorer::SelectFirst>("home", "FileList"),
        bind_key<explorer::OpenSelected>("enter", "FileList"),
        bind_key<explorer::LookZoomOut>("ctrl--", "FileList"),
        bind_key<explorer::SelectNext>("down", "FilterBar"),
        bind_key<explorer::Refresh>("f5", "Explorer"),
        bind_key<explorer::ViewDetails>("ctrl-shift-6", "Explorer"),
        bind_key<explorer::PanelClear>("delete", "SearchPanel"),
        bind_key<explorer::PanelClear>("backspace", "SearchPanel"),
        bind_key<explorer::CopyFiles>("ctrl-c", "Explorer"),
        bind_key<explorer::DeleteFiles>("delete", "Explorer"),
        bind_key<explorer::UndoFileOp>("ctrl-z", "Explorer"),
        bind_key<explorer::RedoFileOp>("ctrl-y", "Explorer"),
        bind_key<explorer::RedoFileOp>("ctrl-shift-z", "Explorer"),
        bind_key("ctrl-y", std::make_unique<NoAction>(), "TextInput"),
        bind_key("ctrl-shift-z", std::make_unique<NoAction>(), "TextInput"),
        bind_key<explorer::ConfirmOk>("enter", "ConfirmDialog"),
    });
    keymap.add({
        bind_key<workspace::OtherArea>("f6", "SettingsPage"),
        bind_key<workspace::CloseTab>("ctrl-w", "Workspace"),
        bind_key<sidebar_keys::FocusNextRegion>("f6", "Workspace"),
        bind_key<sidebar_keys::SidebarOpen>("space", "Sidebar"),
        bind_key<sidebar_keys::SidebarOpen>("enter", "Sidebar"),
        bind_key("space", std::make_unique<NoAction>(), "Sidebar > TextInput"),
        bind_key<sidebar_keys::FocusNextStop>("tab", "FileList"),
        bind_key<sidebar_keys::FocusNextStop>("tab", "Sidebar"),
        bind_key<sidebar_keys::FocusPrevStop>("shift-tab", "PathBar"),
    });
    return keymap;
}

// What the keystrokes give: the winning action's name, "input" when a no-op binding leaves the
// key to the focused element, "none" when nothing binds it, "pending" for the start of a sequence.
std::string outcome(Keymap const& keymap, std::vector<KeyContext> const& path, char const* keys)
{
    auto const typed = parse_keystrokes(keys);
    EXPECT_TRUE(typed);
    if (!typed)
        return "unparsed";
    KeyMatch const m = keymap.match(*typed, path);
    switch (m.outcome) {
    case KeyMatch::Outcome::None:
        return "none";
    case KeyMatch::Outcome::Pending:
        return "pending";
    case KeyMatch::Outcome::Input:
        return "input";
    case KeyMatch::Outcome::Action:
        return std::string(m.binding->action->name());
    }
    return "?";
}

} // namespace

TEST(Keymap, DeepestContextWinsThenTheLaterBinding)
{
    Keymap keymap = default_keymap();
    // Shortcuts the user chose, added after the defaults: at equal depth they win.
    keymap.add({
        bind_key<explorer::NewFolder>("f5", "Explorer"),
        bind_key<explorer::CopyFiles>("ctrl-w", "Workspace"),
    });

    using Path = std::vector<KeyContext>;
    Path const list { "Workspace", "Explorer", "FileList" };
    Path const filter_field { "Workspace", "Explorer", "FilterBar", "TextInput" };
    Path const path_field { "Workspace", "Explorer", "PathBar", "TextInput" };
    Path const failed_page { "Workspace", "Explorer", "FileList", "FailedPage" };
    Path const search_panel { "Workspace", "Explorer", "SearchPanel" };
    Path const sidebar { "Workspace", "Sidebar" };
    Path const sidebar_field { "Workspace", "Sidebar", "TextInput" };
    Path const settings { "Workspace", "SettingsPage" };
    Path const properties { "Properties" };
    Path const dialog_buttons { "Workspace", "Explorer", "FileList", "ConfirmDialog", "VumoDialog",
        "VumoDialogButtons" };

    struct {
        char const* what;
        Path const& path;
        char const* keys;
        char const* gives;
    } const cases[] = {
        // The field's "ctrl-z" was added before the pane's, yet it is deeper.
        { "ctrl-z in a text field undoes typing", filter_field, "ctrl-z", "text_input::Undo" },
        { "ctrl-z on the list undoes a file operation", list, "ctrl-z", "explorer::UndoFileOp" },
        { "ctrl-y in a text field is the field's", filter_field, "ctrl-y", "input" },
        { "ctrl-shift-z in a text field is the field's", path_field, "ctrl-shift-z", "input" },
        { "ctrl-y on the list redoes", list, "ctrl-y", "explorer::RedoFileOp" },
        { "the pane's keys that the field does not bind still work in it", filter_field, "ctrl-shift-6",
            "explorer::ViewDetails" },
        { "enter on the failed page presses its button", failed_page, "enter", "explorer::FailedPress" },
        { "enter on the list opens the selection", list, "enter", "explorer::OpenSelected" },
        { "enter in a text field confirms it", filter_field, "enter", "text_input::Confirm" },
        { "delete on the search panel clears it", search_panel, "delete", "explorer::PanelClear" },
        { "delete on the list deletes files", list, "delete", "explorer::DeleteFiles" },
        { "down in the filter field is the field's", filter_field, "down", "text_input::MenuDown" },
        { "tab in the address bar accepts", path_field, "tab", "explorer::PathAccept" },
        { "shift-tab in the address bar moves focus", path_field, "shift-tab", "sidebar_keys::FocusPrevStop" },
        { "tab on the list moves focus", list, "tab", "sidebar_keys::FocusNextStop" },
        { "space in the sidebar opens the row", sidebar, "space", "sidebar_keys::SidebarOpen" },
        { "space in a sidebar text field is typed", sidebar_field, "space", "input" },
        { "enter in a sidebar text field confirms it", sidebar_field, "enter", "text_input::Confirm" },
        { "space in a pane text field: no sidebar around", filter_field, "space", "none" },
        { "f6 in the settings page", settings, "f6", "workspace::OtherArea" },
        { "f6 elsewhere in the window", list, "f6", "sidebar_keys::FocusNextRegion" },
        { "enter on a dialog's buttons is left to the button", dialog_buttons, "enter", "input" },
        { "the no-op binding reaches no deeper than its own context", dialog_buttons, "tab", "dialog::DialogNext" },
        { "ctrl-w in the Properties window closes it", properties, "ctrl-w", "properties::CloseProperties" },
        { "the user's f5, added later, beats the default", list, "f5", "explorer::NewFolder" },
        { "the user's ctrl-w, added later, beats the default", sidebar, "ctrl-w", "explorer::CopyFiles" },
        { "ctrl-shift-6 gives the details view", list, "ctrl-shift-6", "explorer::ViewDetails" },
        { "ctrl-shift-5 is unbound", list, "ctrl-shift-5", "none" },
        { "ctrl-- is Ctrl with minus", list, "ctrl--", "explorer::LookZoomOut" },
        { "home in a text field in the list", { "Workspace", "Explorer", "FileList", "TextInput" }, "home",
            "text_input::Home" },
        { "no context, no binding", {}, "ctrl-z", "none" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome(keymap, c.path, c.keys), c.gives);
    }
}

TEST(Keymap, SequencesWaitForTheirNextKeystroke)
{
    Keymap keymap;
    keymap.add({
        bind_key<explorer::CopyFiles>("ctrl-k ctrl-c", "Explorer"),
        bind_key<explorer::Refresh>("ctrl-k", "Workspace"),
        bind_key<explorer::UndoFileOp>("ctrl-z", std::nullopt),
        bind_key<explorer::RedoFileOp>("g g", "Explorer"),
        bind_key("g", std::make_unique<NoAction>(), "TextInput"),
    });
    std::vector<KeyContext> const pane { "Workspace", "Explorer" };
    std::vector<KeyContext> const page { "Workspace", "HomePage" };
    std::vector<KeyContext> const field { "Workspace", "Explorer", "TextInput" };
    EXPECT_EQ(outcome(keymap, pane, "ctrl-k"), "pending");
    EXPECT_EQ(outcome(keymap, pane, "ctrl-k ctrl-c"), "explorer::CopyFiles");
    EXPECT_EQ(outcome(keymap, pane, "ctrl-k ctrl-x"), "none");
    // Outside the sequence's context the single keystroke is bound.
    EXPECT_EQ(outcome(keymap, page, "ctrl-k"), "explorer::Refresh");
    // A binding without a predicate holds everywhere, below every context.
    EXPECT_EQ(outcome(keymap, page, "ctrl-z"), "explorer::UndoFileOp");
    EXPECT_EQ(outcome(keymap, {}, "ctrl-z"), "explorer::UndoFileOp");
    // A deeper no-op binding of the first keystroke switches the sequence off.
    EXPECT_EQ(outcome(keymap, pane, "g"), "pending");
    EXPECT_EQ(outcome(keymap, field, "g"), "input");
}

TEST(Keymap, ClearEmptiesAndBindingsCopyTheirAction)
{
    Keymap keymap = default_keymap();
    auto const version = keymap.version();
    ASSERT_FALSE(keymap.bindings().empty());

    std::vector<KeyBinding> copies(keymap.bindings().begin(), keymap.bindings().end());
    keymap.clear();
    EXPECT_TRUE(keymap.bindings().empty());
    EXPECT_NE(keymap.version(), version);
    EXPECT_EQ(keymap.match(*parse_keystrokes("ctrl-z"), std::vector<KeyContext> { "Explorer" }).outcome,
        KeyMatch::Outcome::None);

    // Copies outlive the keymap they came from and rebuild it as it was.
    keymap.add(std::move(copies));
    std::vector<KeyContext> const field { "Workspace", "Explorer", "TextInput" };
    EXPECT_EQ(outcome(keymap, field, "ctrl-z"), "text_input::Undo");
    EXPECT_EQ(outcome(keymap, field, "ctrl-y"), "input");
}

TEST(Keymap, ParseReportsBadTextsAsErrors)
{
    auto const bad_key = KeyBinding::parse("ctrl-", std::make_unique<explorer::Refresh>(), "Explorer");
    ASSERT_FALSE(bad_key);
    EXPECT_EQ(bad_key.error().kind(), vumo::ErrorKind::InvalidInput);
    auto const bad_context = KeyBinding::parse("f5", std::make_unique<explorer::Refresh>(), "Explorer >");
    ASSERT_FALSE(bad_context);
    auto const good = KeyBinding::parse("ctrl-k  f5", std::make_unique<explorer::Refresh>(), std::nullopt);
    ASSERT_TRUE(good);
    EXPECT_EQ(canonical_text(good->keys), "ctrl-k f5");
    EXPECT_FALSE(good->when);
}

TEST(Action, RegistryBuildsByNameAndActionsCompareByType)
{
    auto const built = ActionRegistry::build("explorer::SelectNext");
    ASSERT_TRUE(built);
    EXPECT_TRUE((*built)->is<explorer::SelectNext>());
    EXPECT_EQ((*built)->name(), "explorer::SelectNext");
    EXPECT_EQ((*built)->type(), explorer::SelectNext::type_id());
    EXPECT_TRUE((*built)->equals(explorer::SelectNext()));
    EXPECT_FALSE((*built)->equals(explorer::SelectFirst()));
    EXPECT_EQ((*built)->clone()->type(), explorer::SelectNext::type_id());
    EXPECT_EQ((*built)->as<explorer::SelectFirst>(), nullptr);

    auto const* type = ActionRegistry::find("sidebar_keys::SidebarOpen");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->description, "Enter or Space: open the row.");
    ASSERT_NE(ActionRegistry::find("gui::NoAction"), nullptr);

    auto const missing = ActionRegistry::build("explorer::NoSuchThing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), vumo::ErrorKind::NotFound);

    // Every type is in the list once.
    int seen = 0;
    ActionRegistry::for_each([&](ActionType const& t) { seen += t.name == "explorer::SelectNext"; });
    EXPECT_EQ(seen, 1);
}

TEST(Keymap, TheAppsKeymapRedrawsEveryWindowWhenItChanges)
{
    vumo::gui::test::TestApp app;
    EXPECT_TRUE(keymap(app).bindings().empty());
    auto const window = app.render_tracker().add_window();
    {
        auto const drawn = app.render_tracker().render(window);
    }
    ASSERT_FALSE(app.render_tracker().is_dirty(window));

    bind_keys(app, { bind_key<explorer::Refresh>("f5", "Explorer") });
    EXPECT_EQ(keymap(app).bindings().size(), 1u);
    EXPECT_TRUE(app.render_tracker().is_dirty(window));

    {
        auto const drawn = app.render_tracker().render(window);
    }
    clear_key_bindings(app);
    EXPECT_TRUE(keymap(app).bindings().empty());
    EXPECT_TRUE(app.render_tracker().is_dirty(window));
}
