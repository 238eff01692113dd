#include "formats/office_documents.h"
#include "formats/office_xml.h"

#include <gtest/gtest.h>

namespace vumo::formats {
namespace {

PartData part(std::string_view xml, bool truncated = false)
{
    return PartData { std::vector<uint8_t>(xml.begin(), xml.end()), truncated };
}

// The first start or empty tag of a snippet.
XmlEvent first_tag(std::string const& xml)
{
    static std::vector<std::string> keep;
    keep.push_back(xml);
    XmlReader reader(std::span(reinterpret_cast<uint8_t const*>(keep.back().data()), keep.back().size()));
    return **reader.next();
}

std::string texts(std::string_view xml)
{
    std::string out;
    PartData const data = part(xml);
    OfficeXml reader(data);
    while (auto event = reader.next()) {
        if (!*event)
            break;
        if (auto text = event_text(**event))
            out += *text;
    }
    return out;
}

TEST(OfficeXml, TextAttributesAndValues)
{
    EXPECT_EQ(texts("\xEF\xBB\xBF<a>x</a>"), "x");
    EXPECT_EQ(texts("<t> a </t>"), " a ");
    EXPECT_EQ(texts("<t>1 &amp; &#x41;&#66; &foo; 2</t>"), "1 & AB  2");
    EXPECT_EQ(texts("<t>a\r\nb\rc<![CDATA[<x>\r]]></t>"), "a\nb\nc<x>\r");
    // Bytes that are not UTF-8, in text, a CDATA section or an attribute.
    EXPECT_EQ(texts("<t>a\xFE<![CDATA[b\xFF]]></t>"), "a\uFFFDb\uFFFD");
    EXPECT_EQ(xml_attribute_value(first_tag("<x v=\"c\x81\"/>"), "v"), "c\uFFFD");

    auto const element = first_tag(R"(<w:p w:val="1" val="2" r:id="rId3" id="plain"/>)");
    EXPECT_EQ(xml_attribute_value(element, "val"), "1");
    EXPECT_EQ(xml_relationship_id(element), "rId3");
    EXPECT_FALSE(xml_relationship_id(first_tag(R"(<sheet name="a" id="x"/>)")));
    EXPECT_FALSE(xml_attribute_value(first_tag(R"(<x v="&bad;"/>)"), "v"));
    EXPECT_EQ(xml_attribute_value(first_tag(R"(<x v="a&amp;b"/>)"), "v"), "a&b");

    for (auto const& [xml, on] : std::vector<std::pair<std::string, bool>> { { "<b/>", true }, { "<b val='1'/>", true },
             { "<b val='true'/>", true }, { "<b val='on'/>", true }, { "<b val='0'/>", false },
             { "<b val='off'/>", false }, { "<b val='none'/>", false }, { "<b val='false'/>", false } })
        EXPECT_EQ(xml_on_off(first_tag(xml)), on) << xml;

    EXPECT_EQ(parse_attribute_u8("7"), 7);
    EXPECT_EQ(parse_attribute_u8("+7"), 7);
    EXPECT_EQ(parse_attribute_u8("255"), 255);
    for (std::string_view bad : { "256", "-1", "", "+", "7a" })
        EXPECT_FALSE(parse_attribute_u8(bad)) << bad;

    std::string capped = "abc";
    append_capped(capped, "d\u00E9fg", 5);
    EXPECT_EQ(capped, "abcd\u00E9");
}

TEST(OfficeXml, RelationshipsAndTargets)
{
    EXPECT_EQ(resolve_part_target("ppt/slides", "../media/a.png"), "ppt/media/a.png");
    EXPECT_EQ(resolve_part_target("word", "../../x.xml"), "x.xml");
    EXPECT_EQ(resolve_part_target(std::nullopt, "./word/document.xml"), "word/document.xml");
    EXPECT_EQ(resolve_part_target("word", "/xl/worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(resolve_part_target("word", ""), "word");

    auto const relationships = read_relationships(part(R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://x/relationships/stylesWithEffects" Target="stylesWithEffects.xml"/>
<Relationship Id="rId2" Type="http://x/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId3" Type="http://x/relationships/hyperlink" Target="http://a" TargetMode="External"/>
<Relationship Type="http://x/relationships/image" Target="media/a.png"/>
</Relationships>)"),
        "word");
    ASSERT_TRUE(relationships);
    ASSERT_EQ(relationships->size(), 2u);
    EXPECT_EQ(relationship_target_by_type(*relationships, "/styles"), "word/styles.xml");
    EXPECT_FALSE(relationship_target_by_type(*relationships, "/sharedStrings"));
}

TEST(OfficeXml, TruncatedPartsStopQuietly)
{
    std::string_view const cut
        = R"(<w:styles><w:style w:type="paragraph" w:styleId="H1"><w:name w:val="heading 1"/></w:style><w:sty)";
    EXPECT_EQ(read_word_styles(part(cut)).error(), OfficeError::Unreadable);
    auto const styles = read_word_styles(part(cut, true));
    ASSERT_TRUE(styles);
    EXPECT_EQ(styles->at("H1").heading_level, 1);
    EXPECT_EQ(office_error_text(OfficeError::Io, "denied"), "can't read the file: denied");
}

std::string body(std::string_view paragraphs)
{
    return "<w:document xmlns:w=\"w\"><w:body>" + std::string(paragraphs) + "</w:body></w:document>";
}

WordDocument document(std::string_view paragraphs, WordStyles const& styles = {})
{
    auto read = read_word_document(part(body(paragraphs)), styles);
    EXPECT_TRUE(read);
    return read ? *read : WordDocument {};
}

TEST(WordReader, HeadingsFromStylesAndOutlines)
{
    auto const para = [](std::string_view style, std::string_view extra = "") {
        return "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/>" + std::string(extra)
            + "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
    };
    auto blocks = document(para("Heading1")).blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, WordBlockKind::Heading);
    EXPECT_EQ(blocks[0].level, 1);

    auto const styles = read_word_styles(part(R"(<w:styles>
<w:style w:type="paragraph" w:styleId="MyTitle"><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="A"><w:basedOn w:val="B"/></w:style>
<w:style w:type="paragraph" w:styleId="B"><w:basedOn w:val="C"/></w:style>
<w:style w:type="paragraph" w:styleId="C"><w:name w:val="heading 3"/></w:style>
<w:style w:type="paragraph" w:styleId="H"><w:name w:val="heading 1"/></w:style>
<w:style w:type="paragraph" w:styleId="Numbered"><w:pPr><w:numPr><w:numId w:val="4"/></w:numPr></w:pPr></w:style>
<w:style w:type="character" w:styleId="Char"><w:name w:val="heading 2"/></w:style>
</w:styles>)"));
    ASSERT_TRUE(styles);
    EXPECT_FALSE(styles->contains("Char"));
    struct {
        std::string xml;
        WordBlockKind kind;
        uint8_t level;
    } const cases[] = {
        { para("MyTitle"), WordBlockKind::Heading, 1 },
        { para("A"), WordBlockKind::Heading, 3 },
        { para("H", "<w:outlineLvl w:val=\"2\"/>"), WordBlockKind::Heading, 3 },
        { para("Numbered"), WordBlockKind::ListItem, 0 },
        { para("Numbered", "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"), WordBlockKind::Paragraph, 0 },
        { "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"12\"/><w:numId "
          "w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>",
            WordBlockKind::ListItem, 8 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.xml);
        auto const read = document(c.xml, *styles).blocks;
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].kind, c.kind);
        EXPECT_EQ(read[0].level, c.level);
    }

    // A chain of more than eight styles stops after the eighth.
    std::string chain = "<w:styles>";
    for (int i = 0; i < 9; ++i)
        chain += "<w:style w:styleId=\"S" + std::to_string(i) + "\"><w:basedOn w:val=\"S" + std::to_string(i + 1)
            + "\"/></w:style>";
    chain += "<w:style w:styleId=\"S9\"><w:name w:val=\"heading 2\"/></w:style></w:styles>";
    auto const long_chain = read_word_styles(part(chain));
    EXPECT_EQ(document(para("S0"), *long_chain).blocks[0].kind, WordBlockKind::Paragraph);
    EXPECT_EQ(document(para("S2"), *long_chain).blocks[0].kind, WordBlockKind::Heading);

    EXPECT_EQ(heading_level_from_name(" HEADING  9"), 9);
    EXPECT_EQ(heading_level_from_name("heading1"), 1);
    EXPECT_FALSE(heading_level_from_name("heading"));
    EXPECT_FALSE(heading_level_from_name("Heading 1 Char"));
    EXPECT_FALSE(heading_level_from_name("heading 10"));
}

TEST(WordReader, RunsSpacersPicturesAndBreaks)
{
    auto blocks = document(
        R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>bo</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>ld</w:t></w:r><w:r><w:t> plain</w:t></w:r></w:p>)")
                      .blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].runs, (std::vector<WordRun> { { "bold", true, false }, { " plain", false, false } }));

