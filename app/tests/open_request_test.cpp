// Requests from outside the windows: the takeover's early mark and the regular request that
// claims it, across windows and panes, and the ordinary opening when no mark holds; the
// automation interface's "open" and the hot key, on the headless platform.

#include "app/start/workspace_window.h"
#include "app/tests/workspace_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vumo::app {
namespace {

using test::Texts;
using test::WorkspaceTest;

OpenRequest folder_request(std::string path, std::vector<std::string> select = {}, bool early = false)
{
    return { .target = { OpenTarget::Folder { std::move(path) } }, .select = std::move(select), .early = early };
}

class OpenRequests : public WorkspaceTest {
protected:
    size_t window_count() { return open_workspace_windows(app).size(); }

    // Marks the active pane of the fixture's window as opened early for its folder.
    uint64_t mark_active(std::string const& path)
    {
        act([&](Workspace& w, WorkspaceCx& cx) { w.mark_early_open(cx, folder_request(path, {}, true)); });
        return ws().active_pane_record().early_open.value_or(EarlyOpen {}).stamp;
    }
};

TEST_F(OpenRequests, TheRegularRequestLandsInThePaneOpenedEarlyWithTheGreatestStamp)
{
    // Two tabs on C:\one, each marked early; the second mark is the later one.
    act([](Workspace& w, WorkspaceCx& cx) { w.insert_tab(cx, Location::local("C:\\one"), 1, true); });
    uint64_t const first_mark = mark_active("C:\\one");
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 0); });
    uint64_t const second_mark = mark_active("c:\\ONE");
    ASSERT_GT(second_mark, first_mark) << "marks are numbered as they come";
    // Stamps decide, not the order of the tabs: the second tab is given the greater one.
    act([&](Workspace& w, WorkspaceCx&) {
        std::swap(w.tabs[0].panes[0].early_open->stamp, w.tabs[1].panes[0].early_open->stamp);
    });
    auto const found = ws().find_early_pane(app, "C:\\one");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (EarlyPane { 1, 0, second_mark }));

    route_open_request(app, folder_request("C:\\one", { "C:\\one\\a.txt", "C:\\one\\b" }));
    EXPECT_EQ(window_count(), 1u) << "nothing opened a second time";
    EXPECT_EQ(ws().active_tab, 1u);
    EXPECT_FALSE(ws().tabs[1].panes[0].early_open) << "the claim is used up";
    EXPECT_TRUE(ws().tabs[0].panes[0].early_open);
    EXPECT_EQ(pane(1, 0).selection, (Texts { "a.txt", "b" }));
    // The next request finds the other mark.
    route_open_request(app, folder_request("C:\\one"));
    EXPECT_EQ(ws().active_tab, 0u);
    EXPECT_EQ(window_count(), 1u);
}

