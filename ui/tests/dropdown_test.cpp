// The open list of a drop-down choice: its rows' sizes and looks, its fades in and out, and a
// choice field that opens its list in a popup with the keyboard.

#include "ui/components/dropdown.h"

#include "gui/element/div.h"
#include "gui/element/text.h"
#include "gui/test/test_app.h"
#include "gui/test/test_screen.h"
#include "gui/test/test_window.h"
#include "ui/motion/motion.h"
#include "ui/popup.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using namespace std::chrono_literals;
using test::LookGuard;

class MotionGuard {
public:
    explicit MotionGuard(bool enabled)
        : m_was(animations_enabled())
    {
        set_animations_enabled(enabled);
    }
    ~MotionGuard() { set_animations_enabled(m_was); }
    MotionGuard(MotionGuard const&) = delete;
    MotionGuard& operator=(MotionGuard const&) = delete;

private:
    bool m_was;
};

// Rows of a font list: the second holds the current value, the third is the keyboard's row.
struct ListState {
    std::optional<gui::ElementId> leaving;
    std::vector<std::string> clicks;
    std::string long_label = "Medium";
};

gui::AnyElement font_list(ListState& state)
{
    Dropdown list("list");
    list.option_count = 4;
    char const* const labels[] = { "Small", "Medium", "Large" };
    for (uint64_t i = 0; i < 3; ++i) {
        DropdownOption row({ "font", i }, i == 1 ? SharedString(state.long_label) : SharedString(labels[i]));
        row.set_position = { { i, 4 } };
        row.selected = i == 1;
        row.highlighted = i == 2;
        row.on_click = [&state, i](gui::ClickEvent const&, gui::Window&, gui::App&) {
            state.clicks.push_back(fmt::format("font {}", i));
        };
        list.children.push_back(gui::into_any_element(std::move(row)));
    }
    // A row drawn with its own label element and no click listener.
    DropdownOption sample({ "font", 3 }, "Sample");
    sample.label_element = gui::into_any_element(gui::div().id("sample").w(gui::px(300)).child(gui::text("Sample")));
    list.children.push_back(gui::into_any_element(std::move(sample)));
    list.leaving = state.leaving;
    gui::StyleBuilder width;
    width.w(gui::px(scaled_px(200)));
    list.style = width.take();
    return gui::into_any_element(gui::div().p(gui::px(10)).child(std::move(list)));
}

TEST(Dropdown, RowsKeepTheMarksPlaceAndScaleWithTheInterface)
{
    struct Case {
        uint32_t scale;
        float height, margin, label_x, right_padding;
    } const cases[] = {
        { 100, 30, 4, 32, 16 },
        { 125, 37.5f, 5, 40, 20 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.scale);
        LookGuard guard;
        theme_state().set_ui_scale(c.scale);
        gui::test::TestApp app;
        ListState state;
        state.long_label = std::string(80, 'W');
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) { return font_list(state); });
        auto const list = window.find("list");
        ASSERT_TRUE(list);
        for (uint64_t i = 0; i < 3; ++i) {
            std::string const row_id = gui::ElementId("font", i).to_string();
            SCOPED_TRACE(row_id);
            auto const row = window.find("list", row_id);
            auto const label = window.find("list", row_id, "label");
            ASSERT_TRUE(row && label);
            EXPECT_NEAR(row->bounds.size.height, c.height, 0.5f);
            EXPECT_NEAR(row->bounds.origin.x - list->bounds.origin.x, c.margin, 0.5f);
            // Selected or not, every label starts after the mark's place.
            EXPECT_NEAR(label->bounds.origin.x - row->bounds.origin.x, c.label_x, 0.5f);
            // A long label is cut at the right padding.
            EXPECT_LE(label->bounds.right(), row->bounds.right() - c.right_padding + 0.5f);
        }
        // A label element is drawn as it is, not cut to the row.
        auto const sample = window.find("list", "font#3", "sample");
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->bounds.size.width, 300);
    }
}

