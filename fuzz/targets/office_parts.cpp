// The XML parts of Office documents and EPUB packages, whole or cut short at the package reader's
// size limit: the pull reader itself, relationships, word-processing styles and documents,
// slides, worksheets with their shared strings, and EPUB package documents. Each reader keeps to
// its output limits and gives valid UTF-8; a part that is whole and malformed is refused, not read
// in part.

#include "formats/office_documents.h"
#include "formats/office_xml.h"
#include "formats/xml_reader.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

using namespace vumo;
using namespace vumo::formats;

namespace {

void check_reader(std::span<uint8_t const> bytes)
{
    XmlReader reader(bytes);
    size_t last = 0;
    for (;;) {
        auto event = reader.next();
        if (!event || !*event)
            break;
        // Every event moves on: the reader cannot loop on one place.
        VUMO_FUZZ_CHECK(reader.position() > last);
        last = reader.position();
        for (auto const& attribute : xml_attributes(**event))
            (void)resolve_attribute_value(attribute.raw_value);
        if (auto const text = event_text(**event))
            VUMO_FUZZ_CHECK(is_valid_utf8(*text));
    }
}

void check_document(PartData const& part)
{
    auto const styles = read_word_styles(part);
    auto const document = read_word_document(part, styles ? *styles : WordStyles {});
    if (!document)
        return;
    VUMO_FUZZ_CHECK(document->blocks.size() <= 800);
    for (auto const& block : document->blocks) {
        for (auto const& run : block.runs)
            VUMO_FUZZ_CHECK(is_valid_utf8(run.text));
        for (auto const& row : block.rows) {
            for (auto const& cell : row)
                VUMO_FUZZ_CHECK(is_valid_utf8(cell));
        }
    }
}

void check_slide(PartData const& part)
{
    auto const slide = read_slide_text(part);
    if (!slide)
        return;
    VUMO_FUZZ_CHECK(is_valid_utf8(slide->title));
    VUMO_FUZZ_CHECK(slide->paragraphs.size() <= 60);
    for (auto const& paragraph : slide->paragraphs)
        VUMO_FUZZ_CHECK(is_valid_utf8(paragraph.text));
}

void check_sheet(PartData const& part)
{
    auto const sheet = read_xlsx_sheet(part);
    if (sheet) {
        for (auto const& cell : sheet->cells) {
            VUMO_FUZZ_CHECK(cell.row >= 1 && cell.row <= 200 && cell.column >= 1 && cell.column <= 40);
            if (auto const* text = std::get_if<CellText>(&cell.value))
                VUMO_FUZZ_CHECK(is_valid_utf8(text->text));
        }
    }
    if (auto const strings = read_shared_strings(part, { 0, 1, 2, 7, 100 })) {
        for (auto const& [index, text] : *strings)
            VUMO_FUZZ_CHECK(is_valid_utf8(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const choice = input.take_u8();
    auto const bytes = input.rest();
    PartData const part { std::vector<uint8_t>(bytes.begin(), bytes.end()), (choice & 0x80) != 0 };

    check_reader(bytes);
    switch (choice & 0x7F) {
    case 0:
        check_document(part);
        break;
    case 1:
        check_slide(part);
        break;
    case 2:
        check_sheet(part);
        break;
    case 3:
        if (auto const relationships = read_relationships(part, "word")) {
            for (auto const& relationship : *relationships)
                VUMO_FUZZ_CHECK(!relationship.target.starts_with('/'));
        }
        break;
    case 4:
        if (auto const cover = read_epub_cover_href(bytes))
            VUMO_FUZZ_CHECK(is_valid_utf8(*cover));
        break;
    default:
        (void)parse_cell_reference(input.rest_text());
        break;
    }
    return 0;
}
