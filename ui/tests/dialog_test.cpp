// The dialog and its button row: the panel's geometry, dismissal by the veil, the keyboard kept
// inside, Enter and Escape, the fade in and out on the fake clock, and the leaving state.

#include "ui/components/dialog.h"

#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/keys/keymap.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/components/button.h"
#include "ui/components/checkbox.h"
#include "ui/components/dialog_buttons.h"
#include "ui/components/keyboard_scroll.h"
#include "ui/motion/motion.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

GUI_ACTION(dialog_test, ConfirmOk, "")
GUI_ACTION(dialog_test, ConfirmCancel, "")

namespace vumo::ui {
namespace {

using namespace std::chrono_literals;
using test::LookGuard;

struct MotionGuard {
    explicit MotionGuard(bool enabled) { set_animations_enabled(enabled); }
    ~MotionGuard() { set_animations_enabled(true); }
};

// What a dialog is built with on each frame.
struct DialogSpec {
    bool shown = true;
    bool message = true;
    std::string message_text = "They go to the recycle bin.";
    bool body = true;
    bool buttons = true;
    bool focus = true;
    bool wide = false;
    bool danger = false;
    std::optional<gui::Size> window_size;
    std::optional<std::string> leaving;
};

// A window with a focusable button before the dialog and one after it in the tab order, a
// handler of every action the keys give, and the dialog over all of it.
struct DialogFixture {
    explicit DialogFixture(DialogSpec spec_ = {}, gui::WindowOptions options = {})
        : spec(std::move(spec_))
        , window(
              app, [this](gui::Window&, gui::App&) { return render(); }, options)
    {
        gui::bind_keys(app,
            {
                gui::bind_key<dialog::DialogNext>("tab", "VumoDialog"),
                gui::bind_key<dialog::DialogPrev>("shift-tab", "VumoDialog"),
                gui::bind_key("enter", std::make_unique<gui::NoAction>(), "VumoDialogButtons"),
                gui::bind_key<dialog_test::ConfirmOk>("enter", "ConfirmDialog"),
                gui::bind_key<dialog_test::ConfirmCancel>("escape", "ConfirmDialog"),
            });
        window.settle();
    }

    gui::AnyElement render()
    {
        auto record = [this](std::string what) {
            return [this, what](gui::ClickEvent const&, gui::Window&, gui::App&) { events.push_back(what); };
        };
        auto root
            = gui::div()
                  .id("root")
                  .relative()
                  .size_full()
                  .on_action<dialog_test::ConfirmOk>(
                      [this](dialog_test::ConfirmOk const&, gui::Window&, gui::App&) { events.push_back("ok"); })
                  .on_action<dialog_test::ConfirmCancel>([this](dialog_test::ConfirmCancel const&, gui::Window&,
                                                             gui::App&) { events.push_back("escape"); })
                  .on_action<dialog::DialogNext>(
                      [this](dialog::DialogNext const&, gui::Window&, gui::App&) { events.push_back("next outside"); })
                  .on_scroll_wheel(
                      [this](gui::ScrollWheelEvent const&, gui::Window&, gui::App&) { events.push_back("wheel"); })
                  .child(gui::div()
                             .absolute()
                             .top(gui::px(500))
                             .left(gui::px(10))
                             .child(Button("before", "Before")
                                        .focusable(true)
                                        .track_focus(before)
                                        .on_click(record("before"))));
        if (spec.shown) {
            Dialog d("confirm", "Delete 3 items?");
            std::move(d).key_context("ConfirmDialog").wide(spec.wide);
            if (spec.message)
                std::move(d).message(SharedString(spec.message_text));
            if (spec.body)
                std::move(d).child(gui::into_any_element(gui::div().id("body").h(gui::px(20))));
            if (spec.buttons)
                std::move(d).footer(DialogButtons(Button("cancel", "Cancel").on_click(record("cancel")),
                    Button("ok", "Delete").on_click(record("confirm")))
                                        .danger(spec.danger)
                                        .into_element());
            if (spec.focus)
                std::move(d).track_focus(dialog_focus);
            if (spec.window_size)
                std::move(d).window_size(*spec.window_size);
            if (spec.leaving)
                std::move(d).leaving(gui::ElementId(SharedString(*spec.leaving)));
            std::move(d).on_dismiss(
                [this](gui::MouseDownEvent const&, gui::Window&, gui::App&) { events.push_back("dismiss"); });
            std::move(root).child(std::move(d));
        }
        std::move(root).child(gui::div()
                                  .absolute()
                                  .top(gui::px(500))
                                  .left(gui::px(200))
                                  .child(Button("after", "After").focusable(true).on_click(record("after"))));
        return gui::into_any_element(std::move(root));
    }