// The list surface's own fill in the frame on screen, with the opacity of the layers it is drawn
// in: the list's opacity.
float list_opacity(gui::test::TestWindow const& window)
{
    auto const list = window.find("list");
    if (!list)
        return -1;
    auto const& scene = window.renderer().scene();
    for (auto const& p : scene.primitives()) {
        auto const* quad = std::get_if<gui::Quad>(&p.item);
        if (quad && quad->bounds == list->bounds)
            return quad->background.a * scene.layer_opacity(p.layer);
    }
    return 0;
}

TEST(Dropdown, FadesInWhenOpenedAndOutBehindACoverWhenClosing)
{
    LookGuard look;
    MotionGuard motion(true);
    gui::test::TestApp app;
    ListState state;
    gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) { return font_list(state); });
    EXPECT_FLOAT_EQ(list_opacity(window), 0);
    app.advance_clock(40ms);
    window.settle();
    // 1 - 0.5^5 along ease_out_quint.
    EXPECT_NEAR(list_opacity(window), 0.96875f, 1e-4);
    app.advance_clock(40ms);
    window.settle();
    EXPECT_FLOAT_EQ(list_opacity(window), 1);
    ASSERT_TRUE(window.simulate_click("list", "font#0"));
    EXPECT_EQ(state.clicks, std::vector<std::string> { "font 0" });

    // Closing: a linear fade of 120 ms, during which a click meets the cover, not the row.
    state.leaving = gui::ElementId("font-list-leaving", 1);
    window.window().refresh();
    window.settle();
    app.advance_clock(60ms);
    window.settle();
    EXPECT_NEAR(list_opacity(window), 0.5f, 1e-4);
    auto const row = window.find("list", "font#0");
    ASSERT_TRUE(row);
    window.simulate_click_at(row->bounds.center());
    EXPECT_EQ(state.clicks, std::vector<std::string> { "font 0" });
    app.advance_clock(60ms);
    window.settle();
    EXPECT_FLOAT_EQ(list_opacity(window), 0);
}

TEST(Dropdown, WithoutMotionOpensAndClosesAtOnce)
{
    LookGuard look;
    MotionGuard motion(false);
    gui::test::TestApp app;
    ListState state;
    state.leaving = gui::ElementId("font-list-leaving", 1);
    gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) { return font_list(state); });
    EXPECT_FLOAT_EQ(list_opacity(window), 1);
    EXPECT_FALSE(window.find("leaving-cover"));
    ASSERT_TRUE(window.simulate_click("list", "font#2"));
    EXPECT_EQ(state.clicks, std::vector<std::string> { "font 2" });
}

// The fill of a row in the picture, sampled left of its mark.
uint32_t row_fill(test::GalleryWindow const& window, std::string_view row)
{
    auto const bounds = window.bounds_of(row);
    if (!bounds)
        return 0;
    return window.rgb_at(int(bounds->origin.x + scaled_px(3)), int(bounds->center().y));
}

// The colour in the mark's box that lies nearest to `want`.
uint32_t nearest_in_mark(test::GalleryWindow const& window, std::string_view row, uint32_t want)
{
    auto const bounds = window.bounds_of(row);
    if (!bounds)
        return 0;
    int const x0 = int(bounds->origin.x + scaled_px(8));
    int const y0 = int(bounds->center().y - scaled_px(8));
    uint32_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (int y = y0; y < y0 + int(scaled_px(16)); ++y)
        for (int x = x0; x < x0 + int(scaled_px(16)); ++x) {
            uint32_t const got = window.rgb_at(x, y);
            int distance = 0;
            for (int shift : { 16, 8, 0 })
                distance += std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF));
            if (distance < best_distance)
                best_distance = distance, best = got;
        }
    return best;
}

