#include "formats/markdown.h"

#include "formats/internal/html_entities.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <md4c.h>

#include <algorithm>
#include <memory>

namespace vumo::formats {

bool operator==(ListItem const& a, ListItem const& b) { return a.checked == b.checked && a.blocks == b.blocks; }
bool operator==(MarkdownQuote const& a, MarkdownQuote const& b) { return a.blocks == b.blocks; }

namespace {

bool is_space(char32_t c) { return is_white_space(c); }

bool is_blank(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        auto const c = decode_utf8(text, i, Surrogates::Reject);
        if (!c || !is_space(*c))
            return false;
    }
    return true;
}

// Where trailing white space begins.
size_t trimmed_end(std::string_view text)
{
    size_t end = text.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        size_t i = start;
        auto const c = decode_utf8(text, i, Surrogates::Reject);
        if (!c || !is_space(*c))
            break;
        end = start;
    }
    return end;
}

std::string lowered_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A numeric reference's value: '#' and decimal digits, or "#x"/"#X" and hexadecimal digits, one
// leading '+' accepted; a Unicode scalar value only.
std::optional<char32_t> numeric_reference(std::string_view name)
{
    if (!name.starts_with('#'))
        return std::nullopt;
    name.remove_prefix(1);
    int base = 10;
    if (name.starts_with('x') || name.starts_with('X')) {
        base = 16;
        name.remove_prefix(1);
    }
    if (name.starts_with('+'))
        name.remove_prefix(1);
    if (name.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : name) {
        int const digit = base == 16 ? hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFF)
            return std::nullopt;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

// An entity as md4c hands it over ("&name;", "&#123;"): the HTML5 names and numeric references.
std::string entity_text(std::string_view entity)
{
    if (entity.size() >= 3 && entity.front() == '&' && entity.back() == ';') {
        std::string_view const name = entity.substr(1, entity.size() - 2);
        if (auto const c = numeric_reference(name)) {
            std::string out;
            append_utf8(out, *c == 0 ? 0xFFFD : *c);
            return out;
        }
        if (auto const text = internal::html_entity_text(name))
            return std::string(*text);
    }
    return std::string(entity);
}

std::string attribute_text(MD_ATTRIBUTE const& attribute)
{
    std::string out;
    if (!attribute.text)
        return out;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        std::string_view const piece(attribute.text + attribute.substr_offsets[i],
            attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            out += entity_text(piece);
            break;
        case MD_TEXT_NULLCHAR:
            out += "\uFFFD";
            break;
        default:
            out += piece;
        }
    }
    return out;
}

std::string_view normalised_language(std::string_view lowered)
{
    struct {
        std::string_view written;
        std::string_view normal;
    } static constexpr table[]
        = { { "c#", "cs" }, { "c++", "cpp" }, { "dos", "bat" }, { "rust", "rs" }, { "node", "js" }, { "ruby", "rb" },
              { "pwsh", "ps1" }, { "yaml", "yml" }, { "shell", "sh" }, { "batch", "bat" }, { "python", "py" },
              { "csharp", "cs" }, { "kotlin", "kt" }, { "golang", "go" }, { "python3", "py" }, { "console", "sh" },
              { "javascript", "js" }, { "typescript", "ts" }, { "powershell", "ps1" }, { "shellscript", "sh" } };
    for (auto const& entry : table) {
        if (entry.written == lowered)
            return entry.normal;
    }
    return lowered;
}

enum class TextKind : uint8_t { Paragraph, Heading, Cell, Loose };

struct CurrentText {
    TextKind kind = TextKind::Loose;
    uint8_t level = 0;
    RichText text;
};

struct Container {
    enum class Kind : uint8_t { Root, Quote, Item } kind = Kind::Root;
    std::vector<MarkdownBlock> blocks;
    std::optional<bool> checked;
};

struct OpenList {
    std::optional<uint64_t> start;
    std::vector<ListItem> items;
};

struct OpenImage {
    size_t alt_start = 0;
    std::string src;
};

