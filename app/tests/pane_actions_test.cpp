// The pane's listeners for its own actions, dispatched through a window with the focus inside
// the pane: each reaches its operation with the right arguments, keeps its rules about the pin,
// the peer pane and the view, and lets the action go on to the window only where it should.

#include "app/actions/pane_actions.h"

#include "app/actions/explorer_actions.h"
#include "app/display_prefs.h"
#include "gui/test/test_window.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;
using Log = std::vector<std::string>;

namespace {

char const* scope_name(SearchScope scope)
{
    switch (scope) {
    case SearchScope::Here:
        return "here";
    case SearchScope::Subfolders:
        return "subfolders";
    case SearchScope::Computer:
        return "computer";
    }
    return "?";
}

// Records each operation; the view switch behaves as the pane's does.
class FakePaneServices final : public PaneServices {
public:
    Log log;
    bool history_has_entry = true;
    bool preview_has_selection = false;
    std::vector<SelectedItem> selection;

    bool history_step(Explorer&, Cx&, HistoryStep step) override
    {
        log.push_back(fmt::format("history {}", static_cast<int>(step)));
        return history_has_entry;
    }
    void go_up(Explorer&, Cx&) override { log.push_back("go up"); }
    void refresh_pane(Explorer&, Cx&) override { log.push_back("refresh"); }
    void begin_address_edit(Explorer&, Cx&, gui::Window&) override { log.push_back("address edit"); }
    void focus_filter_box(Explorer&, Cx&, gui::Window&) override { log.push_back("filter box"); }
    void focus_filter_input(Explorer&, Cx&, gui::Window&) override { log.push_back("filter input"); }
    void set_search_scope(Explorer& pane, Cx&, SearchScope scope) override
    {
        pane.search_scope = scope;
        log.push_back(fmt::format("scope {}", scope_name(scope)));
    }
    std::vector<SelectedItem> selected_item_paths(Explorer const&) override { return selection; }
    void copy_item_paths(Explorer&, Cx&, std::vector<SelectedItem> items) override
    {
        std::string paths;
        for (auto const& item : items)
            paths += item.path + (item.folder ? "\\ " : " ");
        log.push_back("copy paths " + paths);
    }
    void add_selection_to_shelf(Explorer&, Cx&) override { log.push_back("shelf"); }
    void toggle_show_hidden(Explorer&, Cx&) override { log.push_back("toggle hidden"); }
    void toggle_show_extensions(Explorer&, Cx&) override { log.push_back("toggle extensions"); }
    void toggle_details_tree(Explorer&, Cx&) override { log.push_back("toggle tree"); }
    void toggle_preview_details(gui::App&) override { log.push_back("toggle preview details"); }
    bool copy_preview_text(Explorer&, Cx&) override
    {
        log.push_back("copy preview text");
        return preview_has_selection;
    }
    void put_selection_on_clipboard(Explorer&, Cx&, ClipboardMode mode) override
    {
        log.push_back(mode == ClipboardMode::Cut ? "clipboard cut" : "clipboard copy");
    }
    void paste_command(Explorer&, Cx&) override { log.push_back("paste"); }
    void delete_selection(Explorer&, Cx&, DeleteMode mode) override
    {
        log.push_back(mode == DeleteMode::ToRecycleBin ? "delete to bin" : "delete for good");
    }
    void undo_command(Explorer&, Cx&) override { log.push_back("undo"); }
    void redo_command(Explorer&, Cx&) override { log.push_back("redo"); }
    void open_rename_box(Explorer&, Cx&, gui::Window&) override { log.push_back("rename box"); }
    void rename_adjacent(Explorer&, Cx&, gui::Window&, RenameToward toward) override
    {
        log.push_back(toward == RenameToward::Next ? "rename next" : "rename previous");
    }
    void create_new_item(Explorer&, Cx&, NewItemKind kind, std::optional<std::string> folder) override
    {
        log.push_back(fmt::format(
            "new {} in {}", kind == NewItemKind::Folder ? "folder" : "text file", folder.value_or("current folder")));
    }
    void set_view_mode(Explorer& pane, Cx&, ViewMode view) override
    {
        if (pane.view == view)
            return;
        pane.view = view;
        if (view == ViewMode::Icons)
            pane.reveal_focused = true;
        log.push_back(fmt::format("view {}", static_cast<int>(view)));
    }
    void remember_folder_view(Explorer&, Cx&) override { log.push_back("remember view"); }
    void transfer_to_peer(Explorer&, Cx&, TransferMode mode) override
    {
        log.push_back(mode == TransferMode::Move ? "move to peer" : "copy to peer");
    }
    void emit_pane_event(Explorer&, Cx&, ExplorerEvent event) override
    {
        log.push_back(std::holds_alternative<ExplorerEvent::FocusOtherPane>(event.value) ? "event focus other pane"
                                                                                          : "event other");
    }
};

class MotionGuard {
public:
    explicit MotionGuard(bool on) { set_display_prefs({ .motion_enabled = on, .scrollbars_always_visible = true }); }
    ~MotionGuard() { set_display_prefs({}); }
};

//   root "Workspace"      hears what the pane lets go on
//     pane "Explorer"     the pane's listeners
//       list "FileList"   holds the focus
class PaneActions : public ::testing::Test {
protected:
    PaneActions()
        : services(std::make_shared<FakePaneServices>())
    {
        pane = app.make<Explorer>([&](gui::Context<Explorer>&) { return fresh_pane(); });
        weak_pane = pane.downgrade();
        window = std::make_unique<gui::test::TestWindow>(app, [this](gui::Window&, gui::App&) { return render(); });
        window->settle();
        window->window().focus(list);
        window->settle();
        app.advance_clock(std::chrono::seconds(5));
    }

