// A window's UI Automation providers, called the way a client's calls arrive (no client can be
// created under Wine): properties, navigation, and the patterns that click, toggle, select,
// expand and read text.

#include "gui/a11y/uia.h"
#include "gui/element/div.h"
#include "gui/element/uniform_list.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "gui/test/win32_test_platform.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <memory>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using test::TestApp;
using test::TestWindow;

std::wstring take(BSTR text)
{
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

// Properties as a client reads them.
struct Property {
    ComPtr<IRawElementProviderSimple> provider;

    VARIANT get(PROPERTYID id) const
    {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(provider->GetPropertyValue(id, &v), S_OK);
        return v;
    }
    std::wstring text(PROPERTYID id) const
    {
        VARIANT v = get(id);
        EXPECT_EQ(v.vt, VT_BSTR);
        return v.vt == VT_BSTR ? take(v.bstrVal) : std::wstring();
    }
    int number(PROPERTYID id) const
    {
        VARIANT v = get(id);
        EXPECT_EQ(v.vt, VT_I4);
        return v.vt == VT_I4 ? v.lVal : -1;
    }
    bool flag(PROPERTYID id) const
    {
        VARIANT v = get(id);
        EXPECT_EQ(v.vt, VT_BOOL);
        return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
    }
    bool empty(PROPERTYID id) const
    {
        VARIANT v = get(id);
        bool const none = v.vt == VT_EMPTY;
        VariantClear(&v);
        return none;
    }
};

template<class P> ComPtr<P> pattern(ComPtr<IRawElementProviderSimple> const& provider, PATTERNID id, IID const& iid)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(provider->GetPatternProvider(id, unknown.put()), S_OK);
    ComPtr<P> typed;
    if (unknown) {
        EXPECT_EQ(unknown->QueryInterface(iid, typed.put_void()), S_OK);
    }
    return typed;
}

bool has_pattern(ComPtr<IRawElementProviderSimple> const& provider, PATTERNID id)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(provider->GetPatternProvider(id, unknown.put()), S_OK);
    return static_cast<bool>(unknown);
}

A11yNodeId node_id(std::initializer_list<ElementId> path) { return GlobalElementId::from_path(path).value; }

class UiaProviderTest : public ::testing::Test {
protected:
    UiaProviderTest()
    {
        force_a11y_for_tests(true);
        set_a11y_event_hook([this](WindowId, A11yEvent const& event) { events.push_back(event); });
        window = std::make_unique<TestWindow>(app, [this](Window&, App&) -> AnyElement { return render(); });
        // Events also go through the platform's sink, which raises them for clients.
        window->window().a11y().set_sink(uia::make_event_sink(nullptr));
    }
    ~UiaProviderTest() override
    {
        window.reset();
        set_a11y_event_hook({});
        force_a11y_for_tests(false);
    }

    AnyElement render()
    {
        return div()
            .id("root")
            .size_full()
            .flex()
            .flex_col()
            .child(div()
                       .id("save")
                       .w(px(80))
                       .h(px(24))
                       .track_focus(save_focus)
                       .a11y({ .role = Role::Button, .description = SharedString("Saves the layout") })
                       .on_click([this](ClickEvent const&, Window& w, App&) {
                           ++saves;
                           w.refresh();
                       })
                       .child("Save"))
            .child(div()
                       .id("wrap")
                       .w(px(40))
                       .h(px(20))
                       .a11y({ .role = Role::Switch,
                           .name = SharedString("Wrap lines"),
                           .toggled = wrap ? Toggled::True : Toggled::False })
                       .on_click([this](ClickEvent const&, Window& w, App&) {
                           wrap = !wrap;
                           w.refresh();
                       }))
            .child(div()
                       .id("more")
                       .w(px(20))
                       .h(px(20))
                       .a11y({ .role = Role::Button, .name = SharedString("More"), .expanded = expanded })
                       .on_click([this](ClickEvent const&, Window& w, App&) {
                           expanded = !expanded;
                           w.refresh();
                       }))
            .child(div().id("status").h(px(20)).a11y({ .role = Role::Label, .live = Live::Polite }).child(status))
            .child(div().id("search").h(px(20)).a11y({ .role = Role::TextInput,
                .name = SharedString("Search"),
                .value = SharedString("a\xC3\xA9\xF0\x9F\x98\x80z"),
                .text_selection = TextSelection { 3, 1 } }))
            .child(uniform_list("files", 100,
                [this](size_t begin, size_t end, Window&, App&) {
                    std::vector<AnyElement> rows;
                    for (size_t i = begin; i < end; ++i)
                        rows.push_back(div()
                                           .id({ "row", i })
                                           .h(px(20))
                                           .a11y({ .selected = i == selected_row })
                                           .on_click([this, i](ClickEvent const&, Window& w, App&) {
                                               selected_row = i;
                                               w.refresh();
                                           })
                                           .child(fmt::format("File {}", i)));
                    return rows;
                })
                       .a11y({ .role = Role::List, .name = SharedString("Files") })
                       .h(px(100)));
    }