struct OpenTable {
    std::vector<ColumnAlign> alignments;
    std::vector<RichText> head;
    std::vector<std::vector<RichText>> rows;
    std::vector<RichText> row;
    bool in_head = false;
};

class MarkdownBuilder {
public:
    MarkdownBuilder(std::string_view image_label, size_t document_size)
        : m_image_label(image_label)
        , m_document_size(document_size)
    {
        m_containers.push_back({});
    }

    std::vector<MarkdownBlock> finish()
    {
        flush_loose_text();
        while (m_containers.size() > 1)
            close_container();
        while (!m_lists.empty()) {
            OpenList list = std::move(m_lists.back());
            m_lists.pop_back();
            push_block({ MarkdownList { list.start, std::move(list.items) } });
        }
        return std::move(m_containers.front().blocks);
    }

    void enter_block(MD_BLOCKTYPE type, void* detail)
    {
        switch (type) {
        case MD_BLOCK_P:
            flush_loose_text();
            m_current = CurrentText { TextKind::Paragraph, 0, {} };
            break;
        case MD_BLOCK_H:
            flush_loose_text();
            m_current = CurrentText { TextKind::Heading,
                static_cast<uint8_t>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level), {} };
            break;
        case MD_BLOCK_QUOTE:
            flush_loose_text();
            m_containers.push_back({ Container::Kind::Quote, {}, std::nullopt });
            break;
        case MD_BLOCK_CODE: {
            flush_loose_text();
            auto const* code = static_cast<MD_BLOCK_CODE_DETAIL*>(detail);
            std::string const info = attribute_text(code->info);
            std::string word;
            for (size_t i = 0; i < info.size();) {
                size_t next = i;
                auto const c = decode_utf8(info, next, Surrogates::Reject);
                if (c && is_space(*c)) {
                    if (!word.empty())
                        break;
                } else {
                    word.append(info, i, next - i);
                }
                i = next;
            }
            m_code = std::pair { word, std::string {} };
            break;
        }
        case MD_BLOCK_UL:
            flush_loose_text();
            m_lists.push_back({ std::nullopt, {} });
            break;
        case MD_BLOCK_OL:
            flush_loose_text();
            m_lists.push_back({ static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start, {} });
            break;
        case MD_BLOCK_LI: {
            m_containers.push_back({ Container::Kind::Item, {}, std::nullopt });
            auto const* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            if (item->is_task)
                m_containers.back().checked = item->task_mark == 'x' || item->task_mark == 'X';
            break;
        }
        case MD_BLOCK_TABLE:
            flush_loose_text();
            m_table = OpenTable {};
            break;
        case MD_BLOCK_THEAD:
            if (m_table)
                m_table->in_head = true;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            if (m_table && m_table->in_head) {
                MD_ALIGN const align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
                m_table->alignments.push_back(align == MD_ALIGN_LEFT ? ColumnAlign::Left
                        : align == MD_ALIGN_CENTER                   ? ColumnAlign::Center
                        : align == MD_ALIGN_RIGHT                    ? ColumnAlign::Right
                                                                     : ColumnAlign::None);
            }
            m_current = CurrentText { TextKind::Cell, 0, {} };
            break;
        }
        case MD_BLOCK_HR:
            flush_loose_text();
            push_block({ MarkdownRule {} });
            break;
        default:
            break;
        }
    }

    void leave_block(MD_BLOCKTYPE type)
    {
        switch (type) {
        case MD_BLOCK_P:
            if (m_current) {
                CurrentText current = std::move(*m_current);
                m_current.reset();
                if (!is_blank(current.text.text))
                    push_block({ MarkdownParagraph { std::move(current.text) } });
            }
            break;
        case MD_BLOCK_H:
            if (m_current) {
                CurrentText current = std::move(*m_current);
                m_current.reset();
                if (current.kind == TextKind::Heading)
                    push_block({ MarkdownHeading { std::move(current.text), current.level } });
            }
            break;
        case MD_BLOCK_QUOTE:
            flush_loose_text();
            close_container();
            break;
        case MD_BLOCK_CODE:
            if (m_code) {
                auto [lang, text] = std::move(*m_code);
                m_code.reset();
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                std::vector<HighlightSpan> spans;
                if (LanguageDef const* language = language_for_extension(normalised_language(lowered_ascii(lang))))
                    spans = highlight_text(text, *language, normal_state).spans;
                push_block({ MarkdownCode { std::move(lang), std::move(text), std::move(spans) } });
            }
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            if (!m_lists.empty()) {
                OpenList list = std::move(m_lists.back());
                m_lists.pop_back();
                push_block({ MarkdownList { list.start, std::move(list.items) } });
            }
            break;
        case MD_BLOCK_LI:
            flush_loose_text();
            close_container();
            break;
        case MD_BLOCK_TABLE:
            if (m_table) {
                OpenTable table = std::move(*m_table);
                m_table.reset();
                push_block(
                    { MarkdownTable { std::move(table.alignments), std::move(table.head), std::move(table.rows) } });
            }
            break;
        case MD_BLOCK_THEAD:
            if (m_table) {
                m_table->head = std::move(m_table->row);
                m_table->row.clear();
                m_table->in_head = false;
            }
            break;
        case MD_BLOCK_TR:
            if (m_table && !m_table->in_head) {
                m_table->rows.push_back(std::move(m_table->row));
                m_table->row.clear();
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            RichText cell = m_current ? std::move(m_current->text) : RichText {};
            m_current.reset();
            if (m_table)
                m_table->row.push_back(std::move(cell));
            break;
        }
        default:
            break;
        }
    }

    void enter_span(MD_SPANTYPE type, void* detail)
    {
        switch (type) {
        case MD_SPAN_EM:
            ++m_emphasis;
            break;
        case MD_SPAN_STRONG:
            ++m_strong;
            break;
        case MD_SPAN_DEL:
            ++m_strike;
            break;
        case MD_SPAN_A: {
            auto& text = ensure_text();
            text.links.push_back(attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
            m_link_stack.push_back(text.links.size() - 1);
            break;
        }
        case MD_SPAN_IMG: {
            auto& text = ensure_text();
            m_images.push_back({ text.text.size(), attribute_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src) });
            ++m_image_depth;
            break;
        }
        default:
            break;
        }
    }

    void leave_span(MD_SPANTYPE type)
    {
        auto down = [](int& depth) { depth = std::max(depth - 1, 0); };
        switch (type) {
        case MD_SPAN_EM:
            down(m_emphasis);
            break;
        case MD_SPAN_STRONG:
            down(m_strong);
            break;
        case MD_SPAN_DEL:
            down(m_strike);
            break;
        case MD_SPAN_A:
            if (!m_link_stack.empty())
                m_link_stack.pop_back();
            break;
        case MD_SPAN_IMG:
            if (!m_images.empty()) {
                OpenImage image = std::move(m_images.back());
                m_images.pop_back();
                auto& text = ensure_text();
                if (text.text.size() == image.alt_start)
                    append_image_label();
                record_image(image.alt_start, image.src);
            }
            down(m_image_depth);
            break;
        default:
            break;
        }
    }

    void text(MD_TEXTTYPE type, std::string_view piece)
    {
        // Every text the parser hands out is a piece of the document or a short constant. Under
        // fuzzing the parser once reported a text billions of bytes long (it did not happen again
        // on the same input): such a text is dropped rather than read.
        if (piece.size() > m_document_size + 4)
            return;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            append_styled("\uFFFD", style());
            break;
        case MD_TEXT_BR:
            append_styled("\n", style());
            break;
        case MD_TEXT_SOFTBR:
            append_styled(m_code ? "\n" : " ", style());
            break;
        case MD_TEXT_ENTITY:
            append_styled(entity_text(piece), style());
            break;
        case MD_TEXT_CODE:
        case MD_TEXT_LATEXMATH: {
            RunStyle code_style = style();
            code_style.code = true;
            append_styled(piece, code_style);
            break;
        }
        case MD_TEXT_HTML:
            html(piece);
            break;
        default:
            append_styled(piece, style());
            break;
        }
    }