    Explorer fresh_pane() const
    {
        Explorer p;
        p.services = services;
        return p;
    }

    gui::AnyElement render()
    {
        auto window_hears
            = [this](auto const& action, gui::Window&, gui::App&) { window_log.push_back(std::string(action.name())); };
        gui::Div pane_element = bind_explorer_actions(gui::div().id("pane").key_context("Explorer"), weak_pane);
        return gui::into_any_element(
            gui::div()
                .id("root")
                .key_context("Workspace")
                .size_full()
                .on_action<explorer::GoBack>(window_hears)
                .on_action<explorer::CopyToPeer>(window_hears)
                .on_action<explorer::MoveToPeer>(window_hears)
                .on_action<explorer::FocusOtherPane>(window_hears)
                .child(std::move(pane_element)
                           .child(gui::div().id("list").key_context("FileList").track_focus(list).h(gui::px(40)))));
    }

    // Sets the pane up afresh, dispatches the action at the focused list and gives back what the
    // operations and the window saw.
    template<class A> std::pair<Log, Log> dispatch(std::function<void(Explorer&, FakePaneServices&)> const& setup = {})
    {
        window_log.clear();
        *services = FakePaneServices {};
        pane.update(app, [&](Explorer& p, gui::Context<Explorer>&) {
            p = fresh_pane();
            if (setup)
                setup(p, *services);
        });
        window->window().dispatch_action(A {});
        window->settle();
        EXPECT_EQ(window->focused_id(), "list");
        return { services->log, window_log };
    }

    Explorer const& state() const { return pane.read(app); }

    gui::test::TestApp app;
    std::shared_ptr<FakePaneServices> services;
    gui::Entity<Explorer> pane;
    gui::WeakEntity<Explorer> weak_pane;
    gui::FocusHandle list;
    Log window_log;
    std::unique_ptr<gui::test::TestWindow> window;
};

} // namespace

