// The menu row: its geometry at each scale, what its leading slot shows, how the label, detail
// and shortcut share the row, its colours by state, clicks and the chevron.

#include "ui/components/menu_row.h"

#include "gui/app/app.h"
#include "gui/element/any_view.h"
#include "gui/element/div.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::ui {
namespace {

using test::LookGuard;

// A 320 px column holding what `build` makes, rebuilt on every frame.
struct RowFixture {
    explicit RowFixture(std::function<gui::AnyElement(RowFixture&)> build)
        : m_build(std::move(build))
        , window(app, [this](gui::Window&, gui::App&) {
            // A popup gives its rows the text colour, which the label inherits.
            return gui::into_any_element(gui::div()
                                             .id("list")
                                             .w(gui::px(320))
                                             .flex()
                                             .flex_col()
                                             .text_color(to_hsla(text_color()))
                                             .child(m_build(*this)));
        })
    {
    }

    gui::Scene const& scene() const { return window.renderer().scene(); }
    gui::Bounds bounds(std::string_view id) const
    {
        auto const record = window.find(id);
        EXPECT_TRUE(record) << id;
        return record ? record->bounds : gui::Bounds {};
    }
    // The glyph run whose text starts with `text`.
    gui::GlyphRun const* run(std::string_view text) const
    {
        for (auto const* r : scene().all<gui::GlyphRun>())
            if (r->text().starts_with(text))
                return r;
        ADD_FAILURE() << "no text " << text;
        return nullptr;
    }
    // The fill drawn exactly over `b`, if any.
    gui::Quad const* fill(gui::Bounds b) const
    {
        for (auto const* q : scene().all<gui::Quad>())
            if (q->bounds == b && q->background.a > 0)
                return q;
        return nullptr;
    }
    std::vector<gui::Icon const*> icons() const { return scene().all<gui::Icon>(); }

