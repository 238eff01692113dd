#pragma once

// A window rooted in its workspace on the headless test platform, with the settings store of
// defaults: its panes are the Explorers as they stand before their own features, so that what the
// workspace does with them can be read back. Helpers emit a pane's events, read the tabs as text
// and check the workspace's invariants.

#include "app/settings/settings_store.h"
#include "app/start/workspace_window.h"
#include "app/workspace/workspace.h"
#include "gui/test/test_app.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app::test {

// A window host without a screen that hears what the window asks of it: each title given, the
// minimize, maximize and restore asked for in order, and whether it is maximised now.
struct RecordingHost final : gui::WindowHost {
    gui::ScreenRect screen_rect() const override { return {}; }
    gui::ScreenRect client_rect() const override { return {}; }
    bool is_visible() const override { return true; }
    void move_and_show(gui::ScreenRect) override { }
    void set_content_region(std::optional<gui::ScreenRect>) override { }
    std::optional<gui::ScreenRect> content_region() const override { return std::nullopt; }
    void set_hit_test_transparent(bool) override { }
    bool hit_test_transparent() const override { return false; }
    void* native_handle() const override { return nullptr; }
    void set_title(std::string const& title) override { titles.push_back(title); }
    void minimize() override { asked.push_back("minimize"); }
    void maximize() override
    {
        asked.push_back("maximize");
        zoomed = true;
    }
    void restore() override
    {
        asked.push_back("restore");
        zoomed = false;
    }
    bool is_maximized() const override { return zoomed; }

    std::vector<std::string> titles;
    std::vector<std::string> asked;
    bool zoomed = false;
};

class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest()
    {
        (void)init_settings_store(app, std::nullopt);
        opened = open_workspace_window(app, { "C:\\one", app.clock().now() });
        app.run_until_parked();
    }

    gui::Entity<Workspace> workspace() const { return *opened->workspace.upgrade(); }
    Workspace const& ws() const { return workspace().read(app); }
    gui::Window& window() { return *app.platform().find_window(opened->id); }

    // Runs f(Workspace&, WorkspaceCx&) as an update of the workspace, then lets the effects and
    // the window settle.
    template<class F> void act(F f)
    {
        workspace().update(app, [&](Workspace& w, WorkspaceCx& cx) { f(w, cx); });
        app.run_until_parked();
    }

    gui::Entity<Explorer> explorer(size_t tab, size_t pane) const { return ws().tabs.at(tab).panes.at(pane).explorer; }
    Explorer const& pane(size_t tab, size_t pane_index) const { return explorer(tab, pane_index).read(app); }
    PaneId pane_id(size_t tab, size_t pane_index) const { return explorer(tab, pane_index).id(); }

    // The pane emits the event, as its own code would.
    void emit(gui::Entity<Explorer> const& from, ExplorerEvent event)
    {
        from.update(app, [&](Explorer&, ExplorerCx& cx) { cx.emit(std::move(event)); });
        app.run_until_parked();
    }
    void emit(size_t tab, size_t pane_index, ExplorerEvent event) { emit(explorer(tab, pane_index), std::move(event)); }

    // The pane goes to a folder through its own navigation.
    void navigate(size_t tab, size_t pane_index, std::string folder)
    {
        explorer(tab, pane_index).update(app, [&](Explorer& x, ExplorerCx& cx) {
            go_to_location(x, cx, Location::of(std::move(folder)), {});
        });
        app.run_until_parked();
    }

    // The store says its settings were read from disk (the fixture's store has no file).
    void mark_settings_loaded()
    {
        settings_store(app).update(app, [](SettingsStore& store, gui::Context<SettingsStore>& cx) {
            install_loaded_settings(store, cx, LoadedSettings {});
        });
        app.run_until_parked();
    }

    void change_settings(std::function<void(Settings&)> const& change)
    {
        update_settings(app, change);
        app.run_until_parked();
    }

    // The tabs as text: each tab's panes' places joined by " | ", the active pane of a tab marked
    // with "*" when it has two, the active tab in brackets, pinned tabs with a leading "^".
    std::vector<std::string> tabs_text() const
    {
        std::vector<std::string> text;
        auto const& w = ws();
        for (size_t t = 0; t < w.tabs.size(); ++t) {
            auto const& tab = w.tabs[t];
            std::vector<std::string> panes;
            for (size_t p = 0; p < tab.panes.size(); ++p) {
                auto const& x = tab.panes[p].explorer.read(app);
                std::string place = x.special_page == SpecialPage::Home ? "Home"
                    : x.special_page == SpecialPage::RecycleBin       ? "Bin"
                                                                      : current_location(x).value_or(Location {}).text;
                if (tab.panes.size() == 2 && p == tab.active_pane)
                    place += "*";
                panes.push_back(place);
            }
            std::string entry = fmt::format("{}{}", tab.pinned ? "^" : "", fmt::join(panes, " | "));
            text.push_back(t == w.active_tab ? "[" + entry + "]" : entry);
        }
        return text;
    }

    void expect_invariants(std::string const& step) const
    {
        auto const broken = broken_workspace_invariant(ws());
        EXPECT_FALSE(broken) << "after " << step << ": " << broken.value_or("");
    }

    gui::test::TestApp app;
    std::optional<WorkspaceWindow> opened;
};

using Texts = std::vector<std::string>;

} // namespace vumo::app::test