    ComPtr<IRawElementProviderSimple> provider(std::initializer_list<ElementId> path)
    {
        return uia::make_provider(window->window().a11y_handle(), nullptr, node_id(path));
    }
    ComPtr<IRawElementProviderSimple> root()
    {
        return uia::make_root_provider(window->window().a11y_handle(), nullptr);
    }

    TestApp app;
    FocusHandle save_focus;
    int saves = 0;
    bool wrap = false;
    bool expanded = false;
    std::string status = "Ready";
    size_t selected_row = 0;
    std::vector<A11yEvent> events;
    std::unique_ptr<TestWindow> window;
};

TEST_F(UiaProviderTest, NodesAnswerPropertyQueries)
{
    Property const save { provider({ "root", "save" }) };
    EXPECT_EQ(save.number(uia::control_type_property), uia::button_control);
    EXPECT_EQ(save.text(uia::name_property), L"Save");
    EXPECT_EQ(save.text(uia::full_description_property), L"Saves the layout");
    EXPECT_TRUE(save.flag(uia::is_enabled_property));
    EXPECT_TRUE(save.flag(uia::is_keyboard_focusable_property));
    EXPECT_FALSE(save.flag(uia::has_keyboard_focus_property));

    Property const wrap { provider({ "root", "wrap" }) };
    EXPECT_EQ(wrap.number(uia::control_type_property), uia::button_control);
    EXPECT_EQ(wrap.text(uia::localized_control_type_property), L"toggle switch");
    EXPECT_EQ(wrap.number(uia::toggle_state_property), static_cast<int>(uia::ToggleState::Off));
    EXPECT_FALSE(wrap.flag(uia::is_keyboard_focusable_property));

    Property const row { provider({ "root", "files", { "row", 3 } }) };
    EXPECT_EQ(row.number(uia::control_type_property), uia::list_item_control);
    EXPECT_EQ(row.text(uia::name_property), L"File 3");
    EXPECT_EQ(row.number(uia::position_in_set_property), 4);
    EXPECT_EQ(row.number(uia::size_of_set_property), 100);
    EXPECT_FALSE(row.flag(uia::selection_item_is_selected_property));

    Property const list { provider({ "root", "files" }) };
    EXPECT_EQ(list.number(uia::control_type_property), uia::list_control);
    EXPECT_EQ(list.text(uia::name_property), L"Files");
    EXPECT_TRUE(list.empty(uia::toggle_state_property));

    Property const window_node { root() };
    EXPECT_EQ(window_node.number(uia::control_type_property), uia::window_control);

    // A node that is not drawn any more answers as gone, not with stale data.
    Property const gone { uia::make_provider(window->window().a11y_handle(), nullptr, 0x1234) };
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(gone.provider->GetPropertyValue(uia::name_property, &v), uia::element_not_available);
}

TEST_F(UiaProviderTest, NavigationWalksTheTreeAndFindsPointsAndTheFocus)
{
    auto root_fragment = VUMO_MUST(root().as<IRawElementProviderFragment>());
    ComPtr<IRawElementProviderFragment> first;
    ASSERT_EQ(root_fragment->Navigate(NavigateDirection_FirstChild, first.put()), S_OK);
    ASSERT_TRUE(first);
    // The root box describes nothing: its first described child is the window's first node.
    Property const first_node { VUMO_MUST(first.as<IRawElementProviderSimple>()) };
    EXPECT_EQ(first_node.text(uia::name_property), L"Save");

    ComPtr<IRawElementProviderFragment> next;
    ASSERT_EQ(first->Navigate(NavigateDirection_NextSibling, next.put()), S_OK);
    EXPECT_EQ(Property { VUMO_MUST(next.as<IRawElementProviderSimple>()) }.text(uia::name_property), L"Wrap lines");
    ComPtr<IRawElementProviderFragment> previous;
    ASSERT_EQ(first->Navigate(NavigateDirection_PreviousSibling, previous.put()), S_OK);
    EXPECT_FALSE(previous);
    ComPtr<IRawElementProviderFragment> parent;
    ASSERT_EQ(first->Navigate(NavigateDirection_Parent, parent.put()), S_OK);
    ASSERT_TRUE(parent);
    EXPECT_EQ(Property { VUMO_MUST(parent.as<IRawElementProviderSimple>()) }.number(uia::control_type_property),
        uia::window_control);

    // Runtime ids stay the same for the same element and differ between elements.
    auto id_of = [](ComPtr<IRawElementProviderFragment> const& fragment) {
        SAFEARRAY* array = nullptr;
        EXPECT_EQ(fragment->GetRuntimeId(&array), S_OK);
        std::vector<int> parts(3);
        for (LONG i = 0; i < 3; ++i)
            SafeArrayGetElement(array, &i, &parts[static_cast<size_t>(i)]);
        SafeArrayDestroy(array);
        return parts;
    };
    auto again = VUMO_MUST(provider({ "root", "save" }).as<IRawElementProviderFragment>());
    EXPECT_EQ(id_of(first), id_of(again));
    EXPECT_NE(id_of(first), id_of(next));
    EXPECT_EQ(id_of(first)[0], uia::append_runtime_id);

    auto fragment_root = VUMO_MUST(root().as<IRawElementProviderFragmentRoot>());
    UiaRect bounds {};
    ASSERT_EQ(next->get_BoundingRectangle(&bounds), S_OK);
    ComPtr<IRawElementProviderFragment> hit;
    ASSERT_EQ(fragment_root->ElementProviderFromPoint(bounds.left + 5, bounds.top + 5, hit.put()), S_OK);
    EXPECT_EQ(id_of(hit), id_of(next));

    ComPtr<IRawElementProviderFragment> focused;
    ASSERT_EQ(fragment_root->GetFocus(focused.put()), S_OK);
    EXPECT_FALSE(focused);
    ASSERT_EQ(first->SetFocus(), S_OK);
    window->settle();
    ASSERT_EQ(fragment_root->GetFocus(focused.put()), S_OK);
    ASSERT_TRUE(focused);
    EXPECT_EQ(id_of(focused), id_of(first));
    EXPECT_TRUE(Property { provider({ "root", "save" }) }.flag(uia::has_keyboard_focus_property));
}