TEST(Dropdown, GalleryRowsInEveryLook)
{
    ListState state;
    state.long_label = "Medium, with a label too long for the list";
    auto view = [&](gui::Window&, gui::App&) { return font_list(state); };
    auto check = [](test::GalleryWindow& window, test::Look const&) {
        Palette const& p = current_palette();
        Color const panel = panel_background_color();
        uint32_t const resting = test::packed(panel);
        uint32_t const highlighted = test::packed(test::over(panel, with_alpha(p.text, p.subtle_fill)));
        uint32_t const hovered = test::packed(test::over(panel, with_alpha(p.text, p.control_fill)));
        test::expect_near_rgb(row_fill(window, "font#0"), resting, 3);
        // The selected row: no fill, an accent mark; the resting row's mark is not drawn.
        test::expect_near_rgb(row_fill(window, "font#1"), resting, 3);
        test::expect_near_rgb(
            nearest_in_mark(window, "font#1", test::packed(accent_color())), test::packed(accent_color()), 24);
        test::expect_near_rgb(nearest_in_mark(window, "font#0", test::packed(p.text)), resting, 3);
        // The keyboard's row under the pointer turns from its resting fill to the lighter hover.
        test::expect_near_rgb(row_fill(window, "font#2"), highlighted, 3);
        auto const row = window.bounds_of("font#2");
        ASSERT_TRUE(row);
        window.move_mouse(row->center());
        test::expect_near_rgb(row_fill(window, "font#2"), hovered, 3);
        window.press(row->center());
        test::expect_near_rgb(row_fill(window, "font#2"), highlighted, 3);
        window.release(row->center());
    };
    test::shoot_all("dropdown", { 280, 200 }, view, {}, check);
    auto hover = [](test::GalleryWindow& window) {
        if (auto row = window.bounds_of("font#0"))
            window.move_mouse(row->center());
    };
    test::shoot_all("dropdown-hover", { 280, 200 }, view, hover);
    auto press = [](test::GalleryWindow& window) {
        if (auto row = window.bounds_of("font#0"))
            window.press(row->center());
    };
    test::shoot_all("dropdown-pressed", { 280, 200 }, view, press);
}

// ---- A choice field that shows its list in a popup

// The owner of a drop-down: the field in its window, the value, whether the list is open and
// which row the keyboard is on. Keys reach the field, which keeps the focus while the popup
// shows: popups never take it.
struct ChoiceField {
    std::vector<std::string> choices { "Small", "Medium", "Large", "Huge" };
    size_t value = 1;
    bool open = false;
    size_t highlighted = 0;
    std::shared_ptr<PopupHandle> popup;
    PopupDependents dependents = std::make_shared<std::vector<gui::WindowId>>();
    gui::FocusHandle focus;
    std::shared_ptr<gui::Bounds> field_bounds = std::make_shared<gui::Bounds>();

    void set_open(bool on)
    {
        open = on;
        highlighted = value;
        if (!on)
            popup.reset();
    }

    // The key's effect; false when the field does not take it.
    bool on_key(std::string const& key)
    {
        if (!open) {
            bool const opens = key == "alt-down" || key == "down" || key == "up" || key == "enter" || key == "space";
            if (opens)
                set_open(true);
            return opens;
        }
        if (key == "down")
            highlighted = std::min(highlighted + 1, choices.size() - 1);
        else if (key == "up")
            highlighted = highlighted ? highlighted - 1 : 0;
        else if (key == "enter" || key == "space")
            value = highlighted, set_open(false);
        else if (key == "escape" || key == "alt-up")
            set_open(false);
        else
            return false;
        return true;
    }

