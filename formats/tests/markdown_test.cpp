#include "formats/markdown.h"

#include "formats/markdown_images.h"

#include <gtest/gtest.h>

namespace vumo::formats {
namespace {

std::vector<MarkdownBlock> parse(std::string_view text) { return parse_markdown(text, "[image]"); }

RichText const& text_of(MarkdownBlock const& block)
{
    if (auto const* heading = std::get_if<MarkdownHeading>(&block.value))
        return heading->text;
    return std::get<MarkdownParagraph>(block.value).text;
}

TEST(Markdown, HeadingsParagraphsAndRuns)
{
    auto blocks = parse("# Title");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(std::get<MarkdownHeading>(blocks[0].value).level, 1);
    EXPECT_EQ(text_of(blocks[0]).text, "Title");
    blocks = parse("#");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(text_of(blocks[0]).text, "");
    EXPECT_TRUE(parse("&nbsp;").empty());

    blocks = parse("**bold** and *it*");
    ASSERT_EQ(blocks.size(), 1u);
    auto const& runs = text_of(blocks[0]);
    EXPECT_EQ(runs.text, "bold and it");
    ASSERT_EQ(runs.runs.size(), 3u);
    EXPECT_TRUE(runs.runs[0].style.bold);
    EXPECT_EQ(runs.runs[0].len, 4u);
    EXPECT_EQ(runs.runs[1].style, RunStyle {});
    EXPECT_EQ(runs.runs[1].len, 5u);
    EXPECT_TRUE(runs.runs[2].style.italic);
    EXPECT_EQ(runs.runs[2].len, 2u);

    EXPECT_EQ(text_of(parse("a  \nb")[0]).text, "a\nb");
    EXPECT_EQ(text_of(parse("a\nb")[0]).text, "a b");
    EXPECT_EQ(text_of(parse("caf\xE9 *x\xFF*")[0]).text, "caf\uFFFD x\uFFFD");
    EXPECT_EQ(text_of(parse("~~gone~~ `code` &copy; &#x41;")[0]).text, "gone code \u00A9 A");
}

TEST(Markdown, LinksAndImages)
{
    auto link = text_of(parse("[x](notes.md)")[0]);
    EXPECT_EQ(link.links, (std::vector<std::string> { "notes.md" }));
    ASSERT_EQ(link.runs.size(), 1u);
    EXPECT_EQ(link.runs[0].style.link, 0u);

    auto image = text_of(parse("![alt](p.png)")[0]);
    EXPECT_EQ(image.text, "alt");
    EXPECT_TRUE(image.runs[0].style.image);
    EXPECT_EQ(image.images, (std::vector<ImageRef> { { "p.png", 0, 3 } }));
    auto labelled = text_of(parse("![](p.png)")[0]);
    EXPECT_EQ(labelled.text, "[image]");
    EXPECT_EQ(labelled.images, (std::vector<ImageRef> { { "p.png", 0, 7 } }));
    EXPECT_TRUE(text_of(parse("![a](<>)")[0]).images.empty());
}

TEST(Markdown, ListsQuotesCodeAndTables)
{
    auto blocks = parse("- [x] done");
    auto const& task = std::get<MarkdownList>(blocks[0].value);
    EXPECT_FALSE(task.start);
    ASSERT_EQ(task.items.size(), 1u);
    EXPECT_EQ(task.items[0].checked, true);
    EXPECT_EQ(text_of(task.items[0].blocks[0]).text, "done");
    EXPECT_EQ(std::get<MarkdownList>(parse("3. three")[0].value).start, 3u);
    auto const tight = std::get<MarkdownList>(parse("- a  \n- b")[0].value);
    ASSERT_EQ(tight.items.size(), 2u);
    EXPECT_EQ(text_of(tight.items[0].blocks[0]).text, "a");

    auto const quote = std::get<MarkdownQuote>(parse("> quoted")[0].value);
    EXPECT_EQ(text_of(quote.blocks[0]).text, "quoted");

    auto const code = std::get<MarkdownCode>(parse("```Python\nx = 1 # c\n\n\n```")[0].value);
    EXPECT_EQ(code.lang, "Python");
    EXPECT_EQ(code.text, "x = 1 # c");
    EXPECT_EQ(code.spans.size(), 2u);
    auto const plain = std::get<MarkdownCode>(parse("```\nx = 1\n```")[0].value);
    EXPECT_EQ(plain.lang, "");
    EXPECT_TRUE(plain.spans.empty());

    // The parser wants three characters or more in each cell of the delimiter row.
    auto const table = std::get<MarkdownTable>(parse("| a | b |\n|:--|--:|\n| 1 | 2 |")[0].value);
    EXPECT_EQ(table.alignments, (std::vector<ColumnAlign> { ColumnAlign::Left, ColumnAlign::Right }));
    ASSERT_EQ(table.head.size(), 2u);
    EXPECT_EQ(table.head[1].text, "b");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0].text, "1");
    EXPECT_TRUE(std::holds_alternative<MarkdownRule>(parse("---")[0].value));
}

