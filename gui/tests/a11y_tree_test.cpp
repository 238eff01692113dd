// The accessibility tree a window builds while a client listens: nodes from the elements that
// describe themselves, list rows as items, and the events that follow changes between frames.

#include "gui/a11y/window_a11y.h"
#include "gui/element/div.h"
#include "gui/element/uniform_list.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "gui/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using test::TestApp;
using test::TestWindow;

A11yNodeId node_id(std::initializer_list<ElementId> path) { return GlobalElementId::from_path(path).value; }

class A11yTreeTest : public ::testing::Test {
protected:
    A11yTreeTest()
    {
        force_a11y_for_tests(true);
        set_a11y_event_hook([this](WindowId, A11yEvent const& event) { events.push_back(event); });
    }
    ~A11yTreeTest() override
    {
        set_a11y_event_hook({});
        force_a11y_for_tests(false);
    }

    void open(RootBuilder root) { window = std::make_unique<TestWindow>(app, std::move(root)); }
    A11yTree const& tree() { return window->window().a11y().tree(); }
    A11yNode const& node(std::initializer_list<ElementId> path)
    {
        A11yNode const* found = tree().find(node_id(path));
        if (!found)
            throw std::runtime_error("no such node");
        return *found;
    }

    TestApp app;
    std::unique_ptr<TestWindow> window;
    std::vector<A11yEvent> events;
};

TEST_F(A11yTreeTest, NoTreeIsBuiltWhileNoClientListens)
{
    force_a11y_for_tests(false);
    bool active_in_render = true;
    open([&](Window&, App&) -> AnyElement {
        active_in_render = a11y_client_active();
        return div().id("save").a11y({ .role = Role::Button, .name = SharedString("Save") });
    });
    EXPECT_TRUE(tree().empty());
    EXPECT_FALSE(active_in_render);

    // A client asking for the tree switches building on from the next frame.
    window->window().a11y().note_client_request();
    window->settle();
    EXPECT_TRUE(active_in_render);
    ASSERT_FALSE(tree().empty());
    EXPECT_EQ(node({ "save" }).name(), "Save");
}

TEST_F(A11yTreeTest, ElementsThatDescribeThemselvesBecomeNestedNodes)
{
    FocusHandle field_focus;
    open([&](Window&, App&) -> AnyElement {
        return div()
            .id("root")
            .size_full()
            .flex()
            .flex_col()
            .child(div()
                       .id("toolbar")
                       .a11y({ .role = Role::Toolbar, .name = SharedString("Tools") })
                       .flex()
                       .child(div().id("cut").w(px(40)).h(px(20)).a11y({ .role = Role::Button }).child("Cut"))
                       // Plain boxes in between add no node; their text still names the button.
                       .child(div().child(
                           div()
                               .id("paste")
                               .w(px(60))
                               .h(px(20))
                               .a11y({ .role = Role::Button, .disabled = true, .shortcut = SharedString("Ctrl+V") })
                               .child("Paste"))))
            // A focusable element without a description still gets a node, so the focus can be
            // followed.
            .child(div().id("field").h(px(20)).track_focus(field_focus).child("Type here"));
    });
    A11yNode const& root = tree().root();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0], node_id({ "root", "toolbar" }));
    EXPECT_EQ(root.children[1], node_id({ "root", "field" }));

    A11yNode const& toolbar = node({ "root", "toolbar" });
    EXPECT_EQ(toolbar.data.role, Role::Toolbar);
    EXPECT_EQ(toolbar.name(), "Tools");
    ASSERT_EQ(toolbar.children.size(), 2u);

    A11yNode const& cut = node({ "root", "toolbar", "cut" });
    EXPECT_EQ(cut.parent, toolbar.id);
    EXPECT_EQ(cut.name(), "Cut");
    EXPECT_EQ(cut.bounds.size, (Size { 40, 20 }));
    A11yNode const& paste = node({ "root", "toolbar", "paste" });
    EXPECT_EQ(paste.name(), "Paste");
    EXPECT_TRUE(paste.data.disabled);
    EXPECT_EQ(paste.data.shortcut, SharedString("Ctrl+V"));
    EXPECT_EQ(tree().node_at(paste.bounds.center()), paste.id);
    // A container is not named by everything inside it.
    EXPECT_EQ(node({ "root", "field" }).name(), "");

    EXPECT_FALSE(tree().focused());
    window->window().focus(field_focus);
    window->settle();
    EXPECT_EQ(tree().focused(), node_id({ "root", "field" }));
}

