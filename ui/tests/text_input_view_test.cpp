// The text field as a view in a window of the test platform's made-up screen: keys reach it as
// actions, typed text through its input handler; the edit menu opens in a popup window of its
// own, keeps the keys with the field and closes by every way it should; the scrim takes the
// presses around it; and accessibility sees the field, its text run and its selection through the
// UI Automation provider.

#include "gui/a11y/uia.h"
#include "gui/a11y/window_a11y.h"
#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/keys/keymap.h"
#include "gui/test/test_app.h"
#include "gui/test/test_screen.h"
#include "ui/popup.h"
#include "ui/tests/text_input_harness.h"
#include "ui/text_input/text_input.h"
#include "ui/text_input/text_input_a11y.h"
#include "ui/text_input/text_input_actions.h"
#include "ui/text_input/text_input_field.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using Events = std::vector<InputEvent>;

// The field's keys as the program binds them.
void bind_field_keys(gui::App& app)
{
    std::vector<gui::KeyBinding> bindings;
    auto add = [&]<class A>(std::string_view keys) { bindings.push_back(gui::bind_key<A>(keys, "TextInput")); };
    add.operator()<text_input::Left>("left");
    add.operator()<text_input::Right>("right");
    add.operator()<text_input::SelectWordLeft>("ctrl-shift-left");
    add.operator()<text_input::WordRight>("ctrl-right");
    add.operator()<text_input::Backspace>("backspace");
    add.operator()<text_input::End>("end");
    add.operator()<text_input::SelectAll>("ctrl-a");
    add.operator()<text_input::Confirm>("enter");
    add.operator()<text_input::Cancel>("escape");
    add.operator()<text_input::OpenMenu>("shift-f10");
    add.operator()<text_input::MenuUp>("up");
    add.operator()<text_input::MenuDown>("down");
    gui::bind_keys(app, std::move(bindings));
}

// A window at (100, 100), 400 x 200: a field 200 wide at (20, 20), a strip below it that counts
// its presses, and another focus target.
class TextInputWindow : public ::testing::Test {
protected:
    TextInputWindow()
    {
        bind_field_keys(app);
        gui::WindowOptions options;
        options.bounds = gui::Bounds { { 100, 100 }, { 400, 200 } };
        auto opened = app.open_window(options, [this](gui::Window& window, gui::App&) {
            return gui::into_any_element(
                gui::div()
                    .id("root")
                    .size_full()
                    .flex()
                    .flex_col()
                    .p(gui::px(20))
                    .child(gui::div().id("field-box").w(gui::px(200)).child(text_input_field(field.entity(), window)))
                    .child(gui::div()
                               .id("below")
                               .h(gui::px(40))
                               .on_mouse_down(gui::MouseButton::Left,
                                   [this](gui::MouseDownEvent const&, gui::Window&, gui::App&) { ++below_presses; }))
                    .child(gui::div().id("other").h(gui::px(20)).track_focus(other)));
        });
        EXPECT_TRUE(opened);
        id = *opened;
        app.run_until_parked();
    }

    gui::Window& w() { return app.test_platform().screen_window(id)->window(); }
    void send(gui::PlatformInput const& input)
    {
        w().dispatch_input(input);
        app.run_until_parked();
    }
    void keys(std::string_view text)
    {
        auto parsed = gui::parse_keystrokes(text);
        ASSERT_TRUE(parsed);
        for (auto const& key : *parsed) {
            send(gui::KeyDownEvent { key, false });
            if (key.key_char)
                send(gui::TextInputEvent { *key.key_char });
            send(gui::KeyUpEvent { key });
        }
    }
    void press(gui::Point at, gui::MouseButton button = gui::MouseButton::Left)
    {
        send(gui::MouseMoveEvent { at, {}, std::nullopt });
        send(gui::MouseDownEvent { button, at, {}, 1 });
        send(gui::MouseUpEvent { button, at, {}, 1 });
    }
    gui::Bounds field_bounds() { return *field.state().last_bounds; }
    // The popup windows open now.
    std::vector<gui::WindowId> popups()
    {
        std::vector<gui::WindowId> found;
        for (auto window : app.test_platform().windows())
            if (window != id)
                found.push_back(window);
        return found;
    }
    std::optional<size_t> highlight() { return field.state().edit_menu->highlight; }

    gui::test::TestApp app;
    test::FieldHarness field { app };
    gui::FocusHandle other;
    gui::WindowId id;
    int below_presses = 0;
};