TEST_F(UiaProviderTest, PatternsActThroughTheElementsClick)
{
    auto invoke
        = pattern<uia::IInvokeProvider>(provider({ "root", "save" }), uia::invoke_pattern, uia::iid_invoke_provider);
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->Invoke(), S_OK);
    EXPECT_EQ(saves, 1);
    // A switch toggles rather than invokes.
    EXPECT_FALSE(has_pattern(provider({ "root", "wrap" }), uia::invoke_pattern));

    auto toggle
        = pattern<uia::IToggleProvider>(provider({ "root", "wrap" }), uia::toggle_pattern, uia::iid_toggle_provider);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->Toggle(), S_OK);
    window->settle();
    uia::ToggleState state {};
    ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, uia::ToggleState::On);

    auto more = pattern<uia::IExpandCollapseProvider>(
        provider({ "root", "more" }), uia::expand_collapse_pattern, uia::iid_expand_collapse_provider);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->Collapse(), S_OK); // already collapsed: nothing to do
    EXPECT_FALSE(expanded);
    EXPECT_EQ(more->Expand(), S_OK);
    window->settle();
    uia::ExpandCollapseState expand_state {};
    ASSERT_EQ(more->get_ExpandCollapseState(&expand_state), S_OK);
    EXPECT_EQ(expand_state, uia::ExpandCollapseState::Expanded);

    auto row = pattern<uia::ISelectionItemProvider>(
        provider({ "root", "files", { "row", 2 } }), uia::selection_item_pattern, uia::iid_selection_item_provider);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Select(), S_OK);
    window->settle();
    EXPECT_EQ(selected_row, 2u);
    BOOL is_selected = FALSE;
    ASSERT_EQ(row->get_IsSelected(&is_selected), S_OK);
    EXPECT_TRUE(is_selected);
    // A single choice cannot be taken back, only moved.
    EXPECT_EQ(row->RemoveFromSelection(), uia::invalid_operation);
    ComPtr<IRawElementProviderSimple> container;
    ASSERT_EQ(row->get_SelectionContainer(container.put()), S_OK);
    EXPECT_EQ(Property { container }.text(uia::name_property), L"Files");

    // Row 6 is drawn below the list's bottom edge.
    auto scroll = pattern<uia::IScrollItemProvider>(
        provider({ "root", "files", { "row", 6 } }), uia::scroll_item_pattern, uia::iid_scroll_item_provider);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->ScrollIntoView(), S_OK);
    window->settle();
    A11yNode const* shown = window->window().a11y().tree().find(node_id({ "root", "files", { "row", 6 } }));
    ASSERT_TRUE(shown);
    A11yNode const* list = window->window().a11y().tree().find(node_id({ "root", "files" }));
    EXPECT_EQ(shown->bounds.bottom(), list->bounds.bottom());
}

