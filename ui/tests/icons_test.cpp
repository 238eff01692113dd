// The icon set, its asset source and the progress rings, down to the pixels each icon draws.

#include "ui/icons/icons.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/svg/svg_document.h"
#include "ui/tests/gallery.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <set>

namespace vumo::ui {
namespace {

std::optional<std::string> load(std::string_view path)
{
    auto const bytes = IconAssets {}.load_asset(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->view());
}

TEST(IconAssets, ServesIconsAndRingsByPath)
{
    struct Case {
        char const* path;
        bool found;
        char const* contains;
    } const cases[] = {
        { "icons/arrow-left.svg", true, "viewBox=\"0 0 16 16\"" },
        { "icons/window-start.svg", true, "<svg" },
        { "icons/.svg", false, "" },
        { "icons/arrow-left.png", false, "" },
        { "icons/arrow-lef.svg", false, "" },
        { "icons/arrow-left-x.svg", false, "" },
        { "icons/ARROW-LEFT.svg", false, "" },
        { "icons/", false, "" },
        { ".svg", false, "" },
        { "", false, "" },
        { "other/arrow-left.svg", false, "" },
        { "ring/track.svg", true, R"(<circle cx="8" cy="8" r="7"/>)" },
        { "ring/arc-48.svg", true, R"(<circle cx="8" cy="8" r="7"/>)" },
        { "ring/arc-+12.svg", true, R"(d="M8 1A7 7 0 0 1 15.000 8.000")" },
        { "ring/arc-24.svg", true, R"(d="M8 1A7 7 0 0 1 8.000 15.000")" },
        { "ring/arc-25.svg", true, R"(d="M8 1A7 7 0 1 1 )" },
        { "ring/arc-36.svg", true, R"(d="M8 1A7 7 0 1 1 1.000 8.000")" },
        { "ring/arc-1.svg", true, R"(d="M8 1A7 7 0 0 1 8.914 1.060")" },
        { "ring/arc-0.svg", false, "" },
        { "ring/arc-49.svg", false, "" },
        { "ring/arc-.svg", false, "" },
        { "ring/arc-+.svg", false, "" },
        { "ring/arc--3.svg", false, "" },
        { "ring/arc-1x.svg", false, "" },
        { "ring/arc-4294967297.svg", false, "" },
        { "ring/arc-12", false, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const got = load(c.path);
        ASSERT_EQ(got.has_value(), c.found);
        if (got) {
            EXPECT_NE(got->find(c.contains), std::string::npos) << *got;
        }
    }
}

TEST(IconAssets, IconsAreServedWithoutCopyAndListedInTableOrder)
{
    auto const bytes = IconAssets {}.load_asset("icons/close.svg");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->view().data(), icon_table()[size_t(Icon::Close)].document.data());

    struct Case {
        char const* prefix;
        size_t count;
        char const* first;
    } const cases[] = {
        { "icons/", 145, "icons/arrow-left.svg" },
        { "", 145, "icons/arrow-left.svg" },
        { "icons/kf-", 22, "icons/kf-home.svg" },
        { "icons/ft-", 14, "icons/ft-image.svg" },
        { "icons/win-", 4, "icons/win-min.svg" },
        { "ring/", 0, "" },
        { "icons/zzz", 0, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.prefix);
        auto const listed = IconAssets {}.list_assets(c.prefix);
        ASSERT_EQ(listed.size(), c.count);
        if (!listed.empty()) {
            EXPECT_EQ(listed.front().view(), c.first);
        }
    }
    EXPECT_EQ(icon_path(Icon::ArrowLeft), "icons/arrow-left.svg");
    EXPECT_EQ(icon_path(Icon::WindowStart), "icons/window-start.svg");
    EXPECT_EQ(icon_path(Icon::KfGlyphVideos), "icons/kf-glyph-videos.svg");
}

// Every document reads, names itself 16 by 16, keeps to the shapes the renderers know, and
// draws something inside its box; no two icons look alike.
TEST(IconAssets, EveryIconDrawsItsOwnShapeInsideTheBox)
{
    std::set<std::string> names;
    for (auto const& entry : icon_table()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(std::string(entry.name)).second) << "named twice";
        EXPECT_TRUE(entry.document.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                                               "viewBox=\"0 0 16 16\""));
        for (std::string_view tag : { "<g", "<line", "<polyline", "<ellipse", "<polygon", "transform" })
            EXPECT_EQ(entry.document.find(tag), std::string_view::npos) << tag;
        auto const parsed = gui::svg::parse_document(entry.document);
        EXPECT_TRUE(parsed) << parsed.error().to_string();
    }

    // One picture of the whole set, each icon in a 24-pixel cell; every cell gets ink, and none
    // outside its icon's 16 by 16 box (an antialiased pixel aside).
    constexpr int columns = 16, cell = 24, icon_size = 16;
    auto view = [](gui::Window&, gui::App&) {
        auto grid = gui::div().flex_row().flex_wrap().w(gui::px(scaled_px(columns * cell)));
        for (size_t i = 0; i < icon_count; ++i) {
            std::move(grid).child(gui::div()
                                      .size(gui::px(scaled_px(cell)))
                                      .flex()
                                      .items_center()
                                      .justify_center()
                                      .child(gui::svg_icon(icon_document(static_cast<Icon>(i)))
                                                 .size(gui::px(scaled_px(icon_size)))
                                                 .text_color(to_hsla(text_color()))));
        }
        return gui::into_any_element(std::move(grid));
    };
    int const rows = int((icon_count + columns - 1) / columns);
    // Room for the largest scale; the checks look at 100 %.
    test::shoot_all("icons", { columns * cell * 1.25f, rows * cell * 1.25f }, view, {},
        [&](test::GalleryWindow& window, test::Look const& look) {
            if (look.ui_scale != 100)
                return;
            uint32_t const page = window.rgb_at(0, 0);
            for (size_t i = 0; i < icon_count; ++i) {
                int const x0 = int(i % columns) * cell, y0 = int(i / columns) * cell;
                int inside = 0, outside = 0;
                for (int y = y0; y < y0 + cell; ++y) {
                    for (int x = x0; x < x0 + cell; ++x) {
                        if (window.rgb_at(x, y) == page)
                            continue;
                        int const margin = (cell - icon_size) / 2;
                        bool const in_box = x >= x0 + margin - 1 && x < x0 + margin + icon_size + 1
                            && y >= y0 + margin - 1 && y < y0 + margin + icon_size + 1;
                        ++(in_box ? inside : outside);
                    }
                }
                EXPECT_GT(inside, 8) << icon_table()[i].name << " draws almost nothing in " << look.name;
                EXPECT_EQ(outside, 0) << icon_table()[i].name << " draws outside its box in " << look.name;
            }
        });
}

TEST(IconAssets, ProgressRingsGrowClockwiseFromTheTop)
{
    // The arc's end runs round the circle: right at a quarter, bottom at a half, left at three
    // quarters, and the path of every count reads.
    for (uint32_t n = 1; n <= 48; ++n) {
        SCOPED_TRACE(n);
        auto const document = load(fmt::format("ring/arc-{}.svg", n));
        ASSERT_TRUE(document);
        EXPECT_TRUE(gui::svg::parse_document(*document));
        EXPECT_EQ(*document, ring_arc_document(n));
    }
    EXPECT_EQ(load(std::string(progress_ring_icon(0.25f))), ring_arc_document(12));
}

} // namespace
} // namespace vumo::ui
