// What buttons, switches, check boxes, icon buttons, links, segments, menu rows, drop-down
// lists and dialogs tell UI Automation clients, read and driven through the providers' COM interfaces as a client's
// calls arrive.

#include "gui/a11y/uia.h"
#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/components/button.h"
#include "ui/components/checkbox.h"
#include "ui/components/dialog.h"
#include "ui/components/dropdown.h"
#include "ui/components/icon_button.h"
#include "ui/components/link.h"
#include "ui/components/menu_row.h"
#include "ui/components/segment_button.h"
#include "ui/components/switch.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using gui::A11yNodeId;

struct Client {
    ComPtr<IRawElementProviderSimple> provider;

    VARIANT get(PROPERTYID id) const
    {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(provider->GetPropertyValue(id, &v), S_OK);
        return v;
    }
    std::optional<std::wstring> text(PROPERTYID id) const
    {
        VARIANT v = get(id);
        if (v.vt != VT_BSTR)
            return std::nullopt;
        std::wstring out(v.bstrVal, SysStringLen(v.bstrVal));
        VariantClear(&v);
        return out;
    }
    std::optional<int> number(PROPERTYID id) const
    {
        VARIANT v = get(id);
        return v.vt == VT_I4 ? std::optional<int>(v.lVal) : std::nullopt;
    }
    std::optional<bool> boolean(PROPERTYID id) const
    {
        VARIANT v = get(id);
        return v.vt == VT_BOOL ? std::optional<bool>(v.boolVal == VARIANT_TRUE) : std::nullopt;
    }
    bool flag(PROPERTYID id) const
    {
        VARIANT v = get(id);
        return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
    }
    template<class P> ComPtr<P> pattern(PATTERNID id, IID const& iid) const
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(provider->GetPatternProvider(id, unknown.put()), S_OK);
        ComPtr<P> typed;
        if (unknown) {
            EXPECT_EQ(unknown->QueryInterface(iid, typed.put_void()), S_OK);
        }
        return typed;
    }
};

class ControlA11yTest : public ::testing::Test {
protected:
    ControlA11yTest()
    {
        gui::force_a11y_for_tests(true);
        gui::set_a11y_event_hook([this](gui::WindowId, gui::A11yEvent const& event) { events.push_back(event); });
        record_switch_toggle({}, 0);
        window = std::make_unique<gui::test::TestWindow>(
            app, [this](gui::Window&, gui::App&) -> gui::AnyElement { return render(); });
    }
    ~ControlA11yTest() override
    {
        window.reset();
        record_switch_toggle({}, 0);
        gui::set_a11y_event_hook({});
        gui::force_a11y_for_tests(false);
    }

    gui::AnyElement render()
    {
        gui::reset_a11y_context();
        if (lists_and_dialogs)
            return render_lists_and_dialogs();
        auto refresh = [](gui::Window& w) { w.refresh(); };
        auto note = [this, refresh](std::string what) {
            return [this, refresh, what](gui::ClickEvent const&, gui::Window& w, gui::App&) {
                clicks.push_back(what);
                refresh(w);
            };
        };
        // A settings section names its switch and its in-context button.
        auto section = [&] {
            gui::ScopedA11yContext context(SharedString("Network"), SharedString("Shares on this computer"));
            return gui::div()
                .flex()
                .child(Button("connect", "Connect").in_context(true).on_click(note("connect")))
                .child(Switch("remember", remember).on_change([this](bool on, gui::Window& w, gui::App&) {
                    remember = on;
                    w.refresh();
                }));
        }();
        SegmentButton segment("view-list", Icon::ViewList, "List", true);
        segment.on_click = [this](bool, gui::Window&, gui::App&) { clicks.push_back("segment"); };
        return gui::into_any_element(
            gui::div()
                .flex()
                .flex_col()
                .child(Button("apply", "Apply").on_click(note("apply")))
                .child(Button("delete", "Delete").disabled(true).on_click(note("delete")))
                .child(Button("plain", "Plain").in_context(true))
                .child(std::move(section))
                .child(Switch("hidden", false).label("Show hidden files").disabled(true))
                .child(Checkbox("net-remember", "Remember me", CheckState::Mixed)
                           .on_change([this](bool, gui::Window&, gui::App&) { clicks.push_back("checkbox"); }))
                .child(IconButton("details", Icon::More, "Details")
                           .expanded(expanded)
                           .on_click([this](gui::ClickEvent const&, gui::Window& w, gui::App&) {
                               expanded = !expanded;
                               w.refresh();
                           }))
                .child(Link("help", "Help").on_click(note("help")))
                .child(render_segment_button(std::move(segment))));
    }