TEST_F(OpenRequests, AMarkThatNoLongerShowsTheFolderIsPassedOver)
{
    struct Case {
        char const* what;
        std::function<void()> after_mark;
    };
    Case const cases[] = {
        { "the pane moved on", [this] { navigate(0, 0, "C:\\elsewhere"); } },
        { "a page covers the pane",
            [this] { act([](Workspace& w, WorkspaceCx& cx) { w.open_home(cx, false, false); }); } },
        { "the pane shows a search of its own",
            [this] {
                explorer(0, 0).update(app, [](Explorer& x, ExplorerCx& cx) {
                    x.folderless = FolderlessView {};
                    cx.notify();
                });
            } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        navigate(0, 0, "C:\\one");
        act([](Workspace& w, WorkspaceCx& cx) { w.close_active_page(cx); });
        explorer(0, 0).update(app, [](Explorer& x, ExplorerCx&) { x.folderless.reset(); });
        mark_active("C:\\one");
        c.after_mark();
        size_t const before = window_count();
        EXPECT_FALSE(ws().early_open_stamp_for(app, { OpenTarget::Folder { "C:\\one" } }));
        route_open_request(app, folder_request("C:\\one"));
        EXPECT_EQ(window_count(), before + 1) << "opened the ordinary way";
        EXPECT_TRUE(ws().tabs[0].panes[0].early_open) << "the stale mark stays";
    }
}

TEST_F(OpenRequests, HomeIsNeverClaimedAndTheRecycleBinOnlyOnce)
{
    mark_active("C:\\one");
    OpenTarget const home { OpenTarget::Home {} };
    act([&](Workspace& w, WorkspaceCx& cx) { EXPECT_TRUE(w.mark_early_open(cx, { .target = home, .early = true })); });
    EXPECT_FALSE(ws().early_open_stamp_for(app, home));
    act([&](Workspace& w, WorkspaceCx& cx) { EXPECT_FALSE(w.apply_open_request(cx, {}, home, std::nullopt)); });

    OpenTarget const bin { OpenTarget::RecycleBin {} };
    act([&](Workspace& w, WorkspaceCx& cx) {
        EXPECT_FALSE(w.apply_open_request(cx, {}, bin, std::nullopt)) << "no recycle bin page";
        w.show_recycle_bin_page(cx, true);
        w.activate_tab(cx, 0);
        w.mark_early_open(cx, { .target = bin, .early = true });
    });
    ASSERT_TRUE(ws().recycle_page);
    EXPECT_EQ(ws().recycle_page->early_pending, 1);
    EXPECT_TRUE(ws().early_open_stamp_for(app, bin));
    act([&](Workspace& w, WorkspaceCx& cx) { EXPECT_TRUE(w.apply_open_request(cx, { "C:\\x" }, bin, 7u)); });
    EXPECT_EQ(ws().active_tab, 1u) << "the tab of the recycle bin";
    act([&](Workspace& w, WorkspaceCx& cx) { EXPECT_FALSE(w.apply_open_request(cx, {}, bin, std::nullopt)); });
    // The window is still chosen by its page's presence, and the request then opens the
    // ordinary way.
    EXPECT_TRUE(ws().early_open_stamp_for(app, bin));
    size_t const before = window_count();
    route_open_request(app, { .target = bin });
    EXPECT_EQ(window_count(), before + 1);
}

TEST_F(OpenRequests, AClosedWindowIsNotFoundAndTheRequestOpensTheOrdinaryWay)
{
    auto const second = open_workspace_window(app, { "C:\\one", app.clock().now() });
    ASSERT_TRUE(second);
    app.run_until_parked();
    EXPECT_EQ(window_count(), 2u);
    app.platform().find_window(second->id)->remove();
    app.run_until_parked();
    auto const gone = window_holds_early_open(app, second->id, { OpenTarget::Folder { "C:\\one" } });
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().context(), "window not found");

    // An early request opens a window and marks it; the regular one that follows lands there.
    route_open_request(app, folder_request("C:\\two", {}, true));
    ASSERT_EQ(window_count(), 2u);
    gui::WindowId const marked = open_workspace_windows(app).back();
    auto const stamp = window_holds_early_open(app, marked, { OpenTarget::Folder { "C:\\two" } });
    ASSERT_TRUE(stamp && *stamp);
    route_open_request(app, folder_request("C:\\two", { "C:\\two\\x" }));
    EXPECT_EQ(window_count(), 2u);
    auto const selection
        = in_window(app, marked, [](Workspace& w, WorkspaceCx& cx) { return w.active_explorer().read(cx).selection; });
    ASSERT_TRUE(selection);
    EXPECT_EQ(*selection, (Texts { "x" }));
    // A missing path or an address that does not parse opens a window on it; nothing breaks.
    route_open_request(app, folder_request("Q:\\missing"));
    route_open_request(app, folder_request("sftp://[broken"));
    EXPECT_EQ(window_count(), 4u);
    // The window noted active last answers for the tray and the hot key.
    note_active_window(app, marked);
    EXPECT_EQ(last_active_window(app), marked);
    EXPECT_EQ(open_workspace_windows(app).front(), marked);
}

TEST_F(OpenRequests, TheAutomationOpenAndTheHotKeyActInTheActivePane)
{
    // The same folder under a page: the page goes and the items are selected in place.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.open_home(cx, false, false);
        EXPECT_TRUE(w.api_open_in_window(cx, "C:\\one", { "C:\\one\\a" }, false));
    });
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one]" }));
    EXPECT_EQ(pane(0, 0).selection, (Texts { "a" }));
    act([](Workspace& w, WorkspaceCx& cx) { w.api_open_in_window(cx, "C:\\two", { "C:\\two\\b" }, false); });
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\two]" })) << "an unpinned tab goes there";
    EXPECT_EQ(pane(0, 0).selection, (Texts { "b" }));
    act([](Workspace& w, WorkspaceCx& cx) {
        w.toggle_tab_pin(cx, 0);
        w.api_open_in_window(cx, "C:\\three", {}, false);
    });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\two", "[C:\\three]" })) << "a pinned tab keeps its folder";
    act([](Workspace& w, WorkspaceCx& cx) { w.api_open_in_window(cx, "C:\\three", {}, true); });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\two", "C:\\three", "[C:\\three]" }));

    act([](Workspace& w, WorkspaceCx& cx) {
        w.session_restore = SessionRestore::Wanted;
        w.open_home(cx, false, false);
        EXPECT_TRUE(w.hotkey_in_window(cx));
    });
    EXPECT_EQ(ws().session_restore, SessionRestore::Superseded);
    EXPECT_FALSE(ws().active_pane_has_page());
    EXPECT_EQ(pane(2, 0).search_scope, SearchScope::Computer);
}

} // namespace
} // namespace vumo::app
