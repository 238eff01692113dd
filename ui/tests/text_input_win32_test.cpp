// A text field in a real window of the Win32 platform (needs a display: Xvfb under Wine), driven by
// the system's own messages: typed characters, Ctrl+Shift+Left, Shift+clicks, double and triple
// clicks, a drag that leaves the field upwards and downwards, and the edit menu opened by a right
// click in a popup window of its own, whose keys stay with the field.

#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/win32_test_platform.h"
#include "ui/text_input/text_input.h"
#include "ui/text_input/text_input_actions.h"
#include "ui/text_input/text_input_field.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using namespace std::chrono_literals;

// Keys held down for the thread's messages: GetKeyState reads them, as the window does for the
// modifiers of each key and click. Put back as they were when it goes.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<int> keys)
    {
        GetKeyboardState(m_saved.data());
        std::array<BYTE, 256> state = m_saved;
        for (int key : keys)
            state[key] = 0x80;
        SetKeyboardState(state.data());
    }
    HeldKeys(HeldKeys const&) = delete;
    HeldKeys& operator=(HeldKeys const&) = delete;
    ~HeldKeys() { SetKeyboardState(m_saved.data()); }

private:
    std::array<BYTE, 256> m_saved {};
};

class Win32TextInput : public gui::test::Win32AppTest {
protected:
    void SetUp() override
    {
        gui::test::Win32AppTest::SetUp();
        if (!app)
            return;
        gui::bind_keys(*app,
            {
                gui::bind_key<text_input::SelectWordLeft>("ctrl-shift-left", "TextInput"),
                gui::bind_key<text_input::Confirm>("enter", "TextInput"),
                gui::bind_key<text_input::Cancel>("escape", "TextInput"),
                gui::bind_key<text_input::MenuUp>("up", "TextInput"),
                gui::bind_key<text_input::MenuDown>("down", "TextInput"),
            });
        input = app->make<TextInput>([](auto&) { return new_text_input("Name"); });
        events = app->subscribe<InputEvent>(
            input, [this](gui::Entity<TextInput> const&, InputEvent event, gui::App&) { log.push_back(event); });
        gui::WindowOptions options;
        options.viewport = { 480, 200 };
        options.title = "text input";
        options.custom_titlebar = false;
        auto id = app->open_window(options, [this](gui::Window& window, gui::App&) {
            return gui::into_any_element(gui::div()
                                             .size_full()
                                             .bg(gui::rgb(0xFFFFFF))
                                             .pt(gui::px(80))
                                             .pl(gui::px(40))
                                             .child(gui::div().w(gui::px(300)).child(text_input_field(input, window))));
        });
        ASSERT_TRUE(id) << id.error().to_string();
        window_id = *id;
        native = platform->window(window_id);
        hwnd = native->hwnd();
        ASSERT_TRUE(run_until([&] { return state().last_bounds.has_value(); }));
    }
    void TearDown() override
    {
        events = {};
        input = {};
        gui::test::Win32AppTest::TearDown();
    }

    TextInput const& state() { return input.read(*app); }
    gui::Bounds bounds() { return *state().last_bounds; }
    // The client point of an offset of the text (glyphs are 0.6 of the 14-pixel font wide), in the
    // middle of the line.
    POINT at(size_t offset)
    {
        gui::Bounds const b = bounds();
        return { static_cast<LONG>(std::lround(b.left() - state().scroll_x + 8.4f * static_cast<float>(offset))),
            static_cast<LONG>(b.center().y) };
    }
    void post(UINT message, WPARAM wparam, POINT p) { PostMessageW(hwnd, message, wparam, MAKELPARAM(p.x, p.y)); }
    void click(POINT p, WPARAM keys = 0)
    {
        post(WM_MOUSEMOVE, keys, p);
        post(WM_LBUTTONDOWN, MK_LBUTTON | keys, p);
        post(WM_LBUTTONUP, keys, p);
    }
    void key(UINT virtual_key)
    {
        PostMessageW(hwnd, WM_KEYDOWN, virtual_key, 1);
        PostMessageW(hwnd, WM_KEYUP, virtual_key, 0xC0000001);
    }
    void type(std::wstring_view text)
    {
        for (wchar_t c : text)
            PostMessageW(hwnd, WM_CHAR, c, 1);
    }
    // The selection is as wanted and the frame that shows it is drawn: the listeners of the next
    // message are that frame's.
    bool selection_is(TextRange range, bool reversed = false)
    {
        return run_until([&] {
            return state().selected_range == range && state().selection_reversed == reversed
                && !native->window().is_dirty();
        });
    }
    // Enter the text and put the caret at its start, as typed into the field.
    void fill(std::string_view text)
    {
        input.update(*app, [&](TextInput& t, gui::Context<TextInput>& cx) {
            t.reset_text(text, cx);
            t.move_to(0, cx);
        });
        click(at(0));
        ASSERT_TRUE(run_until([&] { return native->window().keyboard().is_focused(state().focus_handle); }));
        ASSERT_TRUE(selection_is({ 0, 0 }));
    }
    std::vector<HWND> popup_windows()
    {
        std::vector<HWND> found;
        for (auto id : platform->windows())
            if (id != window_id)
                if (auto* window = platform->window(id); window && IsWindowVisible(window->hwnd()))
                    found.push_back(window->hwnd());
        return found;
    }