TEST_F(TextInputWindow, KeysAndTextEditTheFocusedField)
{
    press(field_bounds().center());
    ASSERT_TRUE(w().keyboard().is_focused(field.state().focus_handle));
    send(gui::TextInputEvent { "hello world" });
    EXPECT_EQ(field.text(), "hello world");
    keys("ctrl-shift-left");
    EXPECT_EQ(field.selection(), (TextRange { 6, 11 }));
    EXPECT_TRUE(field.state().selection_reversed);
    keys("backspace");
    EXPECT_EQ(field.text(), "hello ");
    field.take_events();
    keys("enter escape");
    EXPECT_EQ(field.take_events(), (Events { InputEvent::Confirm, InputEvent::Cancel }));
}

TEST_F(TextInputWindow, TheMenuOpensInAPopupOfItsOwnAndTheKeysStayWithTheField)
{
    field.reset("hello");
    press(field_bounds().center());
    app.test_platform().fake_clipboard().clear();
    // A right click with nothing selected puts the caret at the pointer and opens the menu there.
    gui::Point const at { field_bounds().left() + 13, field_bounds().center().y };
    press(at, gui::MouseButton::Right);
    ASSERT_TRUE(field.state().edit_menu);
    EXPECT_EQ(field.selection(), (TextRange { 2, 2 }));
    EXPECT_EQ(field.state().edit_menu->anchor, at);
    ASSERT_EQ(popups().size(), 1u);
    gui::Window& popup = app.test_platform().screen_window(popups()[0])->window();
    size_t rows = 0;
    for (auto const& [global, record] : popup.elements())
        rows += record.id.name == "text-input-menu-item" ? 1 : 0;
    EXPECT_EQ(rows, g_edit_menu_rows);
    // At the point, in device pixels of the screen.
    gui::ScreenRect const client = app.test_platform().screen_window(id)->client_rect();
    EXPECT_EQ(field.state().edit_menu->popup->placed->x0, client.x0 + static_cast<int32_t>(at.x));

    // Only Select all is enabled: Up and Down stay on it; the highlight never lands on the others.
    EXPECT_EQ(highlight(), std::nullopt);
    keys("down");
    EXPECT_EQ(highlight(), 5u);
    keys("up up");
    EXPECT_EQ(highlight(), 5u);
    keys("enter");
    EXPECT_FALSE(field.state().edit_menu);
    EXPECT_EQ(field.selection(), (TextRange { 0, 5 }));
    EXPECT_TRUE(popups().empty());

    // Escape closes the menu and the owner hears nothing; the next Escape is its Cancel.
    field.take_events();
    keys("shift-f10");
    ASSERT_TRUE(field.state().edit_menu);
    EXPECT_EQ(popups().size(), 1u);
    keys("escape");
    EXPECT_FALSE(field.state().edit_menu);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(field.take_events().empty());
    keys("escape");
    EXPECT_EQ(field.take_events(), Events { InputEvent::Cancel });
}

TEST_F(TextInputWindow, APressOnTheScrimClosesTheMenuAndGoesNoFurther)
{
    field.reset("hello");
    press(field_bounds().center());
    press(field_bounds().center(), gui::MouseButton::Right);
    ASSERT_TRUE(field.state().edit_menu);
    auto const below = w().element(gui::GlobalElementId::from_path({ "root", "below" }));
    ASSERT_TRUE(below);
    press(below->bounds.center());
    EXPECT_FALSE(field.state().edit_menu);
    EXPECT_EQ(below_presses, 0);
    EXPECT_TRUE(popups().empty());
    // A right press on the field while the menu is open opens no new one.
    press(field_bounds().center(), gui::MouseButton::Right);
    ASSERT_TRUE(field.state().edit_menu);
    press(field_bounds().center(), gui::MouseButton::Right);
    EXPECT_FALSE(field.state().edit_menu);
    press(below->bounds.center());
    EXPECT_EQ(below_presses, 1);
}