private:
    RunStyle style() const
    {
        RunStyle s;
        if (!m_link_stack.empty())
            s.link = m_link_stack.back();
        s.bold = m_strong > 0;
        s.italic = m_emphasis > 0;
        s.strike = m_strike > 0;
        s.image = m_image_depth > 0;
        return s;
    }

    RichText& ensure_text()
    {
        if (!m_current)
            m_current = CurrentText { TextKind::Loose, 0, {} };
        return m_current->text;
    }

    void push_block(MarkdownBlock block)
    {
        if (m_containers.empty())
            return;
        m_containers.back().blocks.push_back(std::move(block));
    }

    void close_container()
    {
        if (m_containers.size() <= 1)
            return;
        Container container = std::move(m_containers.back());
        m_containers.pop_back();
        if (container.kind == Container::Kind::Quote) {
            push_block({ MarkdownQuote { std::move(container.blocks) } });
        } else if (container.kind == Container::Kind::Item && !m_lists.empty()) {
            m_lists.back().items.push_back(ListItem { std::move(container.blocks), container.checked });
        }
    }

    void append_styled(std::string_view piece, RunStyle const& run_style)
    {
        if (m_code) {
            m_code->second += piece;
            return;
        }
        auto& text = ensure_text();
        if (piece.empty())
            return;
        text.text += piece;
        if (!text.runs.empty() && text.runs.back().style == run_style)
            text.runs.back().len += piece.size();
        else
            text.runs.push_back({ run_style, piece.size() });
    }

    void append_image_label()
    {
        RunStyle label = style();
        label.image = true;
        label.code = false;
        append_styled(m_image_label, label);
    }

    void record_image(size_t alt_start, std::string const& src)
    {
        if (!m_current) {
            m_current = CurrentText { TextKind::Loose, 0, {} };
            return;
        }
        auto& text = m_current->text;
        if (text.text.size() > alt_start && !is_blank(src))
            text.images.push_back({ src, alt_start, text.text.size() });
    }

    void flush_loose_text()
    {
        if (!m_current || m_current->kind != TextKind::Loose)
            return;
        RichText text = std::move(m_current->text);
        m_current.reset();
        if (is_blank(text.text))
            return;
        size_t const end = trimmed_end(text.text);
        size_t cut = text.text.size() - end;
        text.text.resize(end);
        for (auto& image : text.images)
            image.end = std::min(image.end, end);
        std::erase_if(text.images, [](ImageRef const& image) { return image.start >= image.end; });
        while (cut > 0 && !text.runs.empty()) {
            if (text.runs.back().len <= cut) {
                cut -= text.runs.back().len;
                text.runs.pop_back();
            } else {
                text.runs.back().len -= cut;
                cut = 0;
            }
        }
        push_block({ MarkdownParagraph { std::move(text) } });
    }

    void ensure_separating_blank()
    {
        if (!m_current) {
            m_current = CurrentText { TextKind::Loose, 0, {} };
            return;
        }
        std::string const& text = m_current->text.text;
        if (text.empty() || trimmed_end(text) < text.size())
            return;
        append_styled(" ", style());
    }

    void append_html_text(std::string_view text)
    {
        if (text.empty())
            return;
        std::vector<std::string_view> words;
        bool leading = false;
        bool trailing = false;
        size_t i = 0;
        size_t word_start = std::string_view::npos;
        while (i < text.size()) {
            size_t next = i;
            auto const c = decode_utf8(text, next, Surrogates::Reject);
            bool const space = c && is_space(*c);
            if (space) {
                if (i == 0)
                    leading = true;
                if (word_start != std::string_view::npos) {
                    words.push_back(text.substr(word_start, i - word_start));
                    word_start = std::string_view::npos;
                }
                if (next == text.size())
                    trailing = true;
            } else if (word_start == std::string_view::npos) {
                word_start = i;
            }
            i = next;
        }
        if (word_start != std::string_view::npos)
            words.push_back(text.substr(word_start));
        if (words.empty()) {
            ensure_separating_blank();
            return;
        }
        if (leading)
            ensure_separating_blank();
        for (size_t w = 0; w < words.size(); ++w) {
            if (w > 0)
                append_styled(" ", style());
            append_styled(decode_html_entities(words[w]), style());
        }
        if (trailing)
            ensure_separating_blank();
    }

    void html(std::string_view piece)
    {
        std::string joined;
        if (!m_pending_html.empty()) {
            joined = std::move(m_pending_html) + std::string(piece);
            m_pending_html.clear();
            piece = joined;
        }
        size_t at = 0;
        while (at < piece.size()) {
            size_t const open = piece.find('<', at);
            if (open == std::string_view::npos) {
                append_html_text(piece.substr(at));
                return;
            }
            append_html_text(piece.substr(at, open - at));
            std::string_view const rest = piece.substr(open);
            if (rest.size() >= 4 && rest.starts_with("<!--")) {
                size_t const close = rest.find("-->", 4);
                if (close == std::string_view::npos)
                    return;
                at = open + close + 3;
                continue;
            }
            char const next = rest.size() > 1 ? rest[1] : '\0';
            bool const tag_start = rest.size() > 1
                && (next == '/' || next == '!' || next == '?' || (next >= 'a' && next <= 'z')
                    || (next >= 'A' && next <= 'Z'));
            if (!tag_start) {
                append_html_text("<");
                at = open + 1;
                continue;
            }
            std::optional<size_t> close;
            char quote = 0;
            for (size_t i = 2; i < rest.size(); ++i) {
                char const c = rest[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    close = i;
                    break;
                }
            }
            if (!close) {
                m_pending_html = std::string(rest);
                return;
            }
            tag(rest.substr(1, *close - 1));
            at = open + *close + 1;
        }
    }

    void tag(std::string_view body)
    {
        if (body.starts_with('!') || body.starts_with('?'))
            return;
        bool const closing = body.starts_with('/');
        if (closing)
            body.remove_prefix(1);
        size_t const name_end = body.find_first_of("\t\n\f\r /");
        std::string_view const name = body.substr(0, name_end);
        std::string_view const attributes
            = name_end == std::string_view::npos ? std::string_view {} : body.substr(name_end);
        if (name.empty())
            return;
        if (equal_ignoring_ascii_case(name, "a")) {
            if (closing) {
                if (!m_anchors.empty()) {
                    bool const pushed = m_anchors.back();
                    m_anchors.pop_back();
                    if (pushed && !m_link_stack.empty())
                        m_link_stack.pop_back();
                }
                return;
            }
            auto href = find_html_attribute(attributes, "href");
            std::string const value = href ? decode_html_entities(*href) : std::string {};
            m_anchors.push_back(!value.empty());
            if (!value.empty()) {
                auto& text = ensure_text();
                text.links.push_back(value);
                m_link_stack.push_back(text.links.size() - 1);
            }
        } else if (equal_ignoring_ascii_case(name, "br")) {
            append_styled("\n", style());
        } else if (equal_ignoring_ascii_case(name, "img") && !closing) {
            std::string const alt = decode_html_entities(find_html_attribute(attributes, "alt").value_or(""));
            std::string_view const trimmed = trim_unicode_whitespace(alt);
            size_t const alt_start = ensure_text().text.size();
            if (!trimmed.empty()) {
                RunStyle image_style = style();
                image_style.image = true;
                append_styled(trimmed, image_style);
            } else {
                append_image_label();
            }
            if (auto src = find_html_attribute(attributes, "src"))
                record_image(alt_start, decode_html_entities(*src));
        } else if (equal_ignoring_ascii_case(name, "summary") && closing) {
            append_styled("\n", style());
        }
    }

    std::string m_image_label;
    size_t m_document_size = 0;
    std::vector<Container> m_containers;
    std::vector<OpenList> m_lists;
    std::vector<size_t> m_link_stack;
    std::vector<OpenImage> m_images;
    std::vector<bool> m_anchors;
    std::string m_pending_html;
    std::optional<std::pair<std::string, std::string>> m_code;
    std::optional<OpenTable> m_table;
    std::optional<CurrentText> m_current;
    int m_strong = 0;
    int m_emphasis = 0;
    int m_strike = 0;
    int m_image_depth = 0;
};

} // namespace