    void update(std::function<void(DialogSpec&)> const& change)
    {
        change(spec);
        window.window().refresh();
        window.settle();
    }
    gui::Bounds bounds(std::string_view id) const
    {
        auto const record = window.find(id);
        EXPECT_TRUE(record) << id;
        return record ? record->bounds : gui::Bounds {};
    }
    gui::Scene const& scene() const { return window.renderer().scene(); }
    gui::GlyphRun const* run(std::string_view text) const
    {
        for (auto const* r : scene().all<gui::GlyphRun>())
            if (r->text() == text)
                return r;
        return nullptr;
    }
    // The veil's fill in the frame on screen, with the opacity of the layers it is drawn in: its
    // alpha tells the dialog's opacity. None when the veil is not there.
    std::optional<gui::Rgba> veil_fill() const
    {
        auto const veil = window.find("confirm-veil");
        if (!veil)
            return std::nullopt;
        for (auto const& p : scene().primitives()) {
            auto const* q = std::get_if<gui::Quad>(&p.item);
            if (q && q->bounds == veil->bounds) {
                gui::Rgba fill = q->background;
                fill.a *= scene().layer_opacity(p.layer);
                return fill;
            }
        }
        // Fully faded: nothing of it is drawn.
        return gui::Rgba {};
    }
    void press(gui::Point at)
    {
        gui::PlatformInput const down = gui::MouseDownEvent { .position = at };
        window.send(down);
        gui::PlatformInput const up = gui::MouseUpEvent { .position = at };
        window.send(up);
    }
    void focus_dialog()
    {
        window.window().focus(dialog_focus);
        window.settle();
    }