TEST_F(PaneActions, EachActionReachesItsOperation)
{
    using Setup = std::function<void(Explorer&, FakePaneServices&)>;
    struct {
        char const* name;
        std::pair<Log, Log> (PaneActions::*dispatch)(Setup const&);
        Setup setup;
        Log operations;
        Log window;
    } const cases[] = {
        { "back", &PaneActions::dispatch<explorer::GoBack>, {}, { "history 1" }, {} },
        { "back with no entry still ends at the pane", &PaneActions::dispatch<explorer::GoBack>,
            [](Explorer&, FakePaneServices& s) { s.history_has_entry = false; }, { "history 1" }, {} },
        { "back in a pinned pane does nothing, and not at the window either", &PaneActions::dispatch<explorer::GoBack>,
            [](Explorer& p, FakePaneServices&) { p.pinned = true; }, {}, {} },
        { "forward", &PaneActions::dispatch<explorer::GoForward>, {}, { "history 2" }, {} },
        { "forward in a pinned pane", &PaneActions::dispatch<explorer::GoForward>,
            [](Explorer& p, FakePaneServices&) { p.pinned = true; }, {}, {} },
        { "up", &PaneActions::dispatch<explorer::GoUp>, {}, { "go up" }, {} },
        { "refresh", &PaneActions::dispatch<explorer::Refresh>, {}, { "refresh" }, {} },
        { "path bar", &PaneActions::dispatch<explorer::FocusPathBar>, {}, { "address edit" }, {} },
        { "filter", &PaneActions::dispatch<explorer::FocusFilter>, {}, { "filter box" }, {} },
        { "search", &PaneActions::dispatch<explorer::FocusSearch>, {}, { "scope subfolders", "filter input" }, {} },
        { "computer search", &PaneActions::dispatch<explorer::FocusComputerSearch>, {},
            { "scope computer", "filter input" }, {} },
        { "copy as path", &PaneActions::dispatch<explorer::CopyAsPath>,
            [](Explorer&, FakePaneServices& s) {
                s.selection = { { "C:\\a.txt", false }, { "C:\\b", true } };
            },
            { "copy paths C:\\a.txt C:\\b\\ " }, {} },
        { "shelf", &PaneActions::dispatch<explorer::AddToShelf>, {}, { "shelf" }, {} },
        { "hidden", &PaneActions::dispatch<explorer::ToggleHidden>, {}, { "toggle hidden" }, {} },
        { "extensions", &PaneActions::dispatch<explorer::ToggleExtensions>, {}, { "toggle extensions" }, {} },
        { "preview details", &PaneActions::dispatch<explorer::TogglePreviewDetails>, {}, { "toggle preview details" },
            {} },
        { "copy with text selected in the preview copies that text alone", &PaneActions::dispatch<explorer::CopyFiles>,
            [](Explorer&, FakePaneServices& s) { s.preview_has_selection = true; }, { "copy preview text" }, {} },
        { "copy without such text copies the items", &PaneActions::dispatch<explorer::CopyFiles>, {},
            { "copy preview text", "clipboard copy" }, {} },
        { "cut", &PaneActions::dispatch<explorer::CutFiles>, {}, { "clipboard cut" }, {} },
        { "paste", &PaneActions::dispatch<explorer::PasteFiles>, {}, { "paste" }, {} },
        { "delete", &PaneActions::dispatch<explorer::DeleteFiles>, {}, { "delete to bin" }, {} },
        { "delete for good", &PaneActions::dispatch<explorer::DeletePermanently>, {}, { "delete for good" }, {} },
        { "undo", &PaneActions::dispatch<explorer::UndoFileOp>, {}, { "undo" }, {} },
        { "redo", &PaneActions::dispatch<explorer::RedoFileOp>, {}, { "redo" }, {} },
        { "rename", &PaneActions::dispatch<explorer::RenameFile>, {}, { "rename box" }, {} },
        { "rename next", &PaneActions::dispatch<explorer::RenameNext>, {}, { "rename next" }, {} },
        { "rename previous", &PaneActions::dispatch<explorer::RenamePrev>, {}, { "rename previous" }, {} },
        { "new folder", &PaneActions::dispatch<explorer::NewFolder>, {}, { "new folder in current folder" }, {} },
        { "tree", &PaneActions::dispatch<explorer::ToggleTree>, {}, { "toggle tree" }, {} },
        { "copy to the peer pane", &PaneActions::dispatch<explorer::CopyToPeer>,
            [](Explorer& p, FakePaneServices&) { p.knows_peer = p.split = true; }, { "copy to peer" }, {} },
        { "copy without a peer pane goes on to the window", &PaneActions::dispatch<explorer::CopyToPeer>, {}, {},
            { "explorer::CopyToPeer" } },
        { "move to the peer pane", &PaneActions::dispatch<explorer::MoveToPeer>,
            [](Explorer& p, FakePaneServices&) { p.knows_peer = p.split = true; }, { "move to peer" }, {} },
        { "move without a peer pane goes on", &PaneActions::dispatch<explorer::MoveToPeer>, {}, {},
            { "explorer::MoveToPeer" } },
        { "other pane of a split tab", &PaneActions::dispatch<explorer::FocusOtherPane>,
            [](Explorer& p, FakePaneServices&) { p.split = true; }, { "event focus other pane" }, {} },
        { "other pane of a single pane goes on", &PaneActions::dispatch<explorer::FocusOtherPane>, {}, {},
            { "explorer::FocusOtherPane" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const [operations, window] = (this->*c.dispatch)(c.setup);
        EXPECT_EQ(operations, c.operations);
        EXPECT_EQ(window, c.window);
    }
}

TEST_F(PaneActions, SearchModeSwitchesBetweenHereAndSubfolders)
{
    struct {
        std::optional<SearchScope> scope;
        bool searching;
        char const* expect;
    } const cases[] = {
        { SearchScope::Here, false, "scope subfolders" },
        { SearchScope::Here, true, "scope subfolders" },
        { std::nullopt, false, "scope subfolders" },
        { std::nullopt, true, "scope here" },
        { SearchScope::Subfolders, false, "scope here" },
        { SearchScope::Computer, true, "scope here" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.scope ? scope_name(*c.scope) : "none", c.searching));
        auto const [operations, window] = dispatch<explorer::ToggleSearchMode>([&](Explorer& p, FakePaneServices&) {
            p.search_scope = c.scope;
            p.searching = c.searching;
        });
        EXPECT_EQ(operations, (Log { c.expect, "filter input" }));
    }
}

TEST_F(PaneActions, ViewsAndIconSizesCountOnlyRealViewChanges)
{
    using Setup = std::function<void(Explorer&, FakePaneServices&)>;
    auto showing = [](ViewMode view, uint16_t size) -> Setup {
        return [=](Explorer& p, FakePaneServices&) {
            p.view = view;
            p.icon_size = size;
        };
    };
    struct {
        char const* name;
        std::pair<Log, Log> (PaneActions::*dispatch)(Setup const&);
        Setup setup;
        bool motion;
        Log operations;
        ViewMode view;
        uint16_t icon_size;
        bool reveal;
        bool counted;
    } const cases[] = {
        { "large icons over large icons: nothing", &PaneActions::dispatch<explorer::ViewIcons>,
            showing(ViewMode::Icons, 88), true, {}, ViewMode::Icons, 88, false, false },
        { "small icons over large icons: a size step with the reveal, no view change",
            &PaneActions::dispatch<explorer::ViewIconsSmall>, showing(ViewMode::Icons, 88), true, { "remember view" },
            ViewMode::Icons, 48, true, false },
        { "extra large icons from details: a view change", &PaneActions::dispatch<explorer::ViewIconsExtraLarge>,
            showing(ViewMode::Details, 88), true, { "view 1", "remember view" }, ViewMode::Icons, 192, true, true },
        { "medium icons from photos", &PaneActions::dispatch<explorer::ViewIconsMedium>, showing(ViewMode::Photos, 88),
            true, { "view 1", "remember view" }, ViewMode::Icons, 64, true, true },
        { "details over details: nothing", &PaneActions::dispatch<explorer::ViewDetails>,
            showing(ViewMode::Details, 88), true, {}, ViewMode::Details, 88, false, false },
        { "details from icons", &PaneActions::dispatch<explorer::ViewDetails>, showing(ViewMode::Icons, 64), true,
            { "view 0", "remember view" }, ViewMode::Details, 64, false, true },
        { "columns", &PaneActions::dispatch<explorer::ViewColumns>, showing(ViewMode::Details, 88), true,
            { "view 2", "remember view" }, ViewMode::Columns, 88, false, true },
        { "photos", &PaneActions::dispatch<explorer::ViewPhotos>, showing(ViewMode::Columns, 88), true,
            { "view 3", "remember view" }, ViewMode::Photos, 88, false, true },
        { "photos with animations off: no transition", &PaneActions::dispatch<explorer::ViewPhotos>,
            showing(ViewMode::Details, 88), false, { "view 3", "remember view" }, ViewMode::Photos, 88, false, false },
        { "icons with animations off", &PaneActions::dispatch<explorer::ViewIconsSmall>, showing(ViewMode::Details, 88),
            false, { "view 1", "remember view" }, ViewMode::Icons, 48, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        MotionGuard const motion(c.motion);
        auto const [operations, window] = (this->*c.dispatch)(c.setup);
        EXPECT_EQ(operations, c.operations);
        Explorer const& p = state();
        EXPECT_EQ(p.view, c.view);
        EXPECT_EQ(p.icon_size, c.icon_size);
        EXPECT_EQ(p.reveal_focused, c.reveal);
        EXPECT_EQ(p.view_change_count, c.counted ? 1u : 0u);
        EXPECT_EQ(p.view_change_time, c.counted ? std::optional(app.clock().now()) : std::nullopt);
    }
}

TEST_F(PaneActions, AClosedPaneHearsNothing)
{
    pane = {};
    app.run_until_parked();
    ASSERT_TRUE(weak_pane.is_released());
    window->window().refresh();
    window->settle();
    services->log.clear();
    window->window().dispatch_action(explorer::GoUp {});
    window->window().dispatch_action(explorer::ViewPhotos {});
    EXPECT_EQ(services->log, Log {});
}
