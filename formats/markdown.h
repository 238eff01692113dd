#pragma once

// Markdown turned into a small tree of display blocks for the preview pane: headings,
// paragraphs, quotes, lists with task-list check states, code blocks with highlight spans, rules
// and tables. Inline content becomes one plain string per block with style runs beside it (bold,
// italic, strikethrough, code, image text, link), so a block draws as one piece of styled text. A
// little raw HTML is understood: links, line breaks, images with alternative text, the end of a
// details summary, comments and character references; everything else of it is skipped.
//
// CommonMark with the table, strikethrough and task-list extensions. Nothing fails: broken HTML
// degrades to text. Pure: any thread.

#include "formats/highlight.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::formats {

struct RunStyle {
    std::optional<size_t> link; // index into the text's links
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    bool image = false; // an image's alternative text or the image label

    friend bool operator==(RunStyle const&, RunStyle const&) = default;
};

struct TextRun {
    RunStyle style;
    size_t len = 0; // bytes
    friend bool operator==(TextRun const&, TextRun const&) = default;
};

struct ImageRef {
    std::string src; // as written
    size_t start = 0; // the alternative text's bytes in the block's text
    size_t end = 0;
    friend bool operator==(ImageRef const&, ImageRef const&) = default;
};

struct RichText {
    std::string text;
    std::vector<TextRun> runs; // cover the text from its start; neighbours never share a style
    std::vector<std::string> links;
    std::vector<ImageRef> images;
    friend bool operator==(RichText const&, RichText const&) = default;
};

enum class ColumnAlign : uint8_t { None, Left, Center, Right };

struct MarkdownBlock;

struct ListItem {
    std::vector<MarkdownBlock> blocks;
    std::optional<bool> checked; // absent for an ordinary item
    friend bool operator==(ListItem const&, ListItem const&);
};

struct MarkdownHeading {
    RichText text;
    uint8_t level = 1;
    friend bool operator==(MarkdownHeading const&, MarkdownHeading const&) = default;
};
struct MarkdownParagraph {
    RichText text;
    friend bool operator==(MarkdownParagraph const&, MarkdownParagraph const&) = default;
};
struct MarkdownQuote {
    std::vector<MarkdownBlock> blocks;
    friend bool operator==(MarkdownQuote const&, MarkdownQuote const&);
};
struct MarkdownList {
    std::optional<uint64_t> start; // for ordered lists
    std::vector<ListItem> items;
    friend bool operator==(MarkdownList const&, MarkdownList const&) = default;
};
struct MarkdownCode {
    std::string lang; // the fence's language word as written
    std::string text;
    std::vector<HighlightSpan> spans;
    friend bool operator==(MarkdownCode const&, MarkdownCode const&) = default;
};
struct MarkdownRule {
    friend bool operator==(MarkdownRule const&, MarkdownRule const&) = default;
};
struct MarkdownTable {
    std::vector<ColumnAlign> alignments;
    std::vector<RichText> head;
    std::vector<std::vector<RichText>> rows;
    friend bool operator==(MarkdownTable const&, MarkdownTable const&) = default;
};

struct MarkdownBlock {
    std::variant<MarkdownHeading, MarkdownParagraph, MarkdownQuote, MarkdownList, MarkdownCode, MarkdownRule,
        MarkdownTable>
        value;
    friend bool operator==(MarkdownBlock const&, MarkdownBlock const&) = default;
};

// The top-level blocks. `image_label` stands for an image without alternative text ("[image]").
// Bytes of `text` that are not UTF-8 read as U+FFFD.
std::vector<MarkdownBlock> parse_markdown(std::string_view text, std::string_view image_label);

// The character references of raw HTML decoded one level: the five XML names and &nbsp;, and
// numeric references; anything else stays as written.
std::string decode_html_entities(std::string_view text);
// The value of the first attribute of that name (ASCII case ignored) in a tag's body after its name.
std::optional<std::string> find_html_attribute(std::string_view body, std::string_view name);

} // namespace vumo::formats