    // Each dialog covers its own strip, so that one veil does not lie over the other dialog.
    gui::AnyElement render_lists_and_dialogs()
    {
        Dropdown list("sort-list");
        list.label = SharedString("Sort by");
        list.option_count = 3;
        char const* const names[] = { "Name", "Size", "Date" };
        for (uint64_t i = 0; i < 3; ++i) {
            DropdownOption row(names[i], names[i]);
            row.set_position = { { i, 3 } };
            row.selected = i == 1;
            list.children.push_back(gui::into_any_element(std::move(row)));
        }
        auto strip
            = [](gui::AnyElement content) { return gui::div().relative().h(gui::px(160)).child(std::move(content)); };
        return gui::into_any_element(
            gui::div()
                .flex()
                .flex_col()
                .child(MenuRow("show-hidden", "Show hidden files").checked(true).shortcut("Ctrl+H"))
                .child(MenuRow("paste", "Paste").disabled(true))
                .child(std::move(list))
                .child(strip(Dialog("about", "About Vumo").into_element()))
                .child(strip(Dialog("confirm", "Delete 3 items for good?")
                                 .message("They skip the recycle bin.")
                                 .alert(true)
                                 .into_element())));
    }

    // `id` inside `parent`, when one is given.
    Client client(char const* id, char const* parent = nullptr)
    {
        A11yNodeId const node = parent ? gui::GlobalElementId::from_path({ parent, id }).value
                                       : gui::GlobalElementId::from_path({ id }).value;
        return { gui::uia::make_provider(window->window().a11y_handle(), nullptr, node) };
    }

    gui::test::TestApp app;
    bool remember = false;
    bool lists_and_dialogs = false;
    bool expanded = false;
    std::vector<std::string> clicks;
    std::vector<gui::A11yEvent> events;
    std::unique_ptr<gui::test::TestWindow> window;
};

