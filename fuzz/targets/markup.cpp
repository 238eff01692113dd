// Markdown documents and source files as the previews show them: the Markdown reader with its raw
// HTML, the image sources it lets the preview load, and the syntax highlighter resuming from each
// state. Styled text is covered by its runs exactly, with links and images inside it; highlight
// spans ascend within the text; an image path accepted can only lead into the document's folder.

#include "formats/highlight.h"
#include "formats/markdown.h"
#include "formats/markdown_images.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <array>

using namespace vumo;
using namespace vumo::formats;

namespace {

void check_spans(std::vector<HighlightSpan> const& spans, std::string_view text)
{
    size_t last = 0;
    for (auto const& span : spans) {
        VUMO_FUZZ_CHECK(last <= span.start && span.start < span.end && span.end <= text.size());
        last = span.end;
    }
}

void check_text(RichText const& text)
{
    VUMO_FUZZ_CHECK(is_valid_utf8(text.text));
    size_t covered = 0;
    for (size_t i = 0; i < text.runs.size(); ++i) {
        auto const& run = text.runs[i];
        VUMO_FUZZ_CHECK(run.len > 0);
        VUMO_FUZZ_CHECK(i == 0 || !(text.runs[i - 1].style == run.style));
        // A run's link index may lie beyond its own text's links: an HTML link left open goes on
        // into the next text, and the preview checks the index.
        covered += run.len;
    }
    VUMO_FUZZ_CHECK(covered == text.text.size());
    for (auto const& image : text.images)
        VUMO_FUZZ_CHECK(image.start <= image.end && image.end <= text.text.size());
}

void check_blocks(std::vector<MarkdownBlock> const& blocks, int depth)
{
    // md4c nests blocks only as deep as the text nests its quotes and lists.
    VUMO_FUZZ_CHECK(depth < 4096);
    for (auto const& block : blocks) {
        if (auto const* heading = std::get_if<MarkdownHeading>(&block.value)) {
            check_text(heading->text);
            VUMO_FUZZ_CHECK(heading->level >= 1 && heading->level <= 6);
        } else if (auto const* paragraph = std::get_if<MarkdownParagraph>(&block.value)) {
            check_text(paragraph->text);
        } else if (auto const* quote = std::get_if<MarkdownQuote>(&block.value)) {
            check_blocks(quote->blocks, depth + 1);
        } else if (auto const* list = std::get_if<MarkdownList>(&block.value)) {
            for (auto const& item : list->items)
                check_blocks(item.blocks, depth + 1);
        } else if (auto const* code = std::get_if<MarkdownCode>(&block.value)) {
            check_spans(code->spans, code->text);
        } else if (auto const* table = std::get_if<MarkdownTable>(&block.value)) {
            for (auto const& cell : table->head)
                check_text(cell);
            for (auto const& row : table->rows) {
                for (auto const& cell : row)
                    check_text(cell);
            }
        }
    }
}

void check_local_path(std::string_view path)
{
    VUMO_FUZZ_CHECK(!path.empty() && path.front() != '\\' && path.find(':') == std::string_view::npos);
    size_t at = 0;
    for (;;) {
        size_t const end = std::min(path.find('\\', at), path.size());
        std::string_view const component = path.substr(at, end - at);
        VUMO_FUZZ_CHECK(!component.empty() && component != "." && component != ".."
            && component.find('/') == std::string_view::npos);
        if (end == path.size())
            break;
        at = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const choice = input.take_u8();
    std::string_view const text = input.rest_text();

    if (choice < 128) {
        auto const blocks = parse_markdown(text, "[image]");
        check_blocks(blocks, 0);
        for (auto const& source : collect_image_sources(blocks)) {
            auto const path = local_image_path(source);
            VUMO_FUZZ_CHECK(path.has_value());
            check_local_path(*path);
        }
        if (auto const path = local_image_path(text))
            check_local_path(*path);
        (void)decode_html_entities(text);
        (void)find_html_attribute(text, "src");
        return 0;
    }

    static constexpr std::array<std::string_view, 12> extensions { "cpp", "rs", "py", "sh", "ps1", "bat", "sql",
        "json", "ini", "xml", "css", "lua" };
    LanguageDef const* language = language_for_extension(extensions[choice % extensions.size()]);
    VUMO_FUZZ_CHECK(language != nullptr);
    // From the start of a file, and resumed inside a block comment and inside a string.
    for (HighlightState state : { normal_state, block_comment_state, HighlightState { '"' } }) {
        auto const highlighted = highlight_text(text, *language, state);
        check_spans(highlighted.spans, text);
    }
    return 0;
}