    LookGuard guard;
    gui::test::TestApp app;
    int clicks = 0;

private:
    std::function<gui::AnyElement(RowFixture&)> m_build;

public:
    gui::test::TestWindow window;
};

void expect_color(gui::Rgba got, Color want)
{
    gui::Rgba const w = to_hsla(want).to_rgba();
    EXPECT_NEAR(got.r, w.r, 0.01f);
    EXPECT_NEAR(got.g, w.g, 0.01f);
    EXPECT_NEAR(got.b, w.b, 0.01f);
    EXPECT_NEAR(got.a, w.a, 0.01f);
}

Color text_at(float opacity) { return with_alpha(current_palette().text, opacity); }

TEST(MenuRow, LengthsFollowTheInterfaceScale)
{
    struct Case {
        uint32_t scale;
        float height, margin, padding, gap, radius, icon, shortcut_padding, small_text;
    } const cases[] = {
        { 100, 30, 4, 8, 8, 8, 16, 16, 12 },
        { 125, 37.5f, 5, 10, 10, 10, 20, 20, 15 },
        { 150, 45, 6, 12, 12, 12, 24, 24, 18 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.scale);
        RowFixture f([](RowFixture&) {
            return MenuRow("row", "Open").icon(Icon::Copy).shortcut("Ctrl+O").highlighted(true).into_element();
        });
        theme_state().set_ui_scale(c.scale);
        f.window.window().refresh();
        f.window.settle();
        gui::Bounds const list = f.bounds("list");
        gui::Bounds const row = f.bounds("row");
        EXPECT_NEAR(row.size.height, c.height, 0.5f);
        EXPECT_NEAR(row.origin.x - list.origin.x, c.margin, 0.5f);
        EXPECT_NEAR(row.size.width, 320 - 2 * c.margin, 1.0f);

        auto const* fill = f.fill(row);
        ASSERT_TRUE(fill);
        EXPECT_NEAR(fill->radii.top_left, c.radius, 0.01f);

        auto const icons = f.icons();
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_NEAR(icons[0]->bounds.size.width, c.icon, 0.5f);
        EXPECT_NEAR(icons[0]->bounds.origin.x - row.origin.x, c.padding, 1.0f);

        auto const* label = f.run("Open");
        ASSERT_TRUE(label);
        EXPECT_NEAR(label->origin.x - row.origin.x, c.padding + c.icon + c.gap, 1.0f);

        // The shortcut sits at the row's end, small.
        auto const* shortcut = f.run("Ctrl+O");
        ASSERT_TRUE(shortcut);
        EXPECT_NEAR(shortcut->font_size(), c.small_text, 0.01f);
        float const width = 6 * gui::FixedTextSystem::advance_factor * c.small_text;
        EXPECT_NEAR(shortcut->origin.x + width, row.origin.x + row.size.width - c.padding, 1.0f);
    }
}

TEST(MenuRow, TheLeadingSlotShowsTheCheckOrTheLeadingElementAndIconOrNothing)
{
    struct Case {
        char const* name;
        bool slot, checked, leading, icon;
        int icons; // drawn in the slot
        bool check; // the one drawn is the check mark
        bool leading_drawn;
        float label_x; // from the row's left edge
    } const cases[] = {
        { "checked wins over leading and icon", true, true, true, true, 1, true, false, 32 },
        { "leading then icon", true, false, true, true, 1, false, true, 32 },
        { "an empty slot keeps its place", true, false, false, false, 0, false, false, 32 },
        { "no slot: nothing, label at the padding", false, true, true, true, 0, false, false, 8 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RowFixture f([&](RowFixture&) {
            MenuRow row("row", "Label");
            std::move(row).leading_slot(c.slot).checked(c.checked);
            if (c.leading)
                std::move(row).leading(gui::into_any_element(gui::div().id("mark").size(gui::px(4))));
            if (c.icon)
                std::move(row).icon(Icon::Copy);
            return std::move(row).into_element();
        });
        auto const icons = f.icons();
        ASSERT_EQ(int(icons.size()), c.icons);
        if (c.icons) {
            EXPECT_EQ(icons[0]->document == icon_document(Icon::Check), c.check);
        }
        EXPECT_EQ(f.window.find("mark").has_value(), c.leading_drawn);
        auto const* label = f.run("Label");
        ASSERT_TRUE(label);
        EXPECT_NEAR(label->origin.x - f.bounds("row").origin.x, c.label_x, 1.0f);
    }
}

// Without a detail the label takes the room and is the one cut; with one, label, detail and
// shortcut follow each other from the left and the detail (at most 320) is cut.
TEST(MenuRow, LabelDetailAndShortcutShareTheRow)
{
    std::string const long_text(60, 'x');
    {
        RowFixture f([&](RowFixture&) { return MenuRow("row", long_text).shortcut("F2").into_element(); });
        auto const* label = f.run("xxx");
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->text().ends_with("…"));
        gui::Bounds const row = f.bounds("row");
        auto const* shortcut = f.run("F2");
        ASSERT_TRUE(shortcut);
        EXPECT_NEAR(shortcut->origin.x + 2 * 0.6f * 12, row.origin.x + row.size.width - 8, 1.0f);
    }
    {
        RowFixture f(
            [&](RowFixture&) { return MenuRow("row", "Name").detail(long_text).shortcut("F2").into_element(); });
        auto const* label = f.run("Name");
        auto const* detail = f.run("xxx");
        auto const* shortcut = f.run("F2");
        ASSERT_TRUE(label && detail && shortcut);
        EXPECT_EQ(label->text(), "Name");
        EXPECT_TRUE(detail->text().ends_with("…"));
        EXPECT_NEAR(detail->font_size(), 12, 0.01f);
        // The detail box starts a gap after the label, and the shortcut follows it.
        float const label_end = label->origin.x + 4 * 0.6f * label->font_size();
        EXPECT_NEAR(detail->origin.x, label_end + 8, 1.0f);
        EXPECT_GT(shortcut->origin.x, detail->origin.x);
    }
    {
        // A short detail leaves the free room at the row's end.
        RowFixture f([&](RowFixture&) { return MenuRow("row", "Name").detail("C:\\").shortcut("F2").into_element(); });
        auto const* shortcut = f.run("F2");
        ASSERT_TRUE(shortcut);
        gui::Bounds const row = f.bounds("row");
        EXPECT_LT(shortcut->origin.x + 2 * 0.6f * 12, row.origin.x + row.size.width - 100);
    }
}

// Colours of the label, detail, shortcut, icon and chevron, and the row's fill, by state.
TEST(MenuRow, ColoursByState)
{
    struct Case {
        char const* name;
        bool disabled, danger, highlighted;
        bool hover, press;
        std::function<std::optional<Color>()> fill;
        std::function<Color()> label;
        std::function<Color()> detail;
        std::function<Color()> muted; // shortcut and chevron
        std::function<Color()> icon;
    } const cases[] = {
        { "resting", false, false, false, false, false, [] { return std::optional<Color>(); },
            [] { return current_palette().text; }, [] { return text_at(current_palette().secondary_text); },
            [] { return text_at(current_palette().muted_text); },
            [] { return text_at(current_palette().secondary_text); } },
        { "highlighted", false, false, true, false, false,
            [] { return std::optional<Color>(text_at(current_palette().subtle_fill)); },
            [] { return current_palette().text; }, [] { return text_at(current_palette().secondary_text); },
            [] { return text_at(current_palette().muted_text); },
            [] { return text_at(current_palette().secondary_text); } },
        { "highlighted under the pointer: the lighter hover fill", false, false, true, true, false,
            [] { return std::optional<Color>(text_at(current_palette().control_fill)); },
            [] { return current_palette().text; }, [] { return text_at(current_palette().secondary_text); },
            [] { return text_at(current_palette().muted_text); },
            [] { return text_at(current_palette().secondary_text); } },
        { "pressed", false, false, false, true, true,
            [] { return std::optional<Color>(text_at(current_palette().subtle_fill)); },
            [] { return current_palette().text; }, [] { return text_at(current_palette().secondary_text); },
            [] { return text_at(current_palette().muted_text); },
            [] { return text_at(current_palette().secondary_text); } },
        { "danger", false, true, false, false, false, [] { return std::optional<Color>(); },
            [] { return current_palette().danger; }, [] { return text_at(current_palette().secondary_text); },
            [] { return text_at(current_palette().muted_text); },
            [] { return text_at(current_palette().secondary_text); } },
        { "disabled, danger and highlighted under the pointer: faint, no fill", true, true, true, true, true,
            [] { return std::optional<Color>(); }, [] { return text_at(current_palette().faint_text); },
            [] { return text_at(current_palette().faint_text); }, [] { return text_at(current_palette().faint_text); },
            [] { return text_at(current_palette().faint_text); } },
    };
    for (auto const& look : test::gallery_looks()) {
        for (auto const& c : cases) {
            SCOPED_TRACE(fmt::format("{} {}", look.name, c.name));
            RowFixture f([&](RowFixture& self) {
                return MenuRow("row", "Label")
                    .icon(Icon::Copy)
                    .detail("Detail")
                    .shortcut("Del")
                    .chevron(MenuChevron::Right)
                    .disabled(c.disabled)
                    .danger(c.danger)
                    .highlighted(c.highlighted)
                    .on_click([&self](gui::ClickEvent const&, gui::Window&, gui::App&) { ++self.clicks; })
                    .into_element();
            });
            test::LookGuard look_guard(look);
            f.window.window().refresh();
            f.window.settle();
            gui::Bounds const row = f.bounds("row");
            if (c.hover)
                f.window.simulate_mouse_move(row.center());
            if (c.press) {
                gui::PlatformInput const down = gui::MouseDownEvent { .position = row.center() };
                f.window.send(down);
            }
            auto const* fill = f.fill(row);
            auto const want = c.fill();
            ASSERT_EQ(fill != nullptr, want.has_value());
            if (fill) {
                expect_color(fill->background, *want);
            }
            expect_color(f.run("Label")->color, c.label());
            expect_color(f.run("Detail")->color, c.detail());
            expect_color(f.run("Del")->color, c.muted());
            auto const icons = f.icons();
            ASSERT_EQ(icons.size(), 2u); // the icon, the chevron
            expect_color(icons[0]->color, c.icon());
            expect_color(icons[1]->color, c.muted());
            EXPECT_EQ(f.window.window().cursor() == gui::Cursor::PointingHand, c.hover && !c.disabled);
            if (c.press) {
                gui::PlatformInput const up = gui::MouseUpEvent { .position = row.center() };
                f.window.send(up);
                EXPECT_EQ(f.clicks, c.disabled ? 0 : 1);
            }
        }
    }
}

TEST(MenuRow, TheCallersStyleReplacesHeightAndHighlightButNotHoverFill)
{
    RowFixture f([](RowFixture&) {
        gui::StyleBuilder style;
        style.h(gui::px(40)).bg(to_hsla(unpack(0x00FF00)));
        return MenuRow("row", "Label").highlighted(true).style(style.take()).into_element();
    });
    gui::Bounds const row = f.bounds("row");
    EXPECT_EQ(row.size.height, 40);
    ASSERT_TRUE(f.fill(row));
    expect_color(f.fill(row)->background, unpack(0x00FF00));
    f.window.simulate_mouse_move(row.center());
    ASSERT_TRUE(f.fill(row));
    expect_color(f.fill(row)->background, text_at(current_palette().control_fill));
}

struct TipView {
    gui::AnyElement render(gui::Window&, gui::Context<TipView>&)
    {
        return gui::into_any_element(gui::div().id("tip").w(gui::px(80)).h(gui::px(20)));
    }
};

TEST(MenuRow, ADisabledRowStillShowsItsTooltip)
{
    RowFixture f([](RowFixture&) {
        return MenuRow("row", "Label")
            .disabled(true)
            .tooltip([](gui::Window&, gui::App& app) {
                return gui::AnyView(app.make<TipView>([](gui::Context<TipView>&) { return TipView {}; }));
            })
            .into_element();
    });
    f.window.simulate_mouse_move(f.bounds("row").center());
    f.app.advance_clock(gui::g_tooltip_delay + std::chrono::milliseconds(10));
    f.window.settle();
    EXPECT_TRUE(f.window.window().tooltip_owner());
}

TEST(MenuRow, TheLeftChevronIsTheRightOneTurnedHalfATurn)
{
    for (MenuChevron const chevron : { MenuChevron::Right, MenuChevron::Left }) {
        RowFixture f([&](RowFixture&) { return MenuRow("row", "More").chevron(chevron).into_element(); });
        auto const icons = f.icons();
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0]->document, icon_document(Icon::ChevronRight));
        EXPECT_NEAR(icons[0]->rotation, chevron == MenuChevron::Left ? std::numbers::pi_v<float> : 0.0f, 1e-6f);
        gui::Bounds const row = f.bounds("row");
        EXPECT_NEAR(icons[0]->bounds.origin.x + 16, row.origin.x + row.size.width - 8, 1.0f);
    }
}

} // namespace
} // namespace vumo::ui