TEST_F(ControlA11yTest, ControlsAnswerPropertyQueries)
{
    using namespace gui::uia;
    struct Case {
        char const* id;
        CONTROLTYPEID type;
        std::optional<std::wstring> name;
        std::optional<std::wstring> description;
        bool enabled;
        std::optional<int> toggle;
        std::optional<int> expand;
    } const cases[] = {
        { "apply", button_control, L"Apply", {}, true, {}, {} },
        { "delete", button_control, L"Delete", {}, false, {}, {} },
        // In context: the section's name goes first; without a context the label stands alone.
        { "connect", button_control, L"Network, Connect", L"Shares on this computer", true, {}, {} },
        { "plain", button_control, L"Plain", {}, true, {}, {} },
        // A switch without a label of its own takes the section's.
        { "remember", button_control, L"Network", L"Shares on this computer", true, static_cast<int>(ToggleState::Off),
            {} },
        { "hidden", button_control, L"Show hidden files", {}, false, static_cast<int>(ToggleState::Off), {} },
        { "net-remember", check_box_control, L"Remember me", {}, true, static_cast<int>(ToggleState::Indeterminate),
            {} },
        { "details", button_control, L"Details", {}, true, {}, static_cast<int>(ExpandCollapseState::Collapsed) },
        { "help", hyperlink_control, L"Help", {}, true, {}, {} },
        { "view-list", button_control, L"List", {}, true, {}, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        Client const control = client(c.id);
        EXPECT_EQ(control.number(control_type_property), c.type);
        EXPECT_EQ(control.text(name_property), c.name);
        EXPECT_EQ(control.text(full_description_property), c.description);
        EXPECT_EQ(control.flag(is_enabled_property), c.enabled);
        EXPECT_EQ(control.number(toggle_state_property), c.toggle);
        EXPECT_EQ(control.number(expand_collapse_state_property), c.expand);
    }
    EXPECT_EQ(client("remember").text(localized_control_type_property), L"toggle switch");
}

TEST_F(ControlA11yTest, MenuRowsListsAndDialogsAnswerPropertyQueries)
{
    using namespace gui::uia;
    lists_and_dialogs = true;
    window->window().refresh();
    window->settle();
    struct Case {
        char const* parent;
        char const* id;
        CONTROLTYPEID type;
        std::optional<std::wstring> localized_type;
        std::optional<std::wstring> name;
        std::optional<std::wstring> description;
        bool enabled;
        std::optional<int> toggle;
        std::optional<std::wstring> shortcut;
        std::optional<bool> selected;
        std::optional<int> position;
        std::optional<int> set_size;
    } const cases[] = {
        { nullptr, "show-hidden", menu_item_control, {}, L"Show hidden files", {}, true,
            static_cast<int>(ToggleState::On), L"Ctrl+H", {}, {}, {} },
        // A plain command row is no toggle.
        { nullptr, "paste", menu_item_control, {}, L"Paste", {}, false, {}, {}, {}, {}, {} },
        { nullptr, "sort-list", list_control, {}, L"Sort by", {}, true, {}, {}, {}, {}, 3 },
        // Rows are counted from 0 by the owner and from 1 by the client.
        { "sort-list", "Name", list_item_control, {}, L"Name", {}, true, {}, {}, false, 1, 3 },
        { "sort-list", "Size", list_item_control, {}, L"Size", {}, true, {}, {}, true, 2, 3 },
        { "about-veil", "about", window_control, L"dialog", L"About Vumo", {}, true, {}, {}, {}, {}, {} },
        { "confirm-veil", "confirm", window_control, L"alert", L"Delete 3 items for good?",
            L"They skip the recycle bin.", true, {}, {}, {}, {}, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        Client const control = client(c.id, c.parent);
        EXPECT_EQ(control.number(control_type_property), c.type);
        EXPECT_EQ(control.text(localized_control_type_property), c.localized_type);
        EXPECT_EQ(control.text(name_property), c.name);
        EXPECT_EQ(control.text(full_description_property), c.description);
        EXPECT_EQ(control.flag(is_enabled_property), c.enabled);
        EXPECT_EQ(control.number(toggle_state_property), c.toggle);
        EXPECT_EQ(control.text(accelerator_key_property), c.shortcut);
        EXPECT_EQ(control.boolean(selection_item_is_selected_property), c.selected);
        EXPECT_EQ(control.number(position_in_set_property), c.position);
        EXPECT_EQ(control.number(size_of_set_property), c.set_size);
    }
}

TEST_F(ControlA11yTest, PatternsDriveTheControlsLikeAClick)
{
    using namespace gui::uia;
    auto apply = client("apply").pattern<IInvokeProvider>(invoke_pattern, iid_invoke_provider);
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->Invoke(), S_OK);
    auto help = client("help").pattern<IInvokeProvider>(invoke_pattern, iid_invoke_provider);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->Invoke(), S_OK);
    // A disabled button refuses, and its listener never runs.
    auto disabled = client("delete").pattern<IInvokeProvider>(invoke_pattern, iid_invoke_provider);
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->Invoke(), element_not_enabled);
    EXPECT_EQ(clicks, (std::vector<std::string> { "apply", "help" }));

    // The switch toggles through its change callback; its owner renders the new value.
    auto remember_switch = client("remember").pattern<IToggleProvider>(toggle_pattern, iid_toggle_provider);
    ASSERT_TRUE(remember_switch);
    EXPECT_FALSE(client("remember").pattern<IInvokeProvider>(invoke_pattern, iid_invoke_provider));
    events.clear();
    EXPECT_EQ(remember_switch->Toggle(), S_OK);
    window->settle();
    EXPECT_TRUE(remember);
    ToggleState state {};
    ASSERT_EQ(remember_switch->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, ToggleState::On);
    A11yNodeId const switch_node = gui::GlobalElementId::from_path({ "remember" }).value;
    bool told = false;
    for (auto const& event : events)
        told = told
            || event
                == gui::A11yEvent(gui::A11yPropertyEvent {
                    switch_node, gui::A11yProperty::Toggled, gui::Toggled::False, gui::Toggled::True });
    EXPECT_TRUE(told);

    auto hidden = client("hidden").pattern<IToggleProvider>(toggle_pattern, iid_toggle_provider);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->Toggle(), element_not_enabled);

    auto details
        = client("details").pattern<IExpandCollapseProvider>(expand_collapse_pattern, iid_expand_collapse_provider);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->Expand(), S_OK);
    window->settle();
    ExpandCollapseState expand {};
    ASSERT_EQ(details->get_ExpandCollapseState(&expand), S_OK);
    EXPECT_EQ(expand, ExpandCollapseState::Expanded);
}

} // namespace
} // namespace vumo::ui
