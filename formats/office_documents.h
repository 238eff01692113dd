#pragma once

// The word-processing, slide, spreadsheet and EPUB readers over the XML parts of their packages,
// keeping exactly what the previews draw: a document becomes a flat list of blocks (headings,
// paragraphs, list items, tables, page breaks, picture places) with bold and italic runs; a slide
// its title and paragraphs; a worksheet the cells of its top-left corner; an EPUB package the
// address of its cover. Every reader bounds its output and follows the truncation rule of
// office_xml.h.
//
// Pure: any thread.

#include "formats/office_xml.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::formats {

struct WordRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    friend bool operator==(WordRun const&, WordRun const&) = default;
};

enum class WordBlockKind : uint8_t {
    Heading = 0,
    Paragraph = 1,
    ListItem = 2,
    Table = 3,
    PageBreak = 4,
    Picture = 5,
};

struct WordBlock {
    WordBlockKind kind = WordBlockKind::Paragraph;
    uint8_t level = 0; // heading 1 to 9, list 0 to 8
    std::vector<WordRun> runs;
    std::vector<std::vector<std::string>> rows; // tables: cell texts of at most 500 characters
    friend bool operator==(WordBlock const&, WordBlock const&) = default;
};

struct WordDocument {
    std::vector<WordBlock> blocks; // at most 800
    bool truncated = false;
};

struct WordStyle {
    std::optional<std::string> based_on;
    std::optional<uint8_t> heading_level;
    uint8_t numbering = 2; // 0 numbering off, 1 numbered, 2 says nothing
    friend bool operator==(WordStyle const&, WordStyle const&) = default;
};
using WordStyles = std::map<std::string, WordStyle, std::less<>>;

Result<WordStyles, OfficeError> read_word_styles(PartData const& part);
Result<WordDocument, OfficeError> read_word_document(PartData const& part, WordStyles const& styles);

// "title" gives 1; "heading" and a number 1 to 9 give that level.
std::optional<uint8_t> heading_level_from_name(std::string_view name);

struct SlideParagraph {
    uint8_t level = 0;
    std::string text; // at most 2,000 characters
    friend bool operator==(SlideParagraph const&, SlideParagraph const&) = default;
};

struct SlideText {
    std::string title;
    std::vector<SlideParagraph> paragraphs; // at most 60
    bool truncated = false;
};

Result<SlideText, OfficeError> read_slide_text(PartData const& part);

// Worksheets.
struct CellNumber {
    std::string stored;
    friend bool operator==(CellNumber const&, CellNumber const&) = default;
};
struct CellSharedString {
    uint64_t index = 0;
    friend bool operator==(CellSharedString const&, CellSharedString const&) = default;
};
struct CellText {
    std::string text;
    friend bool operator==(CellText const&, CellText const&) = default;
};
using CellValue = std::variant<CellNumber, CellSharedString, CellText>;

struct SheetCell {
    CellValue value;
    uint64_t style = 0;
    uint32_t row = 0; // 1-based
    uint32_t column = 0; // 1-based, A = 1
    friend bool operator==(SheetCell const&, SheetCell const&) = default;
};

struct SheetExtent {
    std::optional<uint32_t> last_row;
    bool rows_truncated = false; // a row above 200
    bool columns_truncated = false; // a cell beyond column 40
};

struct Sheet {
    std::vector<SheetCell> cells;
    SheetExtent extent;
};

struct NumberFormat {
    uint8_t kind = 0; // 0 general, 1 percent, 2 date and time
    bool date = false;
    bool time = false;
    bool seconds = false;
    uint64_t decimals = 0;
};

struct CellReference {
    std::optional<uint32_t> column;
    std::optional<uint32_t> row;
    friend bool operator==(CellReference const&, CellReference const&) = default;
};

CellReference parse_cell_reference(std::string_view text);
Result<Sheet, OfficeError> read_xlsx_sheet(PartData const& part);
Result<std::map<uint64_t, std::string>, OfficeError> read_shared_strings(
    PartData const& part, std::set<uint64_t> const& wanted);
std::string format_cell_value(std::string_view stored, NumberFormat const& format, bool date1904);

// The address of an EPUB package's cover picture, relative to the package document.
std::optional<std::string> read_epub_cover_href(std::span<uint8_t const> package);

} // namespace vumo::formats