    blocks
        = document("<w:p/><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/><w:p/><w:p/><w:p><w:r><w:t>b</w:t></w:r></w:p><w:p/>")
              .blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(blocks[1].runs.empty());

    blocks = document("<w:p><w:r><w:drawing><w:t>hidden</w:t></w:drawing></w:r></w:p>"
                      "<w:p><w:r><w:t>text</w:t></w:r><w:r><w:pict/></w:r></w:p>")
                 .blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].kind, WordBlockKind::Picture);
    EXPECT_EQ(blocks[1].runs[0].text, "text");
    EXPECT_EQ(blocks[2].kind, WordBlockKind::Picture);

    blocks = document(
        R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t>before</w:t><w:br w:type="page"/><w:t>after</w:t></w:r></w:p>)")
                 .blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].runs[0].text, "before");
    EXPECT_EQ(blocks[1].kind, WordBlockKind::PageBreak);
    EXPECT_EQ(blocks[2].kind, WordBlockKind::Heading);
    EXPECT_EQ(blocks[2].runs[0].text, "after");

    // Text boxes, alternative-content fallbacks and section properties show nothing.
    blocks = document(
        "<w:p><w:r><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent>"
        "<mc:Fallback><w:t>old</w:t></mc:Fallback><w:t>seen</w:t><w:tab/></w:r></w:p><w:sectPr><w:t>s</w:t></w:sectPr>")
                 .blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].runs[0].text, "seen    ");
}