TEST_F(TextInputWindow, TheMenuClosesWithTheFocusTheActivationOrTheWindowsPlace)
{
    field.reset("hello");
    press(field_bounds().center());
    struct {
        char const* what;
        std::function<void()> act;
    } const cases[] = {
        { "the focus went to another control", [&] { w().focus(other); } },
        { "the user went to another program", [&] { app.test_platform().deactivate_windows(); } },
        { "the window moved",
            [&] {
                app.test_platform().screen_window(id)->place({ 150, 100, 550, 300 });
            } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        w().focus(field.state().focus_handle);
        app.test_platform().activate_window(id);
        app.run_until_parked();
        keys("shift-f10");
        ASSERT_TRUE(field.state().edit_menu);
        // Frames drawn while the menu stays open ask for no second popup.
        auto const popup = field.state().edit_menu->popup;
        ASSERT_TRUE(popup);
        w().refresh();
        app.run_until_parked();
        EXPECT_EQ(field.state().edit_menu->popup, popup);
        EXPECT_EQ(popups().size(), 1u);

        c.act();
        app.run_until_parked();
        EXPECT_FALSE(field.state().edit_menu);
        EXPECT_TRUE(popups().empty());
    }
}

// What a client reads of a field through UI Automation.
std::wstring take(BSTR text)
{
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

class TextInputAccessibility : public TextInputWindow {
protected:
    TextInputAccessibility() { gui::force_a11y_for_tests(true); }
    ~TextInputAccessibility() override { gui::force_a11y_for_tests(false); }

    gui::A11yNodeId field_node()
    {
        return gui::GlobalElementId::from_path({ "root", "field-box", "text-input" }).value;
    }
    ComPtr<IRawElementProviderSimple> provider()
    {
        return gui::uia::make_provider(w().a11y_handle(), nullptr, field_node());
    }
    std::wstring selected_text()
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(provider()->GetPatternProvider(gui::uia::text_pattern, unknown.put()), S_OK);
        ComPtr<gui::uia::ITextProvider> text;
        EXPECT_TRUE(unknown);
        if (!unknown)
            return {};
        EXPECT_EQ(unknown->QueryInterface(gui::uia::iid_text_provider, text.put_void()), S_OK);
        SAFEARRAY* ranges = nullptr;
        EXPECT_EQ(text->GetSelection(&ranges), S_OK);
        LONG index = 0;
        IUnknown* first = nullptr;
        EXPECT_EQ(SafeArrayGetElement(ranges, &index, &first), S_OK);
        SafeArrayDestroy(ranges);
        auto selection = ComPtr<IUnknown>::adopt(first);
        ComPtr<gui::uia::ITextRangeProvider> range;
        EXPECT_EQ(selection->QueryInterface(gui::uia::iid_text_range_provider, range.put_void()), S_OK);
        BSTR read = nullptr;
        EXPECT_EQ(range->GetText(-1, &read), S_OK);
        return take(read);
    }
    std::wstring value()
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(provider()->GetPatternProvider(gui::uia::value_pattern, unknown.put()), S_OK);
        ComPtr<gui::uia::IValueProvider> pattern;
        EXPECT_EQ(unknown->QueryInterface(gui::uia::iid_value_provider, pattern.put_void()), S_OK);
        BSTR read = nullptr;
        EXPECT_EQ(pattern->get_Value(&read), S_OK);
        return take(read);
    }
};

TEST_F(TextInputAccessibility, TheTextPatternReadsTheSelection)
{
    field.reset("a\xC3\xA9\xF0\x9F\x98\x80");
    field.select(1, 7);
    app.run_until_parked();
    gui::A11yTree const& tree = w().a11y().tree();
    gui::A11yNode const* node = tree.find(field_node());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->data.role, gui::Role::TextInput);
    EXPECT_EQ(node->name(), "Search");
    EXPECT_EQ(node->data.text_selection, (gui::TextSelection { 1, 3 }));
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0], text_run_node_id(field_node()));
    EXPECT_EQ(selected_text(), L"\u00e9\U0001F600");
    EXPECT_EQ(value(), L"a\u00e9\U0001F600");

    // Made backwards, the anchor is the end.
    field.select(1, 7, true);
    app.run_until_parked();
    EXPECT_EQ(w().a11y().tree().find(field_node())->data.text_selection, (gui::TextSelection { 3, 1 }));
}

TEST_F(TextInputAccessibility, APasswordShowsBulletsOnly)
{
    field.run([](TextInput& t, auto&) { t.masked = true; });
    field.reset("s\xC3\xA9"
                "cret42");
    field.select(0, 3);
    app.run_until_parked();
    gui::A11yNode const* node = w().a11y().tree().find(field_node());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->data.role, gui::Role::PasswordInput);
    std::wstring const bullets(8, L'\u2022');
    EXPECT_EQ(value(), bullets);
    EXPECT_EQ(selected_text(), std::wstring(2, L'\u2022'));
    for (auto const& [id, each] : w().a11y().tree().nodes()) {
        EXPECT_EQ(each.name().find("cret"), std::string_view::npos);
        if (each.data.value) {
            EXPECT_EQ(each.data.value->view().find("cret"), std::string_view::npos);
        }
    }
}

TEST_F(TextInputAccessibility, ALabelledScopeNamesTheField)
{
    // The owner names the field for the time it renders.
    gui::ScopedA11yContext const scope(SharedString("Name"));
    w().refresh();
    app.run_until_parked();
    EXPECT_EQ(w().a11y().tree().find(field_node())->name(), "Name");
}

} // namespace
} // namespace vumo::ui
