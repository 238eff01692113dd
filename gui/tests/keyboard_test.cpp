#include "gui/input/keyboard.h"

#include "gui/tests/test_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vumo::gui;
using namespace test_actions;

namespace {

KeyDownEvent down(char const* text)
{
    auto k = Keystroke::parse(text);
    EXPECT_TRUE(k);
    return { *k };
}

KeyUpEvent up(char const* text) { return { down(text).keystroke }; }

// A window with a pane holding a list, a text field and a button:
//
//   root "Workspace"        CloseTab, NextControl
//     pane "Explorer"       UndoFileOp, OpenSelected, CopyFiles, SelectNext, Undo (also in capture);
//                           keys
//       list "FileList"     focus stop, index 0
//       field "TextInput"   focus stop, index 0; Undo, MenuDown; text; key-down log
//       button              focus stop, index 0; keyboard click
class KeyboardTest : public ::testing::Test {
public:
    KeyboardTest()
    {
        m_keymap.add({
            bind_key<text_input::Undo>("ctrl-z", "TextInput"),
            bind_key<explorer::OpenSelected>("enter", "FileList"),
            bind_key<explorer::UndoFileOp>("ctrl-z", "Explorer"),
            bind_key("ctrl-y", std::make_unique<NoAction>(), "TextInput"),
            bind_key<explorer::Refresh>("ctrl-y", "Explorer"),
            bind_key<explorer::CopyFiles>("ctrl-k ctrl-c", "Explorer"),
            bind_key<workspace::CloseTab>("ctrl-w", "Workspace"),
            bind_key<workspace::NextControl>("tab", "Workspace"),
            bind_key<explorer::SelectNext>("down", "Explorer"),
            bind_key<text_input::MenuDown>("down", "TextInput"),
        });
        m_list.tab_stop(true);
        m_field.tab_stop(true);
        m_button.tab_stop(true);
        draw();
    }

    void log(std::string line) { m_log.push_back(std::move(line)); }

    template<class A> void listen(DispatchTree& tree, char const* who, DispatchPhase phase = DispatchPhase::Bubble)
    {
        tree.on_action(A::type_id(), phase, [this, who](Action const& a, DispatchControl& control) {
            log(fmt::format("{} {}", who, a.name()));
            if (m_pass_on == who)
                control.propagate();
        });
    }

    void draw()
    {
        m_keyboard.begin_frame();
        auto& tree = m_keyboard.next_frame();
        tree.push_node();
        tree.set_key_context("Workspace");
        listen<workspace::CloseTab>(tree, "root");
        tree.on_action(workspace::NextControl::type_id(), DispatchPhase::Bubble,
            [this](Action const&, DispatchControl&) { m_keyboard.focus_next(); });

        tree.push_node();
        tree.set_key_context("Explorer");
        listen<explorer::UndoFileOp>(tree, "pane");
        listen<explorer::OpenSelected>(tree, "pane");
        listen<explorer::CopyFiles>(tree, "pane");
        listen<text_input::Undo>(tree, "pane");
        listen<text_input::Undo>(tree, "pane-capture", DispatchPhase::Capture);
        listen<explorer::SelectNext>(tree, "pane");
        tree.on_key_down(DispatchPhase::Bubble,
            [this](KeyDownEvent const& e, DispatchControl&) { log("pane key " + e.keystroke.canonical()); });

        tree.push_node();
        tree.set_key_context("FileList");
        tree.set_focus(m_list);
        tree.pop_node();

        if (m_draw_field) {
            tree.push_node();
            tree.set_key_context("TextInput");
            tree.set_focus(m_field);
            listen<text_input::Undo>(tree, "field");
            listen<text_input::MenuDown>(tree, "field");
            tree.on_key_down(DispatchPhase::Bubble, [this](KeyDownEvent const& e, DispatchControl& control) {
                log("field key " + e.keystroke.canonical());
                if (e.keystroke.key == "escape")
                    control.stop_propagation();
            });
            tree.on_text_input([this](std::string_view text) { log(fmt::format("field text \"{}\"", text)); });
            tree.pop_node();
        }

        tree.push_node();
        tree.set_focus(m_button);
        tree.on_keyboard_click([this] { log("button click"); });
        tree.pop_node();

        tree.pop_node();
        tree.pop_node();
        m_keyboard.end_frame();
    }

