#include "formats/highlight.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::formats {
namespace {

// The spans as "kind:text" pieces, for readable expectations.
std::vector<std::string> pieces(std::string_view text, Highlighted const& highlighted)
{
    static constexpr char const* names[] = { "comment", "string", "number", "keyword" };
    std::vector<std::string> out;
    for (auto const& span : highlighted.spans)
        out.push_back(std::string(names[static_cast<int>(span.kind)]) + ":"
            + std::string(text.substr(span.start, span.end - span.start)));
    return out;
}

std::vector<std::string> spans_of(std::string_view text, std::string_view extension)
{
    LanguageDef const* language = language_for_extension(extension);
    EXPECT_TRUE(language) << extension;
    return pieces(text, highlight_text(text, *language, normal_state));
}

TEST(Highlighter, SpansOfEachKind)
{
    using V = std::vector<std::string>;
    struct {
        std::string_view text;
        std::string_view extension;
        V spans;
    } const cases[] = {
        { "x = 1 // note\ny", "cpp", V { "number:1", "comment:// note" } },
        { "a//b", "cpp", V {} },
        { "a#b", "sh", V {} },
        { "a #b", "sh", V { "comment:#b" } },
        { "SELECT name FROM t", "sql", V { "keyword:SELECT", "keyword:FROM" } },
        { "Self SELF", "rs", V { "keyword:Self" } },
        { "REM note", "bat", V { "comment:REM note" } },
        { "rem note", "bat", V { "comment:rem note" } },
        { "Rem note", "bat", V { "comment:Rem note" } },
        { "echo rem", "bat", V { "keyword:echo", "keyword:rem" } },
        { "--[[ text ]] x", "lua", V { "comment:--[[ text ]]" } },
        { "-- text", "lua", V { "comment:-- text" } },
        { "\"open\nnext", "c", V { "string:\"open" } },
        { "'a\\'b' 'c\\\\' d", "py", V { "string:'a\\'b'", "string:'c\\\\'" } },
        { "my_var2 = 3", "py", V { "number:3" } },
        { "2nd 0x1F 1.5e10 1.2.3", "js", V { "number:2nd", "number:0x1F", "number:1.5e10", "number:1.2.3" } },
        { "größe if", "go", V { "keyword:if" } },
        { "/*/ still */ x", "css", V { "comment:/*/ still */" } },
        { "<!-- a --> <b c=\"d\">", "xml", V { "comment:<!-- a -->", "string:\"d\"" } },
        { "{\"a\": true}", "json", V { "string:\"a\"", "keyword:true" } },
        { "key = value ; note", "ini", V { "comment:; note" } },
        { "<# block #> if", "ps1", V { "comment:<# block #>", "keyword:if" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(spans_of(c.text, c.extension), c.spans);
    }
}

TEST(Highlighter, PiecesCarryTheirState)
{
    LanguageDef const& c = *language_for_extension("c");
    // An empty piece keeps the state it got.
    EXPECT_EQ(highlight_text("", c, block_comment_state).state, block_comment_state);
    EXPECT_TRUE(highlight_text("", c, block_comment_state).spans.empty());
    EXPECT_EQ(highlight_text("", c, '`').state, HighlightState('`'));

    // A block comment across three pieces.
    auto const first = highlight_text("a /* open", c, normal_state);
    EXPECT_EQ(first.state, block_comment_state);
    auto const second = highlight_text("all comment", c, first.state);
    EXPECT_EQ(pieces("all comment", second), (std::vector<std::string> { "comment:all comment" }));
    EXPECT_EQ(second.state, block_comment_state);
    auto const third = highlight_text("end */ 7", c, second.state);
    EXPECT_EQ(pieces("end */ 7", third), (std::vector<std::string> { "comment:end */", "number:7" }));
    EXPECT_EQ(third.state, normal_state);

    // A backtick string outlives its piece; a double-quoted one does not.
    auto const tick = highlight_text("x = `multi", c, normal_state);
    EXPECT_EQ(tick.state, HighlightState('`'));
    auto const rest = highlight_text("line` 5", c, tick.state);
    EXPECT_EQ(pieces("line` 5", rest), (std::vector<std::string> { "string:line`", "number:5" }));
    EXPECT_EQ(highlight_text("\"open", c, normal_state).state, normal_state);

    // A language without block comments takes that state as normal text.
    auto const py = highlight_text("# x", *language_for_extension("py"), block_comment_state);
    EXPECT_EQ(pieces("# x", py), (std::vector<std::string> { "comment:# x" }));
}

TEST(Highlighter, ExtensionsThatChooseALanguage)
{
    EXPECT_EQ(language_for_extension("JSON"), language_for_extension("json"));
    EXPECT_EQ(language_for_extension("Dockerfile"), language_for_extension("sh"));
    EXPECT_FALSE(language_for_extension("txt"));
    EXPECT_FALSE(language_for_extension("md"));
    EXPECT_FALSE(language_for_extension(""));
    EXPECT_NE(language_for_extension("rs"), language_for_extension("c"));
}

} // namespace
} // namespace vumo::formats