    static std::optional<gui::AnyElement> list(gui::WeakEntity<ChoiceField> weak, gui::App& app)
    {
        auto const state = weak.read(
            app, [](ChoiceField const& f) { return std::tuple(f.open, f.value, f.highlighted, f.choices); });
        if (!state || !std::get<0>(*state))
            return std::nullopt;
        auto const& [open, value, highlighted, choices] = *state;
        Dropdown dropdown("choices");
        dropdown.option_count = choices.size();
        for (size_t i = 0; i < choices.size(); ++i) {
            DropdownOption row({ "choice", i }, SharedString(choices[i]));
            row.set_position = { { i, choices.size() } };
            row.selected = i == value;
            row.highlighted = i == highlighted;
            row.on_click = [weak, i](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](ChoiceField& f, gui::Context<ChoiceField>& cx) {
                    f.value = i;
                    f.set_open(false);
                    cx.notify();
                    return 0;
                });
            };
            dropdown.children.push_back(gui::into_any_element(std::move(row)));
        }
        gui::StyleBuilder width;
        width.min_w(gui::px(200));
        dropdown.style = width.take();
        return gui::into_any_element(std::move(dropdown));
    }

    gui::AnyElement render(gui::Window& window, gui::Context<ChoiceField>& cx)
    {
        if (open && !popup) {
            // Opened after this render, below the field.
            cx.defer([weak = cx.weak_entity(), parent = window.id(), bounds = *field_bounds, dependents = dependents](
                         gui::App& app) {
                gui::Window* const owner = app.platform().find_window(parent);
                if (!owner || !owner->host())
                    return;
                gui::ScreenRect const client = owner->host()->client_rect();
                float const s = owner->scale_factor();
                gui::RectAnchor const anchor { false,
                    { client.x0 + int32_t(bounds.left() * s), client.y0 + int32_t(bounds.top() * s),
                        client.x0 + int32_t(bounds.right() * s), client.y0 + int32_t(bounds.bottom() * s) } };
                auto handle = open_popup(
                    parent, anchor, dependents, [weak](float, gui::Window&, gui::App& app) { return list(weak, app); },
                    [weak](gui::App& app) {
                        (void)weak.update(app, [](ChoiceField& f, gui::Context<ChoiceField>& cx) {
                            f.set_open(false);
                            cx.notify();
                            return 0;
                        });
                    },
                    RefreshParent::No, app);
                (void)weak.update(app, [&](ChoiceField& f, gui::Context<ChoiceField>&) { return f.popup = handle, 0; });
            });
        }
        auto weak = cx.weak_entity();
        return gui::into_any_element(
            gui::div()
                .size_full()
                .p(gui::px(20))
                .child(gui::div()
                           .id("field")
                           .w(gui::px(200))
                           .h(gui::px(32))
                           .track_focus(focus)
                           .tab_stop(true)
                           .child(gui::text(SharedString(choices[value])))
                           .on_layout([b = field_bounds](gui::Bounds bounds, gui::Window&, gui::App&) { *b = bounds; })
                           .on_click([weak](gui::ClickEvent const& e, gui::Window&, gui::App& app) {
                               if (e.from_keyboard)
                                   return;
                               (void)weak.update(app, [](ChoiceField& f, gui::Context<ChoiceField>& cx) {
                                   f.set_open(!f.open);
                                   cx.notify();
                                   return 0;
                               });
                           })
                           .on_key_down([weak](gui::KeyDownEvent const& e, gui::DispatchControl& control, gui::Window&,
                                            gui::App& app) {
                               std::string const key = e.keystroke.canonical();
                               auto const taken = weak.update(app, [&](ChoiceField& f, gui::Context<ChoiceField>& cx) {
                                   bool const took = f.on_key(key);
                                   if (took)
                                       cx.notify();
                                   return took;
                               });
                               if (taken.value_or(false))
                                   control.stop_propagation();
                           })));
    }
};

struct FieldFixture {
    FieldFixture()
    {
        field = app.make<ChoiceField>([](gui::Context<ChoiceField>&) { return ChoiceField {}; });
        gui::WindowOptions options;
        options.bounds = gui::Bounds { { 100, 100 }, { 480, 320 } };
        auto id = app.open_window(options, gui::view_root(field));
        EXPECT_TRUE(id);
        window_id = *id;
        app.run_until_parked();
    }

    gui::Window& window() { return platform.screen_window(window_id)->window(); }