std::string decode_html_entities(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        size_t const semicolon = text.find(';', i + 1);
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out.push_back('&');
            continue;
        }
        std::string_view const name = text.substr(i + 1, semicolon - i - 1);
        std::optional<std::string> decoded;
        if (name == "lt")
            decoded = "<";
        else if (name == "gt")
            decoded = ">";
        else if (name == "amp")
            decoded = "&";
        else if (name == "quot")
            decoded = "\"";
        else if (name == "apos")
            decoded = "'";
        else if (name == "nbsp")
            decoded = "\u00A0";
        else if (auto const c = numeric_reference(name)) {
            decoded.emplace();
            append_utf8(*decoded, *c);
        }
        if (!decoded) {
            out.push_back('&');
            continue;
        }
        out += *decoded;
        i = semicolon;
    }
    return out;
}

std::optional<std::string> find_html_attribute(std::string_view body, std::string_view name)
{
    auto is_gap = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && (is_gap(body[i]) || body[i] == '/'))
            ++i;
        if (i >= body.size())
            break;
        size_t const name_start = i;
        while (i < body.size() && !is_gap(body[i]) && body[i] != '/' && body[i] != '=')
            ++i;
        std::string_view const attribute = body.substr(name_start, i - name_start);
        size_t j = i;
        while (j < body.size() && is_gap(body[j]))
            ++j;
        std::string value;
        if (j < body.size() && body[j] == '=') {
            ++j;
            while (j < body.size() && is_gap(body[j]))
                ++j;
            if (j < body.size() && (body[j] == '"' || body[j] == '\'')) {
                char const quote = body[j];
                size_t const end = body.find(quote, j + 1);
                size_t const stop = end == std::string_view::npos ? body.size() : end;
                value = std::string(body.substr(j + 1, stop - j - 1));
                i = stop == body.size() ? stop : stop + 1;
            } else {
                size_t end = j;
                while (end < body.size() && !is_gap(body[end]))
                    ++end;
                std::string_view raw = body.substr(j, end - j);
                if (end == body.size() && raw.ends_with('/'))
                    raw.remove_suffix(1);
                value = std::string(raw);
                i = end;
            }
        } else {
            i = j;
        }
        if (!attribute.empty() && equal_ignoring_ascii_case(attribute, name))
            return value;
        if (attribute.empty() && i == name_start)
            ++i;
    }
    return std::nullopt;
}

std::vector<MarkdownBlock> parse_markdown(std::string_view text, std::string_view image_label)
{
    // Every text of the blocks is UTF-8 for the preview to draw, whatever the file holds.
    std::string valid;
    if (!is_valid_utf8(text)) {
        valid = to_valid_utf8(text);
        text = valid;
    }
    MarkdownBuilder builder(image_label, text.size());
    MD_PARSER parser {};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* user) {
        static_cast<MarkdownBuilder*>(user)->enter_block(type, detail);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* user) {
        static_cast<MarkdownBuilder*>(user)->leave_block(type);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* user) {
        static_cast<MarkdownBuilder*>(user)->enter_span(type, detail);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void*, void* user) {
        static_cast<MarkdownBuilder*>(user)->leave_span(type);
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, MD_CHAR const* piece, MD_SIZE size, void* user) {
        static_cast<MarkdownBuilder*>(user)->text(type, std::string_view(piece, size));
        return 0;
    };
    md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &builder);
    return builder.finish();
}

} // namespace vumo::formats