namespace vumo::ui {
namespace {

// A popup's worth of rows in their states, as a person would see them in each look.
gui::AnyElement rows_view()
{
    auto row = [](char const* id, char const* label) { return MenuRow(id, label); };
    return gui::into_any_element(
        gui::div()
            .p(gui::px(scaled_px(12)))
            .child(gui::div()
                       .w(gui::px(scaled_px(300)))
                       .flex()
                       .flex_col()
                       .p_y(gui::px(scaled_px(4)))
                       .text_size(gui::px(scaled_px(14)))
                       .text_color(to_hsla(text_color()))
                       .child(row("open", "Open").icon(Icon::FolderPlus).shortcut("Enter").bold(true))
                       .child(row("highlighted", "Copy").icon(Icon::Copy).shortcut("Ctrl+C").highlighted(true))
                       .child(row("checked", "Show hidden items").checked(true))
                       .child(row("detail", "Documents").icon(Icon::Paste).detail("C:\\Users\\Ada\\Documents"))
                       .child(row("more", "Sort by").chevron(MenuChevron::Right))
                       .child(row("back", "Back").chevron(MenuChevron::Left))
                       .child(row("no-slot", "No leading slot").leading_slot(false))
                       .child(row("danger", "Delete for good").icon(Icon::Trash).shortcut("Shift+Del").danger(true))
                       .child(row("disabled", "Paste").icon(Icon::Paste).shortcut("Ctrl+V").disabled(true))));
}

TEST(MenuRowGallery, EveryStateInEveryLook)
{
    gui::Size const viewport { 420, 390 };
    auto view = [](gui::Window&, gui::App&) { return rows_view(); };
    auto fill_at = [](test::GalleryWindow& window, char const* id) {
        auto const b = window.bounds_of(id);
        EXPECT_TRUE(b);
        return b ? window.rgb_at(int(b->origin.x + 4), int(b->center().y)) : 0u;
    };
    auto page_with = [](float opacity) {
        Palette const& p = current_palette();
        return test::packed(test::over(p.background, with_alpha(p.text, opacity)));
    };
    test::shoot_all("menu-row", viewport, view, {}, [&](test::GalleryWindow& window, test::Look const&) {
        test::expect_near_rgb(fill_at(window, "highlighted"), page_with(current_palette().subtle_fill), 3);
        test::expect_near_rgb(fill_at(window, "open"), test::packed(current_palette().background), 3);
    });
    test::shoot_all(
        "menu-row-hover", viewport, view,
        [](test::GalleryWindow& window) {
            auto const b = window.bounds_of("highlighted");
            ASSERT_TRUE(b);
            window.move_mouse(b->center());
        },
        [&](test::GalleryWindow& window, test::Look const&) {
            test::expect_near_rgb(fill_at(window, "highlighted"), page_with(current_palette().control_fill), 3);
        });
    test::shoot_all(
        "menu-row-pressed", viewport, view,
        [](test::GalleryWindow& window) {
            auto const b = window.bounds_of("open");
            ASSERT_TRUE(b);
            window.press(b->center());
        },
        [&](test::GalleryWindow& window, test::Look const&) {
            test::expect_near_rgb(fill_at(window, "open"), page_with(current_palette().subtle_fill), 3);
        });
}

} // namespace
} // namespace vumo::ui