TEST_F(A11yTreeTest, ChangesBetweenFramesRaiseEvents)
{
    FocusHandle first;
    FocusHandle second;
    std::string status = "Ready";
    bool on = false;
    std::vector<std::string> items { "a" };
    open([&](Window&, App&) -> AnyElement {
        std::vector<AnyElement> children;
        for (size_t i = 0; i < items.size(); ++i)
            children.push_back(div().id({ "item", i }).a11y({ .role = Role::ListItem }).child(items[i]));
        return div()
            .id("root")
            .child(div().id("first").track_focus(first).a11y({ .role = Role::Button }).child("One"))
            .child(div().id("second").track_focus(second).a11y({ .role = Role::Button }).child("Two"))
            .child(div().id("status").a11y({ .role = Role::Label, .live = Live::Polite }).child(status))
            .child(div().id("switch").a11y({ .role = Role::Switch, .toggled = on ? Toggled::True : Toggled::False }))
            .child(div().id("items").a11y({ .role = Role::List }).children(std::move(children)));
    });
    window->window().focus(first);
    window->settle();
    events.clear();

    struct Case {
        char const* what;
        std::function<void()> change;
        std::vector<A11yEvent> expected;
    } const cases[] = {
        { "focus moves", [&] { window->window().focus(second); },
            { A11yFocusEvent { node_id({ "root", "second" }) } } },
        { "live region text changes", [&] { status = "3 items copied"; },
            { A11yPropertyEvent { node_id({ "root", "status" }), A11yProperty::Name, SharedString("Ready"),
                  SharedString("3 items copied") },
                A11yLiveRegionEvent { node_id({ "root", "status" }), SharedString("3 items copied"), Live::Polite } } },
        { "switch toggles", [&] { on = true; },
            { A11yPropertyEvent {
                node_id({ "root", "switch" }), A11yProperty::Toggled, Toggled::False, Toggled::True } } },
        { "an item is added", [&] { items.push_back("b"); }, { A11yStructureEvent { node_id({ "root", "items" }) } } },
        { "nothing changes", [] {}, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        c.change();
        window->window().refresh();
        window->settle();
        ASSERT_EQ(events.size(), c.expected.size());
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(events[i], c.expected[i]) << describe(events[i]);
    }
}

TEST_F(A11yTreeTest, ActiveDescendantTakesTheFocusOfItsContainer)
{
    FocusHandle menu;
    size_t current = 0;
    open([&](Window&, App&) -> AnyElement {
        std::vector<AnyElement> rows;
        for (size_t i = 0; i < 3; ++i)
            rows.push_back(div().id({ "row", i }).a11y({ .role = Role::MenuItem, .active_descendant = i == current }));
        return div().id("menu").track_focus(menu).children(std::move(rows));
    });
    window->window().focus(menu);
    window->settle();
    EXPECT_EQ(tree().focused(), node_id({ "menu", { "row", 0 } }));
    events.clear();
    current = 2;
    window->window().refresh();
    window->settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], A11yEvent(A11yFocusEvent { node_id({ "menu", { "row", 2 } }) }));
}

TEST_F(A11yTreeTest, ListRowsAreNumberedItemsThatClientsCanClickAndScrollTo)
{
    ScrollHandle scroll;
    std::vector<size_t> clicked;
    open([&](Window&, App&) -> AnyElement {
        return div().id("root").size_full().child(uniform_list("files", 1000,
            [&](size_t begin, size_t end, Window&, App&) {
                std::vector<AnyElement> rows;
                for (size_t i = begin; i < end; ++i) {
                    auto row = div().id({ "row", i }).h(px(20)).child(fmt::format("File {}", i));
                    // Even rows describe themselves; odd ones are plain boxes.
                    if (i % 2 == 0)
                        std::move(row).a11y({ .selected = i == 4 });
                    std::move(row).on_click([&clicked, i](ClickEvent const&, Window&, App&) { clicked.push_back(i); });
                    rows.push_back(std::move(row));
                }
                return rows;
            })
                                                      .track_scroll(scroll)
                                                      .h(px(200)));
    });
    A11yNode const& list = node({ "root", "files" });
    EXPECT_EQ(list.data.role, Role::List);
    // 10 rows show, 2 more are drawn below.
    ASSERT_EQ(list.children.size(), 12u);

    A11yNode const& even = node({ "root", "files", { "row", 4 } });
    EXPECT_EQ(even.data.role, Role::ListItem);
    EXPECT_EQ(even.data.pos_in_set, 5u);
    EXPECT_EQ(even.data.set_size, 1000u);
    EXPECT_EQ(even.data.selected, true);
    EXPECT_EQ(even.name(), "File 4");

    A11yNode const* odd = tree().find(list.children[3]);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->data.role, Role::ListItem);
    EXPECT_EQ(odd->data.pos_in_set, 4u);
    EXPECT_EQ(odd->data.set_size, 1000u);
    EXPECT_EQ(odd->name(), "File 3");

    EXPECT_TRUE(window->window().a11y().invoke(even.id));
    EXPECT_EQ(clicked, (std::vector<size_t> { 4 }));

    // Row 11 is drawn below the view; asked to, the list scrolls just far enough to show it.
    A11yNodeId const below = node_id({ "root", "files", { "row", 10 } });
    ASSERT_TRUE(tree().find(below));
    EXPECT_TRUE(window->window().a11y().scroll_into_view(below));
    window->settle();
    EXPECT_EQ(scroll.offset().y, -20);
    EXPECT_EQ(node({ "root", "files", { "row", 10 } }).bounds.bottom(), 200);

    EXPECT_FALSE(window->window().a11y().invoke(0x1234));
}

TEST_F(A11yTreeTest, ContextScopeNestsAndResets)
{
    {
        ScopedA11yContext outer(SharedString("Network"), SharedString("Shares on this computer"));
        EXPECT_EQ(a11y_context().label, SharedString("Network"));
        {
            ScopedA11yContext inner(SharedString("Remember"));
            EXPECT_EQ(a11y_context().label, SharedString("Remember"));
            EXPECT_FALSE(a11y_context().description);
        }
        EXPECT_EQ(a11y_context().description, SharedString("Shares on this computer"));
        reset_a11y_context();
        EXPECT_FALSE(a11y_context().label);
    }
    EXPECT_FALSE(a11y_context().label);
}

} // namespace
} // namespace vumo::gui