    LookGuard guard;
    gui::test::TestApp app;
    DialogSpec spec;
    gui::FocusHandle before;
    gui::FocusHandle dialog_focus;
    std::vector<std::string> events;
    gui::test::TestWindow window;
};

TEST(Dialog, PanelWidthPaddingAndOrderOfItsParts)
{
    struct Case {
        char const* name;
        uint32_t scale;
        bool wide, message;
        float viewport;
        float width, padding;
    } const cases[] = {
        { "normal", 100, false, true, 1000, 420, 20 },
        { "wide", 100, true, true, 1000, 520, 20 },
        { "wide at 125 %", 125, true, false, 1000, 650, 25 },
        { "a narrow window shrinks the panel to the veil's content", 100, false, false, 300, 300 - 32, 20 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        DialogSpec spec;
        spec.wide = c.wide;
        spec.message = c.message;
        MotionGuard motion(false);
        DialogFixture f(spec, { .viewport = { c.viewport, 600 } });
        theme_state().set_ui_scale(c.scale);
        f.window.window().refresh();
        f.window.settle();
        gui::Bounds const panel = f.bounds("confirm");
        gui::Bounds const veil = f.bounds("confirm-veil");
        EXPECT_NEAR(panel.size.width, c.width, 0.5f);
        // Centred on the veil.
        EXPECT_NEAR(panel.center().x, veil.center().x, 0.5f);
        EXPECT_NEAR(panel.center().y, veil.center().y, 0.5f);

        auto const* title = f.run("Delete 3 items?");
        ASSERT_TRUE(title);
        EXPECT_NEAR(title->origin.x - panel.origin.x, c.padding, 0.5f);
        EXPECT_NEAR(title->font_size(), 15 * c.scale / 100.0f, 0.01f);
        auto const* message = f.run("They go to the recycle bin.");
        ASSERT_EQ(message != nullptr, c.message);
        gui::Bounds const body = f.bounds("body");
        gui::Bounds const cancel = f.bounds("cancel");
        float const title_bottom = title->origin.y + 0.2f * title->font_size();
        if (message) {
            EXPECT_NEAR(message->font_size(), 14 * c.scale / 100.0f, 0.01f);
            EXPECT_GT(message->origin.y, title_bottom);
            EXPECT_GT(body.origin.y, message->origin.y);
        } else {
            EXPECT_GT(body.origin.y, title_bottom);
        }
        EXPECT_GT(cancel.origin.y, body.origin.y + body.size.height);
        EXPECT_NEAR(panel.origin.y + panel.size.height - (cancel.origin.y + cancel.size.height), c.padding, 0.5f);
    }
}

TEST(Dialog, ALongMessageWrapsInsideThePanel)
{
    DialogSpec spec;
    spec.message_text = "Every file in the folder and in the folders below it goes to the recycle bin, "
                        "where it stays until the bin is emptied or the files are put back.";
    MotionGuard motion(false);
    DialogFixture f(spec, { .viewport = { 1000, 600 } });
    gui::Bounds const panel = f.bounds("confirm");
    std::vector<gui::GlyphRun const*> lines;
    std::string said;
    for (auto const* r : f.scene().all<gui::GlyphRun>())
        if (spec.message_text.find(r->text()) != std::string::npos && r->text().size() > 8) {
            lines.push_back(r);
            said += r->text();
        }
    ASSERT_GE(lines.size(), 2u);
    for (auto const* line : lines)
        EXPECT_LE(line->origin.x + line->line->width, panel.origin.x + panel.size.width - 20 + 0.5f) << line->text();
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GT(lines[i]->origin.y, lines[i - 1]->origin.y);
    // Nothing of the message is lost at the breaks but the spaces there.
    std::erase(said, ' ');
    std::string whole = spec.message_text;
    std::erase(whole, ' ');
    EXPECT_EQ(said, whole);
    EXPECT_GT(f.bounds("body").origin.y, lines.back()->origin.y);
}

TEST(Dialog, APressBesideThePanelDismissesItExceptOnAWholeWindowsTopStrip)
{
    struct Case {
        char const* name;
        std::optional<gui::Size> window_size;
        gui::Point at;
        bool dismissed;
    } const cases[] = {
        { "beside the panel", std::nullopt, { 10, 10 }, true },
        { "inside the panel", std::nullopt, { 640, 0 }, false },
        { "on the whole window's top strip", gui::Size { 1280, 800 }, { 10, 47 }, false },
        { "just below the strip", gui::Size { 1280, 800 }, { 10, 49 }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        DialogSpec spec;
        spec.window_size = c.window_size;
        DialogFixture f(spec);
        gui::Point at = c.at;
        if (at.y == 0)
            at = f.bounds("confirm").center();
        f.press(at);
        EXPECT_EQ(f.events, c.dismissed ? std::vector<std::string>({ "dismiss" }) : std::vector<std::string>());
        // Nothing behind the veil reacts.
        EXPECT_FALSE(f.window.simulate_click("before"));
        if (c.window_size) {
            EXPECT_EQ(f.window.window().window_control_at({ 10, 10 }), gui::WindowControl::Drag);
            EXPECT_NE(f.window.window().window_control_at({ 10, 60 }), gui::WindowControl::Drag);
        }
    }
}

// Tab and Shift+Tab go round the dialog's own stops and never to the window behind.
TEST(Dialog, TabAndShiftTabKeepTheFocusInside)
{
    struct Case {
        char const* name;
        bool buttons;
        char const* keys;
        std::vector<std::string> focused; // after each key
    } const cases[] = {
        { "forward round the buttons", true, "tab tab tab", { "cancel", "ok", "cancel" } },
        { "backward", true, "shift-tab shift-tab shift-tab", { "ok", "cancel", "ok" } },
        { "no stop inside: the panel keeps it", false, "tab shift-tab", { "confirm", "confirm" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        DialogSpec spec;
        spec.buttons = c.buttons;
        DialogFixture f(spec);
        f.focus_dialog();
        ASSERT_EQ(f.window.focused_id(), "confirm");
        std::vector<std::string> seen;
        std::string_view keys = c.keys;
        while (!keys.empty()) {
            auto const space = keys.find(' ');
            ASSERT_TRUE(f.window.simulate_keystrokes(keys.substr(0, space)));
            seen.push_back(f.window.focused_id().value_or("(none)"));
            keys = space == std::string_view::npos ? std::string_view() : keys.substr(space + 1);
        }
        EXPECT_EQ(seen, c.focused);
        EXPECT_TRUE(f.events.empty());
    }
}

TEST(Dialog, FocusOutsideOrNowhereIsBroughtInside)
{
    DialogFixture f;
    // The dialog's context is not on the path from "before", so Tab there means nothing here;
    // the step itself brings the focus in from anywhere.
    f.window.window().focus(f.before);
    f.window.settle();
    step_dialog_focus(f.dialog_focus, FocusStep::Forward, f.window.window());
    f.window.settle();
    EXPECT_EQ(f.window.focused_id(), "cancel");
    f.window.window().blur();
    f.window.settle();
    step_dialog_focus(f.dialog_focus, FocusStep::Backward, f.window.window());
    f.window.settle();
    EXPECT_EQ(f.window.focused_id(), "ok");
}

TEST(Dialog, WithoutAFocusHandleTheStepActionsGoToTheContextsAround)
{
    DialogSpec spec;
    spec.focus = false;
    DialogFixture f(spec);
    f.window.window().focus_next();
    f.window.window().focus_next();
    f.window.settle();
    ASSERT_EQ(f.window.focused_id(), "cancel");
    ASSERT_TRUE(f.window.simulate_keystrokes("tab"));
    EXPECT_EQ(f.events, std::vector<std::string>({ "next outside" }));
    EXPECT_EQ(f.window.focused_id(), "cancel");
}

// Enter on a focused button of the row is the button's; elsewhere in the dialog it is the
// owner's. Escape is always the owner's.
TEST(Dialog, EnterAndEscape)
{
    struct Case {
        char const* name;
        int tabs; // from the panel
        char const* key;
        std::vector<std::string> events;
    } const cases[] = {
        { "enter on the panel confirms", 0, "enter", { "ok" } },
        { "enter on cancel cancels and does not confirm", 1, "enter", { "cancel" } },
        { "space on cancel cancels", 1, "space", { "cancel" } },
        { "enter on the confirm button", 2, "enter", { "confirm" } },
        { "escape on the panel", 0, "escape", { "escape" } },
        { "escape on a button", 1, "escape", { "escape" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        f.focus_dialog();
        for (int i = 0; i < c.tabs; ++i)
            ASSERT_TRUE(f.window.simulate_keystrokes("tab"));
        ASSERT_TRUE(f.window.simulate_keystrokes(c.key));
        EXPECT_EQ(f.events, c.events);
    }
}

TEST(Dialog, FadesInOnceAndOutUnderItsLeavingIdOnTheClock)
{
    MotionGuard motion(true);
    DialogFixture f;
    float const full = 0.32f;
    auto alpha = [&] {
        auto const fill = f.veil_fill();
        EXPECT_TRUE(fill);
        return fill ? fill->a : -1.0f;
    };
    // First frame: nothing yet; then along ease_out_quint over 180 ms.
    EXPECT_NEAR(alpha(), 0, 1e-4f);
    struct Step {
        std::chrono::milliseconds by;
        float opacity;
    } const appear[] = {
        { 90ms, 1 - std::pow(0.5f, 5.0f) },
        { 90ms, 1 },
        { 500ms, 1 },
    };
    for (auto const& s : appear) {
        f.app.advance_clock(s.by);
        f.window.window().refresh();
        f.window.settle();
        EXPECT_NEAR(alpha(), full * s.opacity, 1e-3f);
    }
    // The fade out starts with the first frame under the leaving id: linear over 120 ms.
    f.update([](DialogSpec& s) { s.leaving = "confirm-leaving"; });
    EXPECT_NEAR(alpha(), full, 1e-3f);
    f.app.advance_clock(60ms);
    f.window.window().refresh();
    f.window.settle();
    EXPECT_NEAR(alpha(), full * 0.5f, 1e-3f);
    f.app.advance_clock(60ms);
    f.window.window().refresh();
    f.window.settle();
    EXPECT_NEAR(alpha(), 0, 1e-3f);

    // Shown again: "dialog-appear" starts from the beginning.
    f.update([](DialogSpec& s) { s.shown = false; });
    f.update([](DialogSpec& s) {
        s.shown = true;
        s.leaving.reset();
    });
    EXPECT_NEAR(alpha(), 0, 1e-4f);
}

TEST(Dialog, WithoutMotionItShowsAtOnceAndStaysUntilItsOwnerDropsIt)
{
    MotionGuard motion(false);
    DialogFixture f;
    ASSERT_TRUE(f.veil_fill());
    EXPECT_NEAR(f.veil_fill()->a, 0.32f, 1e-3f);
    f.update([](DialogSpec& s) { s.leaving = "confirm-leaving"; });
    f.app.advance_clock(500ms);
    f.window.window().refresh();
    f.window.settle();
    ASSERT_TRUE(f.veil_fill());
    EXPECT_NEAR(f.veil_fill()->a, 0.32f, 1e-3f);
}

// While the dialog leaves, the window behind takes presses, hover and the wheel again, and
// nothing in the panel does; a press beside the panel dismisses nothing.
TEST(Dialog, TheLeavingDialogLetsTheWindowBehindReact)
{
    for (bool leaving : { false, true }) {
        SCOPED_TRACE(leaving ? "leaving" : "shown");
        DialogFixture f;
        if (leaving)
            f.update([](DialogSpec& s) { s.leaving = "confirm-leaving"; });
        EXPECT_EQ(f.window.simulate_click("before").has_value(), leaving);
        EXPECT_EQ(f.window.simulate_click("cancel").has_value(), !leaving);
        f.window.simulate_scroll_at({ 10, 300 }, gui::ScrollDelta::lines(0, 1));
        f.press({ 10, 300 });
        std::vector<std::string> const want = leaving ? std::vector<std::string>({ "before", "wheel" })
                                                      : std::vector<std::string>({ "cancel", "dismiss" });
        EXPECT_EQ(f.events, want);
        auto const cover = f.window.find("leaving-cover");
        EXPECT_EQ(cover.has_value(), leaving);
        if (leaving) {
            EXPECT_EQ(cover->bounds, f.bounds("confirm"));
        }
    }
}

// The control the step lands on comes into view in a scrolled page; a step that ends on the
// panel leaves nothing behind that would scroll the page when the pointer focuses a row later.
TEST(Dialog, TheStepScrollsTheControlItLandsOnIntoView)
{
    for (bool buttons : { true, false }) {
        SCOPED_TRACE(buttons ? "lands on a button" : "lands on the panel");
        LookGuard guard;
        gui::test::TestApp app;
        gui::ScrollHandle page;
        std::array<gui::FocusHandle, 10> rows;
        gui::FocusHandle dialog_focus;
        bool shown = true;
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
            register_keyboard_scroll_area(page);
            auto body = gui::div()
                            .id("page")
                            .flex()
                            .flex_col()
                            .gap(gui::px(10))
                            .h(gui::px(100))
                            .overflow_y_scroll()
                            .track_scroll(page);
            for (size_t i = 0; i < rows.size(); ++i)
                std::move(body).child(
                    Button(SharedString("row"), i, fmt::format("Row {}", i)).focusable(true).track_focus(rows[i]));
            // The dialog lies inside the page, as a page's own dialog does, under the last row.
            if (shown) {
                auto d = Dialog("confirm", "Title").track_focus(dialog_focus);
                if (buttons)
                    std::move(d).footer(DialogButtons(Button("cancel", "Cancel"), Button("ok", "OK")).into_element());
                std::move(body).child(gui::div().relative().h(gui::px(300)).flex_none().child(std::move(d)));
            }
            return gui::into_any_element(std::move(body));
        });
        window.window().focus(dialog_focus);
        window.settle();
        float const before = page.offset().y;
        step_dialog_focus(dialog_focus, FocusStep::Forward, window.window());
        window.settle();
        EXPECT_EQ(window.focused_id(), buttons ? "cancel" : "confirm");
        if (buttons) {
            EXPECT_LT(page.offset().y, before);
        } else {
            EXPECT_EQ(page.offset().y, before);
        }
        shown = false;
        page.set_offset({ 0, 0 });
        window.window().refresh();
        window.settle();
        window.window().focus(rows.back());
        window.settle();
        EXPECT_EQ(page.offset().y, 0);
        clear_keyboard_scroll_area();
    }
}

TEST(DialogButtons, TheRowSetsKindSizeAndFocusOfItsButtons)
{
    struct Case {
        char const* name;
        bool danger;
        bool leading;
    } const cases[] = {
        { "plain", false, false },
        { "danger", true, false },
        { "with a leading element", false, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        gui::test::TestApp app;
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
            // Built small, quiet and not focusable: the row overrides all three.
            auto row = DialogButtons(
                Button("cancel", "Cancel").kind(ButtonKind::Primary), Button("ok", "Delete").kind(ButtonKind::Quiet))
                           .danger(c.danger);
            if (c.leading)
                std::move(row).leading(gui::into_any_element(gui::div().id("export").w(gui::px(60)).h(gui::px(10))));
            return gui::into_any_element(
                gui::div().id("panel").w(gui::px(400)).flex().flex_col().child(std::move(row)));
        });
        gui::Bounds const panel = window.find("panel")->bounds;
        gui::Bounds const cancel = window.find("cancel")->bounds;
        gui::Bounds const ok = window.find("ok")->bounds;
        EXPECT_EQ(cancel.size.height, 32);
        EXPECT_EQ(ok.size.height, 32);
        EXPECT_NEAR(cancel.origin.y - panel.origin.y, 8, 0.5f);
        EXPECT_NEAR(ok.origin.x - (cancel.origin.x + cancel.size.width), 8, 0.5f);
        EXPECT_NEAR(ok.origin.x + ok.size.width, panel.origin.x + panel.size.width, 0.5f);
        if (c.leading) {
            EXPECT_EQ(window.find("export")->bounds.origin.x, panel.origin.x);
        }

        // The confirm button is filled with the accent or the danger colour; cancel is outlined.
        auto fill_of = [&](gui::Bounds b) -> std::optional<gui::Rgba> {
            for (auto const* q : window.renderer().scene().all<gui::Quad>())
                if (q->bounds == b)
                    return q->background;
            return std::nullopt;
        };
        auto const ok_fill = fill_of(ok);
        ASSERT_TRUE(ok_fill);
        gui::Rgba const want = to_hsla(c.danger ? current_palette().danger : accent_color()).to_rgba();
        EXPECT_NEAR(ok_fill->r, want.r, 0.01f);
        EXPECT_NEAR(ok_fill->g, want.g, 0.01f);
        EXPECT_NEAR(ok_fill->b, want.b, 0.01f);
        auto const cancel_fill = fill_of(cancel);
        ASSERT_TRUE(cancel_fill);
        EXPECT_EQ(cancel_fill->a, 0);

        window.window().focus_next();
        window.settle();
        EXPECT_EQ(window.focused_id(), "cancel");
        window.window().focus_next();
        window.settle();
        EXPECT_EQ(window.focused_id(), "ok");
    }
}

} // namespace
} // namespace vumo::ui

namespace vumo::ui {
namespace {

// A page of text under a dialog with a leading element in its button row; `danger` draws the
// destroying kind. The cancel button tracks `cancel_focus`, so a pose can give it the focus.
gui::AnyElement dialog_view(bool danger, gui::FocusHandle const& cancel_focus)
{
    auto page = gui::div().relative().size_full().p(gui::px(scaled_px(16))).flex().flex_col().gap(gui::px(8));
    for (char const* line : { "Documents", "Pictures", "Music", "Videos", "Downloads" })
        std::move(page).child(gui::div().child(SharedString(line)));
    auto buttons
        = DialogButtons(Button("cancel", "Cancel").track_focus(cancel_focus), Button("ok", danger ? "Delete" : "Move"))
              .danger(danger);
    if (!danger)
        std::move(buttons).leading(Button("export", "Export first").kind(ButtonKind::Quiet).into_element());
    std::move(page).child(
        Dialog("confirm", danger ? "Delete 3 items for good?" : "Move 3 items?")
            .message(danger ? "This cannot be undone." : "They go to the folder you chose.")
            .child(Checkbox("remember", "Do this for every item", CheckState::Unchecked).focusable(true).into_element())
            .footer(std::move(buttons).into_element()));
    return gui::into_any_element(std::move(page));
}

TEST(DialogGallery, DialogsInEveryLook)
{
    gui::Size const viewport { 640, 360 };
    gui::FocusHandle const cancel_focus;
    for (bool danger : { false, true }) {
        auto view = [danger, cancel_focus](gui::Window&, gui::App&) { return dialog_view(danger, cancel_focus); };
        test::shoot_all(danger ? "dialog-danger" : "dialog", viewport, view, {},
            [danger](test::GalleryWindow& window, test::Look const&) {
                // The veil dims the page; the panel is raised in its own colour; the confirm
                // button is filled with the accent, or the danger colour.
                test::expect_near_rgb(window.rgb_at(4, 4),
                    test::packed(test::over(window_background_color(), with_alpha(shadow_color(), 0.32f))), 3);
                auto const panel = window.bounds_of("confirm");
                ASSERT_TRUE(panel);
                test::expect_near_rgb(window.rgb_at(int(panel->origin.x + 8), int(panel->center().y)),
                    test::packed(panel_background_color()), 3);
                auto const ok = window.bounds_of("ok");
                ASSERT_TRUE(ok);
                test::expect_near_rgb(window.rgb_at(int(ok->center().x), int(ok->origin.y + 3)),
                    test::packed(danger ? current_palette().danger : accent_color()), 3);
            });
    }
    // The keyboard on the cancel button: the focus ring inside its edge.
    auto view = [cancel_focus](gui::Window&, gui::App&) { return dialog_view(false, cancel_focus); };
    test::shoot_all(
        "dialog-focus", viewport, view,
        [cancel_focus](test::GalleryWindow& window) {
            window.window().focus(cancel_focus);
            // Any key shows focus as visible; nothing is bound to Escape here.
            ASSERT_TRUE(window.keystrokes("escape"));
        },
        [](test::GalleryWindow& window, test::Look const&) {
            auto const cancel = window.bounds_of("cancel");
            ASSERT_TRUE(cancel);
            test::expect_near_rgb(window.rgb_at(int(cancel->center().x), int(cancel->origin.y + 1)),
                test::packed(current_palette().text), 3);
        });
}

} // namespace
} // namespace vumo::ui