TEST(WordReader, TablesAndLimits)
{
    auto blocks = document("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc>"
                           "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>y</w:t></"
                           "w:r></w:p></w:tc></w:tr>"
                           "<w:tr><w:tc><w:p><w:r><w:t>z</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>")
                      .blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].rows, (std::vector<std::vector<std::string>> { { "a", "x y\nz" } }));

    std::string rows = "<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl>";
    for (int i = 0; i < 301; ++i)
        rows += "<w:tr><w:tc><w:p><w:r><w:t>r</w:t></w:r></w:p></w:tc></w:tr>";
    rows += "</w:tbl>";
    auto const long_table = document(rows);
    EXPECT_TRUE(long_table.truncated);
    ASSERT_EQ(long_table.blocks.size(), 1u);
    EXPECT_EQ(long_table.blocks[0].runs[0].text, "before");
}

TEST(SlideReader, TitlesParagraphsAndLimits)
{
    std::string const slide = R"(<p:sld><p:cSld><p:spTree>
<p:sp><p:nvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>The title</a:t></a:r></a:p></p:txBody></p:sp>
<p:sp><p:txBody><a:p><a:r><a:t>one</a:t></a:r></a:p><a:p><a:pPr lvl="1"/><a:r><a:t>two</a:t></a:r></a:p><a:p><a:pPr lvl="1"/><a:r><a:t>three</a:t></a:r><a:br/></a:p></p:txBody></p:sp>
<p:sp><p:nvSpPr><p:nvPr><p:ph type="ctrTitle"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>second title</a:t></a:r></a:p></p:txBody></p:sp>
</p:spTree></p:cSld></p:sld>)";
    auto const read = read_slide_text(part(slide));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "The title");
    EXPECT_EQ(read->paragraphs,
        (std::vector<SlideParagraph> { { 0, "one" }, { 1, "two" }, { 1, "three" }, { 0, "second title" } }));

    std::string many = "<p:sld><p:sp><p:txBody>";
    many += "<a:p><a:r><a:t>" + std::string(2500, 'x') + "</a:t></a:r></a:p>";
    for (int i = 0; i < 69; ++i)
        many += "<a:p><a:r><a:t>p</a:t></a:r></a:p>";
    many += "</p:txBody></p:sp></p:sld>";
    auto const limited = read_slide_text(part(many));
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->paragraphs.size(), 60u);
    EXPECT_EQ(limited->paragraphs[0].text.size(), 2000u);
    EXPECT_TRUE(limited->truncated);
}