    gui::Entity<TextInput> input;
    gui::Subscription events;
    std::vector<InputEvent> log;
    gui::WindowId window_id;
    gui::NativeWindow* native = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(Win32TextInput, TypedCharactersAndCtrlShiftLeft)
{
    fill("");
    type(L"hello w\u00f6rld");
    ASSERT_TRUE(run_until([&] { return state().text == "hello w\xC3\xB6rld"; }));
    {
        HeldKeys const held { VK_CONTROL, VK_SHIFT };
        key(VK_LEFT);
        EXPECT_TRUE(selection_is({ 6, 12 }, true));
    }
    log.clear();
    key(VK_RETURN);
    ASSERT_TRUE(run_until([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<InputEvent> { InputEvent::Confirm });
}

TEST_F(Win32TextInput, ShiftClicksExtendTheSelectionFromItsHead)
{
    fill("one two three");
    click(at(2));
    ASSERT_TRUE(selection_is({ 2, 2 }));
    HeldKeys const held { VK_SHIFT };
    // Away from the last press: these are single clicks, not a double one.
    click(at(6), MK_SHIFT);
    EXPECT_TRUE(selection_is({ 2, 6 }));
    click(at(1), MK_SHIFT);
    EXPECT_TRUE(selection_is({ 1, 2 }, true));
}

TEST_F(Win32TextInput, DoubleAndTripleClicksSelectAWordAndEverything)
{
    fill("foo bar  baz");
    // Inside "bar": two presses in a row are a double click.
    click(at(5));
    click(at(5));
    EXPECT_TRUE(selection_is({ 4, 7 }));
    // Between the two spaces, three presses: everything.
    POINT const spaces = at(8);
    click({ spaces.x, spaces.y + 6 });
    click({ spaces.x, spaces.y + 6 });
    EXPECT_TRUE(selection_is({ 7, 9 }));
    click({ spaces.x, spaces.y + 6 });
    EXPECT_TRUE(selection_is({ 0, 12 }));
}

TEST_F(Win32TextInput, ADragThatLeavesTheFieldUpAndDown)
{
    fill("drag me around");
    POINT const start = at(5);
    post(WM_MOUSEMOVE, 0, start);
    post(WM_LBUTTONDOWN, MK_LBUTTON, start);
    ASSERT_TRUE(selection_is({ 5, 5 }));
    // Above the field the head goes to the start, below it to the end.
    post(WM_MOUSEMOVE, MK_LBUTTON, { start.x + 40, 20 });
    EXPECT_TRUE(selection_is({ 0, 5 }, true));
    post(WM_MOUSEMOVE, MK_LBUTTON, { start.x - 30, 180 });
    EXPECT_TRUE(selection_is({ 5, 14 }));
    // Back over the field, beside the start.
    post(WM_MOUSEMOVE, MK_LBUTTON, at(7));
    EXPECT_TRUE(selection_is({ 5, 7 }));
    // Released outside the field: the drag is over and later moves change nothing.
    post(WM_LBUTTONUP, 0, { start.x, 190 });
    ASSERT_TRUE(run_until([&] { return !state().is_selecting; }));
    post(WM_MOUSEMOVE, 0, { start.x, 20 });
    (void)platform->run_until(
        *app, [] { return false; }, 200ms);
    EXPECT_EQ(state().selected_range, (TextRange { 5, 7 }));
}

TEST_F(Win32TextInput, ARightClickOpensTheEditMenuInItsOwnPopup)
{
    fill("hello");
    type(L"!");
    ASSERT_TRUE(run_until([&] { return state().text == "!hello"; }));
    log.clear();

    POINT const p = at(2);
    post(WM_RBUTTONDOWN, MK_RBUTTON, p);
    post(WM_RBUTTONUP, 0, p);
    ASSERT_TRUE(run_until([&] { return popup_windows().size() == 1; }));
    HWND const popup = popup_windows()[0];
    EXPECT_EQ(GetWindow(popup, GW_OWNER), hwnd);
    EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_EQ(state().selected_range, (TextRange { 2, 2 }));
    RECT placed {};
    GetWindowRect(popup, &placed);
    POINT screen = p;
    ClientToScreen(hwnd, &screen);
    EXPECT_LE(placed.left, screen.x);
    EXPECT_LE(placed.top, screen.y);

    // Undo and Select all are enabled, Cut, Copy and Delete are not; Paste as the clipboard says.
    auto highlighted = [&] { return state().edit_menu ? state().edit_menu->highlight : std::nullopt; };
    key(VK_DOWN);
    ASSERT_TRUE(run_until([&] { return highlighted() == 0u; }));
    for (int i = 0; i < 4; ++i) {
        auto const before = highlighted();
        key(VK_DOWN);
        ASSERT_TRUE(run_until([&] { return highlighted() != before; }));
        auto const row = *highlighted();
        EXPECT_TRUE(row == 0 || row == 3 || row == 5) << row;
    }
    for (int i = 0; i < 3 && highlighted() != 5u; ++i) {
        auto const before = highlighted();
        key(VK_UP);
        ASSERT_TRUE(run_until([&] { return highlighted() != before; }));
    }
    ASSERT_EQ(highlighted(), 5u);
    // Enter runs Select all and the popup goes.
    key(VK_RETURN);
    EXPECT_TRUE(selection_is({ 0, 6 }));
    EXPECT_TRUE(run_until([&] { return !IsWindow(popup); }));

    // Escape closes the menu without telling the owner; the next Escape is its Cancel.
    post(WM_RBUTTONDOWN, MK_RBUTTON, p);
    post(WM_RBUTTONUP, 0, p);
    ASSERT_TRUE(run_until([&] { return popup_windows().size() == 1; }));
    HWND const second = popup_windows()[0];
    key(VK_ESCAPE);
    EXPECT_TRUE(run_until([&] { return !state().edit_menu && !IsWindow(second); }));
    EXPECT_TRUE(log.empty());
    key(VK_ESCAPE);
    ASSERT_TRUE(run_until([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<InputEvent> { InputEvent::Cancel });
}

} // namespace
} // namespace vumo::ui