TEST_F(UiaProviderTest, TextFieldsExposeTheirTextAndSelection)
{
    auto field = provider({ "root", "search" });
    EXPECT_EQ(Property { field }.number(uia::control_type_property), uia::edit_control);
    auto value = pattern<uia::IValueProvider>(field, uia::value_pattern, uia::iid_value_provider);
    ASSERT_TRUE(value);
    BSTR text = nullptr;
    ASSERT_EQ(value->get_Value(&text), S_OK);
    EXPECT_EQ(take(text), L"a\u00e9\U0001F600z");

    auto text_pattern = pattern<uia::ITextProvider>(field, uia::text_pattern, uia::iid_text_provider);
    ASSERT_TRUE(text_pattern);
    // Characters 1 to 3 (made backwards) are UTF-16 units 1 to 4: the emoji takes two.
    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(text_pattern->GetSelection(&ranges), S_OK);
    LONG index = 0;
    IUnknown* first = nullptr;
    ASSERT_EQ(SafeArrayGetElement(ranges, &index, &first), S_OK);
    auto selection = ComPtr<IUnknown>::adopt(first);
    SafeArrayDestroy(ranges);
    ComPtr<uia::ITextRangeProvider> range;
    ASSERT_EQ(selection->QueryInterface(uia::iid_text_range_provider, range.put_void()), S_OK);
    ASSERT_EQ(range->GetText(-1, &text), S_OK);
    EXPECT_EQ(take(text), L"\u00e9\U0001F600");

    ComPtr<uia::ITextRangeProvider> document;
    ASSERT_EQ(text_pattern->get_DocumentRange(document.put()), S_OK);
    int moved = 0;
    // From the start, two characters forward step over "a" and "é"; the third over the pair.
    ASSERT_EQ(document->MoveEndpointByUnit(uia::TextEndpoint::End, uia::TextUnit::Document, -1, &moved), S_OK);
    ASSERT_EQ(document->MoveEndpointByUnit(uia::TextEndpoint::End, uia::TextUnit::Character, 3, &moved), S_OK);
    EXPECT_EQ(moved, 3);
    ASSERT_EQ(document->GetText(-1, &text), S_OK);
    EXPECT_EQ(take(text), L"a\u00e9\U0001F600");
    ASSERT_EQ(document->GetText(2, &text), S_OK);
    EXPECT_EQ(take(text), L"a\u00e9");
}

TEST_F(UiaProviderTest, FocusAndLiveRegionChangesRaiseEvents)
{
    // Under Wine no client listens; the sink raises all the same and the hook records.
    window->window().focus(save_focus);
    status = "4 files copied";
    window->window().refresh();
    window->settle();
    A11yNodeId const status_node = node_id({ "root", "status" });
    std::vector<A11yEvent> const expected {
        A11yPropertyEvent { status_node, A11yProperty::Name, SharedString("Ready"), SharedString("4 files copied") },
        A11yLiveRegionEvent { status_node, SharedString("4 files copied"), Live::Polite },
        A11yFocusEvent { node_id({ "root", "save" }) },
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], expected[i]) << describe(events[i]);
}

TEST_F(UiaProviderTest, ProvidersOutlivingTheirWindowAnswerThatItIsGone)
{
    auto save = provider({ "root", "save" });
    auto invoke = pattern<uia::IInvokeProvider>(save, uia::invoke_pattern, uia::iid_invoke_provider);
    window.reset();
    EXPECT_EQ(invoke->Invoke(), uia::element_not_available);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(save->GetPropertyValue(uia::name_property, &v), uia::element_not_available);
    EXPECT_EQ(saves, 0);
}

// A window on screen builds its tree once UI Automation has asked it for its provider, and keeps
// its nodes' providers answering.
using UiaWindow = test::Win32AppTest;

TEST_F(UiaWindow, AClientsRequestSwitchesTheTreeOn)
{
    WindowOptions window_options;
    window_options.viewport = { 320, 200 };
    window_options.title = "UIA";
    NativeWindow* native = open_window(window_options, [](Window&, App&) -> AnyElement {
        return div().id("root").size_full().child(
            div().id("ok").w(px(60)).h(px(24)).a11y({ .role = Role::Button }).child("OK"));
    });
    ASSERT_TRUE(native);
    Window& window = native->window();
    settle();
    EXPECT_TRUE(window.a11y().tree().empty());

    SendMessageW(native->hwnd(), WM_GETOBJECT, 0, static_cast<LPARAM>(uia::root_object_id));
    EXPECT_TRUE(run_until([&] { return !window.a11y().tree().empty(); }));
    A11yNode const* ok = window.a11y().tree().find_by_name("OK");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->data.role, Role::Button);
    EXPECT_EQ(window.a11y().tree().root().name(), "UIA");

    // The window's node stands on its host window, which the system describes.
    auto root = uia::make_root_provider(window.a11y_handle(), native->hwnd());
    ComPtr<IRawElementProviderSimple> host;
    EXPECT_EQ(root->get_HostRawElementProvider(host.put()), S_OK);
    EXPECT_TRUE(host);

    platform->close_window(native->id());
}

} // namespace
} // namespace vumo::gui