TEST(Markdown, RawHtml)
{
    auto const logo = text_of(parse("<p align='center'><img src='logo.png' alt='Logo' width='80'></p>")[0]);
    EXPECT_EQ(logo.text, "Logo");
    EXPECT_TRUE(logo.runs[0].style.image);
    EXPECT_EQ(logo.images, (std::vector<ImageRef> { { "logo.png", 0, 4 } }));

    auto const site = text_of(parse("<a href='notes.md'>site</a>")[0]);
    EXPECT_EQ(site.text, "site");
    EXPECT_EQ(site.links, (std::vector<std::string> { "notes.md" }));
    EXPECT_EQ(text_of(parse("a<br>b")[0]).text, "a\nb");
    EXPECT_TRUE(parse("<!-- note -->").empty());
    EXPECT_EQ(text_of(parse("<div>x < y</div>")[0]).text, "x < y");
    EXPECT_EQ(text_of(parse("<details><summary>More</summary>Hidden</details>")[0]).text, "More\nHidden");

    // A tag that goes on on the next line of an HTML block is read whole.
    auto const joined = text_of(parse("<img src='a.png'\nalt='A'>")[0]);
    EXPECT_EQ(joined.text, "A");
    EXPECT_EQ(joined.images.size(), 1u);
}

TEST(Markdown, HtmlEntitiesAndAttributes)
{
    struct {
        std::string_view in;
        std::string_view out;
    } const cases[] = {
        { "&amp;lt;", "&lt;" },
        { "&#x41;&#X41;&#+65;&#65;", "AAAA" },
        { "&#xD800; &#; &bogus; & x", "&#xD800; &#; &bogus; & x" },
        { "&nbsp;&quot;&apos;", "\u00A0\"'" },
        { "&verylongname;", "&verylongname;" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decode_html_entities(c.in), c.out) << c.in;

    EXPECT_EQ(find_html_attribute(" SRC=a.png/", "src"), "a.png");
    EXPECT_EQ(find_html_attribute(" alt = 'x y' src=\"b\"", "src"), "b");
    EXPECT_EQ(find_html_attribute(" disabled src", "src"), "");
    EXPECT_FALSE(find_html_attribute(" alt='x'", "src"));
}

TEST(MarkdownImages, OnlyPathsInsideTheFolder)
{
    struct {
        std::string_view src;
        std::optional<std::string> path;
    } const cases[] = {
        { "img/flow.png", "img\\flow.png" },
        { "./img/flow.png", "img\\flow.png" },
        { "img\\flow.png", "img\\flow.png" },
        { "img/flow.png?v=2#top", "img\\flow.png" },
        { "#top", std::nullopt },
        { "my%20picture.png", "my picture.png" },
        { "%E4%B8%AD.png", "\u4E2D.png" },
        { "%FF.png", std::nullopt },
        { "https://example.org/a.png", std::nullopt },
        { "C:/a.png", std::nullopt },
        { "/etc/a.png", std::nullopt },
        { "//server/a.png", std::nullopt },
        { "../a.png", std::nullopt },
        { "img/../../a.png", std::nullopt },
        { "data:image/png;base64,AAAA", std::nullopt },
        { "con.png", std::nullopt },
        { "Com1.jpg", std::nullopt },
        { "lpt9", std::nullopt },
        { "aux.tar.gz", std::nullopt },
        { "console.png", "console.png" },
        { "com10.png", "com10.png" },
        { "notes./a.png", std::nullopt },
        { "a.png.", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(local_image_path(c.src), c.path) << c.src;

    auto const blocks = parse("![a](x.png)\n\n![b](x.png)\n\n![c](x.png#one)\n\n![d](../y.png)\n\n- ![e](z.png)");
    EXPECT_EQ(collect_image_sources(blocks), (std::vector<std::string> { "x.png", "x.png#one", "z.png" }));
}

} // namespace
} // namespace vumo::formats