    void keys(std::string_view text)
    {
        auto const parsed = gui::parse_keystrokes(text);
        ASSERT_TRUE(parsed);
        for (auto const& key : *parsed) {
            window().dispatch_input(gui::KeyDownEvent { key, false });
            app.run_until_parked();
            window().dispatch_input(gui::KeyUpEvent { key });
            app.run_until_parked();
        }
    }

    ChoiceField const& state() { return field.read(app); }

    // The popup's window while it is open.
    gui::test::ScreenWindow* popup()
    {
        auto const& handle = state().popup;
        return handle && handle->window ? platform.screen_window(*handle->window) : nullptr;
    }

    // Which rows of the open list show the keyboard's fill, and which the accent mark.
    std::vector<size_t> filled_rows()
    {
        std::vector<size_t> rows;
        auto* shown = popup();
        if (!shown)
            return rows;
        for (size_t i = 0; i < 4; ++i) {
            auto const id = gui::GlobalElementId::from_path({ "popup", "popup-content", "choices", { "choice", i } });
            auto const record = shown->window().element(id);
            if (!record)
                continue;
            for (gui::Quad const* quad : shown->renderer().scene().all<gui::Quad>())
                if (quad->bounds == record->bounds && quad->background.a > 0)
                    rows.push_back(i);
        }
        return rows;
    }

    LookGuard look;
    MotionGuard motion { false };
    gui::test::TestApp app;
    gui::test::TestPlatform& platform = app.test_platform();
    gui::Entity<ChoiceField> field;
    gui::WindowId window_id;
};

TEST(DropdownField, OpensWithTheKeyboardAndPicksTheRowTheKeysMovedTo)
{
    struct Case {
        char const* keys;
        size_t value;
    } const cases[] = {
        { "alt-down down enter", 2 },
        { "space up up space", 0 },
        { "enter down down down down enter", 3 },
        { "down down escape", 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.keys);
        FieldFixture f;
        ASSERT_TRUE(f.window().focus_next());
        f.app.run_until_parked();
        f.keys(c.keys);
        EXPECT_EQ(f.state().value, c.value);
        EXPECT_FALSE(f.state().open);
        EXPECT_EQ(f.platform.windows(), std::vector<gui::WindowId> { f.window_id }) << "the popup closed";
        EXPECT_TRUE(f.window().keyboard().is_focused(f.state().focus));
    }
}

TEST(DropdownField, ShowsTheListBelowTheFieldWithTheKeyboardsRowAndTakesAClickOnARow)
{
    FieldFixture f;
    ASSERT_TRUE(f.window().focus_next());
    f.keys("alt-down");
    auto* popup = f.popup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->is_visible());
    // Below the field at (120, 120, 320, 152), 4 pixels under it.
    ASSERT_TRUE(f.state().popup->placed);
    EXPECT_EQ(f.state().popup->placed->x0, 120);
    EXPECT_EQ(f.state().popup->placed->y0, 156);
    // The keyboard starts on the current value's row and moves with the arrows.
    EXPECT_EQ(f.filled_rows(), std::vector<size_t> { 1 });
    f.keys("down");
    EXPECT_EQ(f.filled_rows(), std::vector<size_t> { 2 });
    EXPECT_TRUE(f.window().keyboard().is_focused(f.state().focus)) << "the popup never takes the focus";

    // A click on a row picks it and closes the list.
    auto const row = popup->window().element(
        gui::GlobalElementId::from_path({ "popup", "popup-content", "choices", { "choice", 3 } }));
    ASSERT_TRUE(row);
    gui::ScreenRect const at = popup->screen_rect();
    EXPECT_EQ(f.platform.simulate_screen_click(
                  f.app, at.x0 + int32_t(row->bounds.center().x), at.y0 + int32_t(row->bounds.center().y)),
        *f.state().popup->window);
    EXPECT_EQ(f.state().value, 3u);
    EXPECT_FALSE(f.popup());
}

} // namespace
} // namespace vumo::ui