TEST(SpreadsheetReader, CellsAndExtent)
{
    struct {
        std::string_view text;
        CellReference reference;
    } const references[] = {
        { "B7", { 2, 7 } },
        { "$AB$12", { 28, 12 } },
        { "XFD1", { 16384, 1 } },
        { "AAAA1", { std::nullopt, 1 } },
        { "7", { std::nullopt, 7 } },
        { "C", { 3, std::nullopt } },
    };
    for (auto const& r : references)
        EXPECT_EQ(parse_cell_reference(r.text), r.reference) << r.text;

    auto const sheet = read_xlsx_sheet(part(R"(<worksheet><dimension ref="A1:C9"/><sheetData>
<row r="2"><c r="A2" t="b"><v>1</v></c><c t="b"><v>true</v></c><c t="d"><v>2024-03-05T00:00:00</v></c><c t="d"><v>2024-03-05T12:00:00</v></c></row>
<row><c t="s" s="4"><v>+3</v></c><c t="s"><v>-3</v></c><c><v>42</v></c><c t="inlineStr"><is><t>base</t><rPh><t>guide</t></rPh></is></c><c t="b"/></row>
<row r="3"><c r="AO3"><v>1</v></c></row>
<row r="201"><c><v>1</v></c></row></sheetData></worksheet>)"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->extent.last_row, 9u);
    EXPECT_TRUE(sheet->extent.rows_truncated);
    EXPECT_TRUE(sheet->extent.columns_truncated);
    std::vector<SheetCell> const expect {
        { CellText { "TRUE" }, 0, 2, 1 },
        { CellText { "FALSE" }, 0, 2, 2 },
        { CellText { "2024-03-05" }, 0, 2, 3 },
        { CellText { "2024-03-05T12:00:00" }, 0, 2, 4 },
        { CellSharedString { 3 }, 4, 3, 1 },
        { CellNumber { "42" }, 0, 3, 3 },
        { CellText { "base" }, 0, 3, 4 },
        { CellText { "FALSE" }, 0, 3, 5 },
    };
    EXPECT_EQ(sheet->cells, expect);

    std::string strings = "<sst>";
    for (int i = 0; i < 1000; ++i)
        strings += "<si><r><t>s" + std::to_string(i) + "</t></r><r><t>!</t></r></si>";
    auto const read = read_shared_strings(part(strings + "</sst>"), { 0, 5 });
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::map<uint64_t, std::string> { { 0, "s0!" }, { 5, "s5!" } }));
    // Read no further than the sixth string: what follows may be broken.
    EXPECT_TRUE(read_shared_strings(part("<sst><si><t>a</t></si><si><t>b</t></si><broken"), { 1 }));
}

TEST(SpreadsheetReader, DisplayOfNumbers)
{
    NumberFormat const date { 2, true, false, false, 0 };
    NumberFormat const time { 2, false, true, false, 0 };
    NumberFormat const time_seconds { 2, false, true, true, 0 };
    NumberFormat const both { 2, true, true, false, 0 };
    struct {
        std::string_view stored;
        NumberFormat format;
        bool date1904;
        std::string_view shown;
    } const cases[] = {
        { "1", date, false, "1900-01-01" },
        { "59", date, false, "1900-02-28" },
        { "60", date, false, "1900-02-29" },
        { "61", date, false, "1900-03-01" },
        { "0", date, false, "1900-01-00" },
        { "45292", date, false, "2024-01-01" },
        { "0", date, true, "1904-01-01" },
        { "0.5", time, false, "12:00" },
        { "0.5", time_seconds, false, "12:00:00" },
        { "45292.75", both, false, "2024-01-01 18:00" },
        { "0.9999999999", both, false, "1900-01-01 00:00" },
        { "0.125", NumberFormat { 1, false, false, false, 1 }, false, "12.5%" },
        { "0.5", NumberFormat { 1, false, false, false, 0 }, false, "50%" },
        { "N/A", NumberFormat { 1, false, false, false, 0 }, false, "N/A" },
        { "-1", date, false, "-1" },
        { "3000000", date, false, "3000000" },
        { "7", NumberFormat {}, false, "7" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(format_cell_value(c.stored, c.format, c.date1904), c.shown) << c.stored;
    EXPECT_FALSE(format_cell_value("1", NumberFormat { 1, false, false, false, 70'000 }, false).empty());
}

TEST(EpubPackage, CoverHref)
{
    auto cover = [](std::string_view xml) {
        return read_epub_cover_href(std::span(reinterpret_cast<uint8_t const*>(xml.data()), xml.size()));
    };
    EXPECT_EQ(cover(R"(<package><metadata><meta name="cover" content="other"/></metadata><manifest>
<item id="other" href="o.jpg" media-type="image/jpeg"/>
<item id="c" href="c.png" media-type="image/png" properties="nav cover-image"/></manifest></package>)"),
        "c.png");
    EXPECT_EQ(cover(R"(<package><metadata><meta name="cover" content="img"/></metadata><manifest>
<item id="img" href="images/cover.jpg" media-type="image/jpeg"/></manifest></package>)"),
        "images/cover.jpg");
    EXPECT_FALSE(cover(
        R"(<package><meta name="cover" content="x"/><item id="x" href="x.xhtml" media-type="application/xhtml+xml"/></package>)"));
    EXPECT_FALSE(
        cover(R"(<package><item id="x" href="x.png" media-type="image/png" properties="cover-images"/></package>)"));
    EXPECT_EQ(
        cover(
            R"(<package><manifest><item id="c" href="c.png" media-type="image/png" properties="cover-image"/></manifest><spine><itemref idref=)"),
        "c.png");
}

} // namespace
} // namespace vumo::formats
