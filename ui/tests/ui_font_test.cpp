// The interface font: the user's family, else the program's own, always with even figures.

#include "ui/theme/ui_font.h"

#include "gui/element/div.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vumo::ui {
namespace {

TEST(UiFont, TheChosenFamilyOrTheDefaultWithTabularFigures)
{
    struct Case {
        std::optional<std::string> chosen;
        char const* family;
    } const cases[] = {
        { std::nullopt, "Segoe UI Variable Text" },
        { "Inter", "Inter" },
        { "   ", "Segoe UI Variable Text" },
        { "", "Segoe UI Variable Text" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.chosen.value_or("(none)"));
        set_ui_font_name(c.chosen);
        auto box = apply_ui_font(gui::div());
        auto const& text = box.style_refinement().text;
        ASSERT_TRUE(text.font_family);
        EXPECT_EQ(text.font_family->view(), c.family);
        ASSERT_TRUE(text.font_features);
        ASSERT_EQ(text.font_features->size(), 1u);
        EXPECT_EQ(text.font_features->front(), gui::FontFeature::on("tnum"));
    }
    set_ui_font_name(std::nullopt);
}

} // namespace
} // namespace vumo::ui
