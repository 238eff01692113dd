// The document readers over parts written by the tools people make documents with
// (tools/fixtures/make-office-fixtures.sh), as a package reader hands them over: the inline parts
// of office_test.cpp show each rule, these show that the rules meet real writers' markup.

#include "formats/office_documents.h"
#include "platform/testing/child_process.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vumo::formats {
namespace {

PartData fixture_part(std::wstring_view name)
{
    // The program lies in build\formats; the parts in build\test-data\office.
    std::wstring const path = vumo::test::program_beside_test(L"..\\test-data\\office\\" + std::wstring(name));
    std::ifstream file(path.c_str(), std::ios::binary);
    EXPECT_TRUE(file) << "missing fixture " << to_utf8(name);
    return PartData { std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
        false };
}

WordRun plain(std::string text) { return WordRun { std::move(text), false, false }; }

TEST(OfficeFixtures, AWordProcessingDocument)
{
    PartData const styles_part = fixture_part(L"styles.xml");
    auto const styles = read_word_styles(styles_part);
    ASSERT_TRUE(styles);
    PartData const document_part = fixture_part(L"document.xml");
    auto const document = read_word_document(document_part, *styles);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->truncated);
    using K = WordBlockKind;
    std::vector<WordBlock> const expected {
        { K::Heading, 1, { plain("Trip notes") }, {} },
        { K::Heading, 1, { plain("Getting there") }, {} },
        { K::Paragraph, 0,
            { plain("The train leaves at "), { "nine", true, false }, plain(" and arrives "), { "late", false, true },
                plain(".") },
            {} },
        { K::ListItem, 0, { plain("Tickets") }, {} },
        { K::ListItem, 1, { plain("Passport") }, {} },
        { K::ListItem, 0, { plain("Check in") }, {} },
        { K::Table, 0, {}, { { "Day", "Place" }, { "Monday", "Zürich" } } },
        { K::Picture, 0, {}, {} },
        { K::Paragraph, 0, { plain("A map") }, {} },
        { K::PageBreak, 0, {}, {} },
        { K::Paragraph, 0, {}, {} }, // what is left of the paragraph that held the break: a spacer
        { K::Heading, 2, { plain("Back home") }, {} },
    };
    EXPECT_EQ(document->blocks, expected);
}

TEST(OfficeFixtures, Slides)
{
    PartData const first_part = fixture_part(L"slide1.xml");
    auto const first = read_slide_text(first_part);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Quarterly plan");
    EXPECT_EQ(first->paragraphs,
        (std::vector<SlideParagraph> { { 0, "Hire two people" }, { 1, "One in sales" }, { 0, "Open the second shop" } }));
    PartData const second_part = fixture_part(L"slide2.xml");
    auto const second = read_slide_text(second_part);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, "Second slide");
    EXPECT_EQ(second->paragraphs, (std::vector<SlideParagraph> { { 0, "Plain words." } }));
}

TEST(OfficeFixtures, AWorksheetAndItsDates)
{
    PartData const part = fixture_part(L"sheet1.xml");
    auto const sheet = read_xlsx_sheet(part);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->extent.last_row, 3u);
    EXPECT_FALSE(sheet->extent.rows_truncated);
    EXPECT_FALSE(sheet->extent.columns_truncated);
    std::vector<SheetCell> const expected {
        { CellText { "Item" }, 0, 1, 1 },
        { CellText { "Price" }, 0, 1, 2 },
        { CellText { "Bought" }, 0, 1, 3 },
        { CellText { "Share" }, 0, 1, 4 },
        { CellText { "Lamp" }, 0, 2, 1 },
        { CellNumber { "12.5" }, 0, 2, 2 },
        { CellNumber { "45356" }, 1, 2, 3 },
        { CellNumber { "0.25" }, 2, 2, 4 },
        { CellText { "Chair" }, 0, 3, 1 },
        { CellNumber { "40" }, 0, 3, 2 },
        { CellNumber { "45292.75" }, 3, 3, 3 },
        { CellText { "TRUE" }, 0, 3, 4 },
    };
    EXPECT_EQ(sheet->cells, expected);
    // The serial numbers the writer made of its dates read back as those dates.
    EXPECT_EQ(format_cell_value("45356", NumberFormat { 2, true, false, false, 0 }, false), "2024-03-05");
    EXPECT_EQ(format_cell_value("45292.75", NumberFormat { 2, true, true, false, 0 }, false), "2024-01-01 18:00");
    EXPECT_EQ(format_cell_value("0.25", NumberFormat { 1, false, false, false, 1 }, false), "25.0%");
}

TEST(OfficeFixtures, AnEpubCover)
{
    PartData const package = fixture_part(L"content.opf");
    EXPECT_EQ(read_epub_cover_href(package.data), "media/cover.png");
}

} // namespace
} // namespace vumo::formats
