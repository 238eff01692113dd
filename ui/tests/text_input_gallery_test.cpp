// Text fields drawn with real text in every look and saved for a person to look at: empty with its
// placeholder, focused, with a selection, a password, composing, and scrolled to its caret; with
// pixel checks of the caret after End and of the selection's fill.

#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/tests/text_input_harness.h"
#include "ui/text_input/text_input.h"
#include "ui/text_input/text_input_actions.h"
#include "ui/text_input/text_input_field.h"
#include "ui/text_input/text_input_ime.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace vumo::ui {
namespace {

using test::FieldHarness;
using test::GalleryWindow;
using test::Look;

// Draws a field of `width` in every look: `setup` fills it, `pose` acts on the window (focus,
// keys), `check` looks at the picture while the look is in force.
void shoot_field(std::string_view name, float width, std::function<void(FieldHarness&)> const& setup,
    std::function<void(GalleryWindow&, FieldHarness&)> const& pose,
    std::function<void(GalleryWindow&, FieldHarness&, Look const&)> const& check = {})
{
    for (Look const& look : test::gallery_looks()) {
        SCOPED_TRACE(look.name);
        test::LookGuard guard(look);
        gui::test::TestApp app;
        gui::bind_keys(app, { gui::bind_key<text_input::End>("end", "TextInput") });
        FieldHarness field(app);
        setup(field);
        GalleryWindow window(app,
            [&field, width](gui::Window& window, gui::App&) {
                return gui::into_any_element(gui::div()
                                                 .p(gui::px(scaled_px(10)))
                                                 .w(gui::px(scaled_px(width)))
                                                 .text_size(gui::px(scaled_px(13)))
                                                 .child(text_input_field(field.entity(), window)));
            },
            { 300 * look.ui_scale / 100.0f, 52 * look.ui_scale / 100.0f });
        if (pose)
            pose(window, field);
        window.redraw();
        std::string const path = window.save(fmt::format("{}-{}", name, look.name));
        EXPECT_FALSE(path.starts_with("(not saved")) << path;
        if (check)
            check(window, field, look);
    }
}

void focus(GalleryWindow& window, FieldHarness& field)
{
    window.window().focus(field.state().focus_handle);
    window.redraw();
}

// A pixel column partly covered by a box from x0 to x1 shows it by that share.
float coverage(int column, float x0, float x1)
{
    return std::clamp(std::min(x1, column + 1.0f) - std::max(x0, float(column)), 0.0f, 1.0f);
}

TEST(TextInputGallery, EmptyWithItsPlaceholder)
{
    shoot_field("text-input-empty", 220, [](FieldHarness&) {}, {});
}

TEST(TextInputGallery, FocusedWithTheCaretAfterEnd)
{
    shoot_field(
        "text-input-focused", 220, [](FieldHarness& f) { f.reset("Documents", 0); },
        [](GalleryWindow& window, FieldHarness& field) {
            focus(window, field);
            ASSERT_TRUE(window.keystrokes("end"));
        },
        [](GalleryWindow& window, FieldHarness& field, Look const&) {
            TextInput const& input = field.state();
            ASSERT_TRUE(input.last_bounds && input.last_layout);
            EXPECT_EQ(input.head(), input.text.size());
            float const s = static_cast<float>(theme_state().ui_scale()) / 100.0f;
            float const x0 = input.last_bounds->left() + input.last_layout->width - input.scroll_x;
            float const x1 = x0 + 1.5f * s;
            // The row just inside the top of the line holds no ink of the text.
            int const y = static_cast<int>(input.last_bounds->top()) + 1;
            int const column = static_cast<int>(std::floor((x0 + x1) / 2));
            Color const wanted = test::over(surface_color(), with_alpha(accent_color(), coverage(column, x0, x1)));
            test::expect_near_rgb(window.rgb_at(column, y), test::packed(wanted), 8);
            // Past the caret: the field's own background.
            test::expect_near_rgb(
                window.rgb_at(static_cast<int>(std::ceil(x1)) + 2, y), test::packed(surface_color()), 3);
        });
}

TEST(TextInputGallery, ASelectionFilledWithTheAccentAtTwentyEightPercent)
{
    shoot_field(
        "text-input-selected", 220,
        [](FieldHarness& f) {
            f.reset("hello world");
            f.select(6, 11);
        },
        focus,
        [](GalleryWindow& window, FieldHarness& field, Look const&) {
            TextInput const& input = field.state();
            ASSERT_TRUE(input.last_bounds && input.last_layout);
            float const left = input.last_bounds->left() - input.scroll_x;
            auto const spans = input.last_layout->selection_spans(6, 11);
            ASSERT_EQ(spans.size(), 1u);
            int const column = static_cast<int>(left + (spans[0].first + spans[0].second) / 2);
            int const y = static_cast<int>(input.last_bounds->top()) + 1;
            Color const wanted = test::over(surface_color(), with_alpha(accent_color(), 0.28f));
            test::expect_near_rgb(window.rgb_at(column, y), test::packed(wanted), 3);
            // Before the selection the field is plain.
            int const before = static_cast<int>(left + spans[0].first) - 3;
            test::expect_near_rgb(window.rgb_at(before, y), test::packed(surface_color()), 3);
        });
}

TEST(TextInputGallery, APasswordShowsBullets)
{
    shoot_field(
        "text-input-masked", 220,
        [](FieldHarness& f) {
            f.run([](TextInput& t, auto&) { t.masked = true; });
            f.reset("correct horse");
        },
        focus,
        [](GalleryWindow&, FieldHarness& field, Look const&) {
            EXPECT_FALSE(field.state().layout_is_current());
            EXPECT_EQ(field.state().last_layout->text.view(), bullet_mask("correct horse"));
        });
}

TEST(TextInputGallery, ACompositionIsUnderlined)
{
    shoot_field(
        "text-input-composing", 220, [](FieldHarness& f) { f.reset("Tokyo "); },
        [](GalleryWindow& window, FieldHarness& field) {
            focus(window, field);
            TextInputImeHandler handler(field.entity().downgrade());
            handler.replace_and_mark(
                std::nullopt, "\xE3\x81\xA8\xE3\x81\x86", std::nullopt, window.window(), window.window().app());
        },
        [](GalleryWindow&, FieldHarness& field, Look const&) {
            auto const& styles = field.state().last_layout->styles;
            ASSERT_EQ(styles.size(), 2u);
            EXPECT_FALSE(styles[0].underline);
            EXPECT_TRUE(styles[1].underline);
        });
}

TEST(TextInputGallery, ScrolledToKeepTheCaretInView)
{
    shoot_field(
        "text-input-scrolled", 120, [](FieldHarness& f) { f.reset("C:\\Users\\Public\\Documents\\Reports\\2024"); },
        focus,
        [](GalleryWindow& window, FieldHarness& field, Look const&) {
            TextInput const& input = field.state();
            float const s = static_cast<float>(theme_state().ui_scale()) / 100.0f;
            ASSERT_TRUE(input.last_bounds && input.last_layout);
            // The caret sits at the right edge, with room for its width.
            EXPECT_NEAR(input.scroll_x, input.last_layout->width - (input.last_bounds->width() - 1.5f * s), 0.01f);
            float const x0 = input.last_bounds->right() - 1.5f * s;
            int const column = static_cast<int>(std::floor(x0 + 0.75f * s));
            int const y = static_cast<int>(input.last_bounds->top()) + 1;
            Color const wanted
                = test::over(surface_color(), with_alpha(accent_color(), coverage(column, x0, x0 + 1.5f * s)));
            test::expect_near_rgb(window.rgb_at(column, y), test::packed(wanted), 8);
        });
}

} // namespace
} // namespace vumo::ui