    // Presses and releases each keystroke, typing what it types as the platform would.
    void press(char const* keys)
    {
        auto const strokes = parse_keystrokes(keys);
        ASSERT_TRUE(strokes);
        for (auto const& k : *strokes) {
            m_keyboard.key_down(m_keymap, { k });
            if (k.key_char)
                m_keyboard.text_input(*k.key_char);
            m_keyboard.key_up({ k });
        }
    }

    std::vector<std::string> take_log() { return std::exchange(m_log, {}); }

    Keymap m_keymap;
    Keyboard m_keyboard;
    FocusHandle m_list;
    FocusHandle m_field;
    FocusHandle m_button;
    bool m_draw_field = true;
    std::string m_pass_on;
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

TEST_F(KeyboardTest, KeysGoToBindingsThenListenersThenClicksThenText)
{
    struct {
        char const* what;
        FocusHandle KeyboardTest::*focus;
        char const* keys;
        char const* pass_on;
        Log log;
    } const cases[] = {
        { "the field's undo, seen first by a capture listener around it", &KeyboardTest::m_field, "ctrl-z", "",
            { "pane-capture text_input::Undo", "field text_input::Undo" } },
        { "a bubble listener that passes the action on", &KeyboardTest::m_field, "ctrl-z", "field",
            { "pane-capture text_input::Undo", "field text_input::Undo", "pane text_input::Undo" } },
        { "the pane's undo from the list", &KeyboardTest::m_list, "ctrl-z", "", { "pane explorer::UndoFileOp" } },
        { "the pane's undo from the button", &KeyboardTest::m_button, "ctrl-z", "", { "pane explorer::UndoFileOp" } },
        { "a key left to the field by a no-op binding", &KeyboardTest::m_field, "ctrl-y", "",
            { "field key ctrl-y", "pane key ctrl-y" } },
        { "an action nobody listens for goes on as a key", &KeyboardTest::m_list, "ctrl-y", "", { "pane key ctrl-y" } },
        { "an unbound key is typed", &KeyboardTest::m_field, "shift-a", "",
            { "field key shift-a", "pane key shift-a", "field text \"A\"" } },
        { "a key-down listener that stops the key", &KeyboardTest::m_field, "escape", "", { "field key escape" } },
        { "enter on a button clicks it when it comes up", &KeyboardTest::m_button, "enter", "",
            { "pane key enter", "button click" } },
        { "space on a button, which types nothing", &KeyboardTest::m_button, "space", "",
            { "pane key space", "button click" } },
        { "shift-space on a button does not click", &KeyboardTest::m_button, "shift-space", "",
            { "pane key shift-space" } },
        { "enter on the list is its binding's", &KeyboardTest::m_list, "enter", "", { "pane explorer::OpenSelected" } },
        { "a root binding from deep inside", &KeyboardTest::m_field, "ctrl-w", "", { "root workspace::CloseTab" } },
        { "a sequence takes both keystrokes", &KeyboardTest::m_field, "ctrl-k ctrl-c", "",
            { "pane explorer::CopyFiles" } },
        { "the field's own binding when it handles the action", &KeyboardTest::m_field, "down", "",
            { "field text_input::MenuDown" } },
        { "the pane's binding of the key when the field leaves its action unhandled", &KeyboardTest::m_field, "down",
            "field", { "field text_input::MenuDown", "pane explorer::SelectNext" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        m_pass_on = c.pass_on;
        m_keyboard.focus(this->*c.focus);
        press(c.keys);
        EXPECT_EQ(take_log(), c.log);
        EXPECT_TRUE(m_keyboard.pending().empty());
    }
}

TEST_F(KeyboardTest, TextOfATakenKeyIsDropped)
{
    m_keyboard.focus(m_field);
    // Ctrl+Z makes the platform type a control character; the binding took the key anyway.
    EXPECT_TRUE(m_keyboard.key_down(m_keymap, down("ctrl-z")));
    EXPECT_FALSE(m_keyboard.text_input("\x1a"));
    // A key taken by a listener types nothing either, until the next key goes down.
    EXPECT_TRUE(m_keyboard.key_down(m_keymap, down("escape")));
    EXPECT_FALSE(m_keyboard.text_input("x"));
    EXPECT_FALSE(m_keyboard.key_down(m_keymap, down("b")));
    EXPECT_TRUE(m_keyboard.text_input("b"));
    // Text without a key (a dead key's or an input method's) reaches the field; controls do not.
    EXPECT_TRUE(m_keyboard.text_input("\xc3\xa9"));
    EXPECT_FALSE(m_keyboard.text_input("\t\x7f\xc2\x85"));
    take_log();

    // The first keystroke of a sequence waits, and types nothing.
    EXPECT_TRUE(m_keyboard.key_down(m_keymap, down("ctrl-k")));
    EXPECT_EQ(m_keyboard.pending().size(), 1u);
    // A keystroke that breaks the sequence off counts alone.
    EXPECT_FALSE(m_keyboard.key_down(m_keymap, down("x")));
    EXPECT_TRUE(m_keyboard.pending().empty());
    EXPECT_TRUE(m_keyboard.text_input("x"));
    EXPECT_EQ(take_log(), (Log { "field key x", "pane key x", "field text \"x\"" }));
}

TEST_F(KeyboardTest, KeyboardClickNeedsTheSameFocusAtRelease)
{
    m_keyboard.focus(m_button);
    m_keyboard.key_down(m_keymap, down("enter"));
    m_keyboard.focus(m_list);
    m_keyboard.key_up(up("enter"));
    m_keyboard.focus(m_button);
    m_keyboard.key_down(m_keymap, down("space"));
    m_keyboard.key_up(up("ctrl-space"));
    m_keyboard.key_down(m_keymap, down("space"));
    m_keyboard.key_down(m_keymap, { down("space").keystroke, true });
    m_keyboard.key_up(up("enter"));
    EXPECT_EQ(take_log(), (Log { "pane key enter", "pane key space", "pane key space", "pane key space" }));
    m_keyboard.key_up(up("space"));
    m_keyboard.key_up(up("space"));
    EXPECT_EQ(take_log(), (Log { "button click" }));
}

TEST_F(KeyboardTest, FocusIsLiveOnlyWhileDrawn)
{
    m_keyboard.focus(m_field);
    EXPECT_TRUE(m_keyboard.focused_node());
    m_draw_field = false;
    draw();
    // Still the focused handle, but not drawn: keys travel from the root, and the pane's
    // bindings, which need focus inside the pane, do not apply.
    EXPECT_TRUE(m_keyboard.is_focused(m_field));
    EXPECT_FALSE(m_keyboard.focused_node());
    press("ctrl-z ctrl-w a");
    EXPECT_EQ(take_log(), (Log { "root workspace::CloseTab" }));
    // Tab from no live focus starts at the first stop.
    press("tab");
    EXPECT_TRUE(m_keyboard.is_focused(m_list));

    // Drawn again, the field may have the focus back.
    m_draw_field = true;
    draw();
    m_keyboard.focus(m_field);
    press("ctrl-z");
    EXPECT_EQ(take_log(), (Log { "pane-capture text_input::Undo", "field text_input::Undo" }));

    // A handle whose last copy is gone takes the focus with it.
    FocusHandle gone;
    m_keyboard.focus(gone);
    gone = FocusHandle();
    EXPECT_FALSE(m_keyboard.focused());
    m_keyboard.focus(m_list);
    m_keyboard.blur();
    EXPECT_FALSE(m_keyboard.focused());
}

TEST_F(KeyboardTest, ContainsFocusedLooksInsideTheHandlesElement)
{
    FocusHandle pane;
    m_keyboard.begin_frame();
    auto& tree = m_keyboard.next_frame();
    tree.push_node();
    tree.set_focus(pane);
    tree.push_node();
    tree.set_focus(m_field);
    tree.pop_node();
    tree.pop_node();
    tree.push_node();
    tree.set_focus(m_button);
    tree.pop_node();
    m_keyboard.end_frame();

    m_keyboard.focus(m_field);
    EXPECT_TRUE(m_keyboard.contains_focused(pane));
    EXPECT_TRUE(m_keyboard.contains_focused(m_field));
    EXPECT_FALSE(m_keyboard.contains_focused(m_button));
    m_keyboard.focus(pane);
    EXPECT_TRUE(m_keyboard.contains_focused(pane));
    EXPECT_FALSE(m_keyboard.contains_focused(m_field));
}

} // namespace

TEST(TabOrder, StopsGoByTabIndexThenPaintOrderAndWrap)
{
    // Painted in this order: a(1) b(0) panel(not a stop, 0) c(0) d(no stop) e(0) f(-1)
    FocusHandle a, b, panel, c, d, e, f;
    a.tab_stop(true).tab_index(1);
    b.tab_stop(true);
    c.tab_stop(true);
    e.tab_stop(true);
    f.tab_stop(true).tab_index(-1);
    Keyboard keyboard;
    keyboard.begin_frame();
    auto& tree = keyboard.next_frame();
    tree.push_node();
    for (FocusHandle* h : { &a, &b }) {
        tree.push_node();
        tree.set_focus(*h);
        tree.pop_node();
    }
    tree.push_node();
    tree.set_focus(panel);
    tree.push_node();
    tree.set_focus(c);
    tree.pop_node();
    tree.pop_node();
    // The element may override the handle's own setting, as a disabled button does.
    tree.push_node();
    tree.set_focus(d.tab_stop(true), false);
    tree.pop_node();
    for (FocusHandle* h : { &e, &f }) {
        tree.push_node();
        tree.set_focus(*h);
        tree.pop_node();
    }
    tree.pop_node();
    keyboard.end_frame();

    auto const order = keyboard.rendered().tab_order();
    std::vector<FocusId> ids;
    for (auto const& h : order)
        ids.push_back(h.id());
    EXPECT_EQ(ids, (std::vector { f.id(), b.id(), c.id(), e.id(), a.id() }));

    struct {
        char const* what;
        FocusHandle* from;
        bool forward;
        FocusHandle* to;
    } const cases[] = {
        { "from nowhere forward: the first stop", nullptr, true, &f },
        { "from nowhere backward: the last stop", nullptr, false, &a },
        { "forward", &b, true, &c },
        { "backward", &c, false, &b },
        { "forward past the end wraps", &a, true, &f },
        { "backward past the start wraps", &f, false, &a },
        { "from an element that is no stop: the next one painted", &panel, true, &c },
        { "from an element that is no stop: the one before it", &panel, false, &b },
        { "from an element switched off: its neighbour", &d, true, &e },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.from)
            keyboard.focus(*c.from);
        else
            keyboard.blur();
        EXPECT_TRUE(c.forward ? keyboard.focus_next() : keyboard.focus_prev());
        EXPECT_TRUE(keyboard.is_focused(*c.to));
    }

    // A stop whose handle is gone is passed over.
    keyboard.focus(b);
    c = FocusHandle();
    EXPECT_TRUE(keyboard.focus_next());
    EXPECT_TRUE(keyboard.is_focused(e));

    Keyboard empty;
    EXPECT_FALSE(empty.focus_next());
}
