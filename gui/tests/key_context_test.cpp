#include "gui/keys/key_context.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vumo::gui;

TEST(KeyContext, DescriptionsAreNamesSeparatedByWhiteSpace)
{
    auto const two = KeyContext::parse("  ConfirmDialog\tVumoDialog ConfirmDialog ");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->names().size(), 2u);
    EXPECT_TRUE(two->contains("ConfirmDialog"));
    EXPECT_TRUE(two->contains("VumoDialog"));
    EXPECT_FALSE(two->contains("Dialog"));

    char const* const bad[] = { "", "  ", "Sidebar > TextInput", "2Fast", "File-List", "A,B", "!A" };
    for (char const* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(KeyContext::parse(text));
    }
}

TEST(ContextPredicate, ParsesAndWritesBack)
{
    struct {
        char const* text;
        char const* written;
    } const cases[] = {
        { "FileList", "FileList" },
        { "  Sidebar>TextInput ", "Sidebar > TextInput" },
        { "!TextInput", "!TextInput" },
        { "A && B || C", "A && B || C" },
        { "A || B && C", "A || B && C" },
        { "(A || B) && !C", "(A || B) && !C" },
        { "!(A && B)", "!(A && B)" },
        { "A > B || C", "A > B || C" },
        { "(A > B) || C", "(A > B) || C" },
        { "A && (B && C)", "A && (B && C)" },
        { "((Workspace))", "Workspace" },
        { "Row_2", "Row_2" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const p = ContextPredicate::parse(c.text);
        ASSERT_TRUE(p) << p.error().to_string();
        EXPECT_EQ(p->to_string(), c.written);
        // What is written back parses to the same predicate.
        auto const again = ContextPredicate::parse(p->to_string());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->to_string(), c.written);
    }

    char const* const bad[] = { "", "   ", "Sidebar >", "> TextInput", "A &&", "A & B", "A | B", "(A", "A)", "A B",
        "2Fast", "A == B", "!", "Sidebar > TextInput x" };
    for (char const* text : bad) {
        SCOPED_TRACE(text);
        auto const p = ContextPredicate::parse(text);
        ASSERT_FALSE(p) << p->to_string();
        EXPECT_EQ(p.error().kind(), vumo::ErrorKind::InvalidInput);
    }
}

// The parser and the walks of the tree recurse: nesting and size are bounded, so a hostile
// predicate is refused instead of exhausting the stack.
TEST(ContextPredicate, RefusesPredicatesNestedTooDeeplyOrTooLarge)
{
    auto const nested = [](size_t depth, std::string_view open, std::string_view close) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        text += "A";
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    EXPECT_TRUE(ContextPredicate::parse(nested(64, "(", ")")));
    EXPECT_TRUE(ContextPredicate::parse(nested(64, "!", "")));
    EXPECT_FALSE(ContextPredicate::parse(nested(65, "(", ")")));
    EXPECT_FALSE(ContextPredicate::parse(nested(100'000, "(", "")));
    EXPECT_FALSE(ContextPredicate::parse(nested(100'000, "!", "")));

    std::string chain = "A";
    for (int i = 0; i < 511; ++i)
        chain += " && A";
    EXPECT_TRUE(ContextPredicate::parse(chain));
    for (int i = 0; i < 100'000; ++i)
        chain += " || A";
    EXPECT_FALSE(ContextPredicate::parse(chain));
}

TEST(ContextPredicate, MatchesAtTheDeepestLevelWhereItHolds)
{
    std::vector<KeyContext> const field_in_sidebar = { "Workspace", "Sidebar", "TextInput" };
    std::vector<KeyContext> const field_in_pane = { "Workspace", "Explorer", "FilterBar", "TextInput" };
    std::vector<KeyContext> const sidebar_in_field = { "Workspace", "TextInput", "Sidebar" };
    KeyContext dialog("ConfirmDialog");
    dialog.add("VumoDialog");
    std::vector<KeyContext> const confirm = { "Workspace", "Explorer", dialog, "VumoDialogButtons" };

    struct {
        char const* predicate;
        std::vector<KeyContext> const& path;
        std::optional<int> depth;
    } const cases[] = {
        { "Workspace", field_in_sidebar, 1 },
        { "Sidebar", field_in_sidebar, 2 },
        { "TextInput", field_in_sidebar, 3 },
        { "FileList", field_in_sidebar, std::nullopt },
        // The text field must be the inner one, with the sidebar anywhere outside it.
        { "Sidebar > TextInput", field_in_sidebar, 3 },
        { "Workspace > TextInput", field_in_pane, 4 },
        { "Sidebar > TextInput", field_in_pane, std::nullopt },
        { "Sidebar > TextInput", sidebar_in_field, std::nullopt },
        { "TextInput > Sidebar", sidebar_in_field, 3 },
        { "Workspace > Explorer > TextInput", field_in_pane, 4 },
        { "Explorer > Workspace > TextInput", field_in_pane, std::nullopt },
        // Judged level by level: both names must be on the same level for "&&".
        { "Sidebar && TextInput", field_in_sidebar, std::nullopt },
        { "ConfirmDialog && VumoDialog", confirm, 3 },
        { "Sidebar || Explorer", field_in_sidebar, 2 },
        { "Workspace || TextInput", field_in_sidebar, 3 },
        { "!TextInput", field_in_sidebar, 2 },
        { "!Workspace && !Explorer", confirm, 4 },
        { "VumoDialog > VumoDialogButtons", confirm, 4 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.predicate);
        auto const p = ContextPredicate::parse(c.predicate);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->match_depth(c.path), c.depth);
    }

    auto const any = ContextPredicate::parse("!Nothing");
    ASSERT_TRUE(any);
    EXPECT_EQ(any->match_depth({}), std::nullopt);
}
