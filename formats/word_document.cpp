#include "formats/office_documents.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <algorithm>

namespace vumo::formats {

namespace {

constexpr size_t max_blocks = 800;
constexpr size_t max_text = 200'000;
constexpr size_t max_rows = 300;
constexpr size_t max_cell = 500;

using Kind = XmlEvent::Kind;

bool has_visible_text(std::vector<WordRun> const& runs)
{
    for (auto const& run : runs) {
        for (size_t i = 0; i < run.text.size();) {
            auto const c = decode_utf8(run.text, i, Surrogates::Allow);
            if (!c || !is_white_space(*c))
                return true;
        }
    }
    return false;
}

std::optional<uint8_t> style_outline_level(XmlEvent const& event)
{
    auto const value = xml_attribute_value(event, "val");
    if (!value)
        return std::nullopt;
    auto const level = parse_attribute_u8(*value);
    if (!level || *level > 8)
        return std::nullopt;
    return static_cast<uint8_t>(*level + 1);
}

struct Paragraph {
    std::vector<WordRun> runs;
    std::optional<std::string> style;
    std::optional<uint8_t> outline;
    bool list = false;
    uint8_t list_level = 0;
    bool numbering_off = false;
    bool picture = false;
    bool page_break_before = false;
};

struct OpenTable {
    std::vector<std::vector<std::string>> rows;
    std::optional<std::vector<std::string>> row;
    std::optional<std::string> cell;
};

class WordReader {
public:
    explicit WordReader(WordStyles const& styles)
        : m_styles(styles)
    {
    }

    Result<WordDocument, OfficeError> read(PartData const& part)
    {
        OfficeXml xml(part);
        while (!m_stop) {
            auto next = xml.next();
            if (!next)
                return std::unexpected(next.error());
            if (!*next)
                break;
            XmlEvent const& event = **next;
            switch (event.kind) {
            case Kind::Start:
                start(xml, event, false);
                break;
            case Kind::End:
                end(local_name(event.name));
                break;
            case Kind::Empty:
                start(xml, event, true);
                end(local_name(event.name));
                break;
            default:
                if (m_in_t) {
                    if (auto text = event_text(event))
                        append_text(*text);
                }
                break;
            }
        }
        while (!m_document.blocks.empty() && m_document.blocks.back().kind == WordBlockKind::Paragraph
            && m_document.blocks.back().runs.empty())
            m_document.blocks.pop_back();
        m_document.truncated = m_stop;
        return std::move(m_document);
    }

private:
    void push_block(WordBlock block)
    {
        if (m_document.blocks.size() >= max_blocks) {
            m_stop = true;
            return;
        }
        m_document.blocks.push_back(std::move(block));
    }

    void append_text(std::string_view text)
    {
        if (!m_paragraph)
            return;
        m_text_total += text.size();
        if (m_text_total > max_text) {
            m_stop = true;
            return;
        }
        auto& runs = m_paragraph->runs;
        if (!runs.empty() && runs.back().bold == m_bold && runs.back().italic == m_italic)
            runs.back().text += text;
        else
            runs.push_back({ std::string(text), m_bold, m_italic });
    }

    WordBlock build_paragraph_block(Paragraph const& paragraph, std::vector<WordRun> runs)
    {
        std::optional<uint8_t> style_heading;
        uint8_t style_numbering = 0;
        if (paragraph.style) {
            style_numbering = 2;
            std::optional<std::string> id = paragraph.style;
            for (int visited = 0; id && visited < 8; ++visited) {
                auto const found = m_styles.find(*id);
                if (found == m_styles.end()) {
                    if (!style_heading)
                        style_heading = heading_level_from_name(*id);
                    break;
                }
                if (!style_heading)
                    style_heading = found->second.heading_level;
                if (style_numbering == 2)
                    style_numbering = found->second.numbering;
                id = found->second.based_on;
            }
        }
        WordBlock block;
        block.runs = std::move(runs);
        if (paragraph.outline) {
            block.kind = WordBlockKind::Heading;
            block.level = *paragraph.outline;
        } else if (style_heading) {
            block.kind = WordBlockKind::Heading;
            block.level = *style_heading;
        } else if ((style_numbering == 1 || paragraph.list) && !paragraph.numbering_off) {
            block.kind = WordBlockKind::ListItem;
            block.level = paragraph.list ? paragraph.list_level : 0;
        }
        return block;
    }

    void page_break()
    {
        if (!m_paragraph || !m_tables.empty())
            return;
        std::vector<WordRun> runs = std::move(m_paragraph->runs);
        m_paragraph->runs.clear();
        if (has_visible_text(runs))
            push_block(build_paragraph_block(*m_paragraph, std::move(runs)));
        if (!m_document.blocks.empty() && m_document.blocks.back().kind != WordBlockKind::PageBreak)
            push_block({ WordBlockKind::PageBreak, 0, {}, {} });
    }

    void start(OfficeXml& xml, XmlEvent const& event, bool empty)
    {
        std::string_view const name = local_name(event.name);
        bool const run_element = !m_in_ppr;
        if (name == "p") {
            m_paragraph = Paragraph {};
            m_in_ppr = false;
        } else if (name == "r") {
            m_bold = false;
            m_italic = false;
        } else if (name == "t" && run_element) {
            m_in_t = !empty;
        } else if ((name == "b" || name == "i") && run_element) {
            if (m_in_rpr) {
                if (name == "b")
                    m_bold = xml_on_off(event);
                else
                    m_italic = xml_on_off(event);
            }
        } else if (name == "br" && run_element) {
            if (xml_attribute_value(event, "type") == "page")
                page_break();
            else
                append_text("\n");
        } else if (name == "cr" && run_element) {
            append_text("\n");
        } else if ((name == "tab" || name == "ptab") && run_element) {
            append_text("    ");
        } else if (name == "noBreakHyphen") {
            append_text("-");
        } else if (name == "pPr") {
            if (!empty)
                m_in_ppr = true;
        } else if (name == "rPr") {
            if (!empty)
                m_in_rpr = true;
        } else if (name == "numPr") {
            if (m_in_ppr) {
                if (!empty)
                    m_in_numpr = true;
                if (m_paragraph && !m_paragraph->list) {
                    m_paragraph->list = true;
                    m_paragraph->list_level = 0;
                }
            }
        } else if (name == "ilvl") {
            if (m_in_numpr && m_paragraph) {
                m_paragraph->list = true;
                auto const value = xml_attribute_value(event, "val");
                auto const level = value ? parse_attribute_u8(*value) : std::nullopt;
                m_paragraph->list_level = level ? std::min<uint8_t>(*level, 8) : 0;
            }
        } else if (name == "numId") {
            if (m_in_numpr && m_paragraph && xml_attribute_value(event, "val") == "0")
                m_paragraph->numbering_off = true;
        } else if (name == "pStyle") {
            if (m_in_ppr && m_paragraph)
                m_paragraph->style = xml_attribute_value(event, "val");
        } else if (name == "outlineLvl") {
            if (m_in_ppr && m_paragraph)
                m_paragraph->outline = style_outline_level(event);
        } else if (name == "pageBreakBefore") {
            if (m_in_ppr && m_paragraph)
                m_paragraph->page_break_before = xml_on_off(event);
        } else if (name == "tbl") {
            m_tables.push_back({});
        } else if (name == "tr") {
            if (!m_tables.empty())
                m_tables.back().row.emplace();
        } else if (name == "tc") {
            if (!m_tables.empty())
                m_tables.back().cell.emplace();
        } else if (name == "drawing" || name == "pict" || name == "object") {
            if (m_paragraph)
                m_paragraph->picture = true;
            if (!empty)
                xml.skip_subtree();
        } else if (name == "Fallback" || name == "txbxContent" || name == "sectPr") {
            if (!empty)
                xml.skip_subtree();
        }
    }

    void end(std::string_view name)
    {
        if (name == "t") {
            m_in_t = false;
        } else if (name == "pPr") {
            m_in_ppr = false;
        } else if (name == "rPr") {
            m_in_rpr = false;
        } else if (name == "numPr") {
            m_in_numpr = false;
        } else if (name == "tc") {
            if (!m_tables.empty()) {
                auto& table = m_tables.back();
                if (table.cell) {
                    if (!table.row)
                        table.row.emplace();
                    table.row->push_back(std::move(*table.cell));
                    table.cell.reset();
                }
            }
        } else if (name == "tr") {
            if (!m_tables.empty()) {
                auto& table = m_tables.back();
                if (table.rows.size() >= max_rows) {
                    m_stop = true;
                    table.row.reset();
                } else if (table.row) {
                    table.rows.push_back(std::move(*table.row));
                    table.row.reset();
                }
            }
        } else if (name == "tbl") {
            if (m_tables.empty())
                return;
            OpenTable table = std::move(m_tables.back());
            m_tables.pop_back();
            if (m_tables.empty()) {
                if (!table.rows.empty() && !m_stop)
                    push_block({ WordBlockKind::Table, 0, {}, std::move(table.rows) });
            } else {
                std::string flat;
                for (size_t r = 0; r < table.rows.size(); ++r) {
                    if (r)
                        flat += '\n';
                    for (size_t c = 0; c < table.rows[r].size(); ++c) {
                        if (c)
                            flat += ' ';
                        flat += table.rows[r][c];
                    }
                }
                auto& cell = m_tables.back().cell;
                if (!cell)
                    cell.emplace();
                if (!cell->empty())
                    append_capped(*cell, "\n", max_cell);
                append_capped(*cell, flat, max_cell);
            }
        } else if (name == "p") {
            finish_paragraph();
        }
    }

    void finish_paragraph()
    {
        if (!m_paragraph)
            return;
        Paragraph paragraph = std::move(*m_paragraph);
        m_paragraph.reset();
        if (!m_tables.empty()) {
            std::string text;
            for (auto const& run : paragraph.runs)
                text += run.text;
            auto& cell = m_tables.back().cell;
            if (!cell)
                cell.emplace();
            if (!cell->empty())
                append_capped(*cell, "\n", max_cell);
            append_capped(*cell, text, max_cell);
            return;
        }
        auto& blocks = m_document.blocks;
        if (paragraph.page_break_before && !blocks.empty() && blocks.back().kind != WordBlockKind::PageBreak)
            push_block({ WordBlockKind::PageBreak, 0, {}, {} });
        if (has_visible_text(paragraph.runs)) {
            std::vector<WordRun> runs = std::move(paragraph.runs);
            push_block(build_paragraph_block(paragraph, std::move(runs)));
            if (paragraph.picture)
                push_block({ WordBlockKind::Picture, 0, {}, {} });
        } else if (paragraph.picture) {
            push_block({ WordBlockKind::Picture, 0, {}, {} });
        } else if (!blocks.empty() && !(blocks.back().kind == WordBlockKind::Paragraph && blocks.back().runs.empty())) {
            push_block({ WordBlockKind::Paragraph, 0, {}, {} });
        }
    }

    WordStyles const& m_styles;
    WordDocument m_document;
    std::optional<Paragraph> m_paragraph;
    std::vector<OpenTable> m_tables;
    size_t m_text_total = 0;
    bool m_stop = false;
    bool m_in_ppr = false;
    bool m_in_rpr = false;
    bool m_in_numpr = false;
    bool m_in_t = false;
    bool m_bold = false;
    bool m_italic = false;
};

} // namespace

std::optional<uint8_t> heading_level_from_name(std::string_view name)
{
    std::string text(name);
    // Trim white space and lower ASCII letters.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\n' || text[first] == '\r'))
        ++first;
    while (last > first
        && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\n' || text[last - 1] == '\r'))
        --last;
    text = text.substr(first, last - first);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (text == "title")
        return 1;
    if (text.size() <= 7 || !text.starts_with("heading"))
        return std::nullopt;
    std::string_view rest = std::string_view(text).substr(7);
    size_t i = 0;
    while (i < rest.size()) {
        size_t next = i;
        auto const c = decode_utf8(rest, next, Surrogates::Reject);
        if (!c || !is_white_space(*c))
            break;
        i = next;
    }
    auto const level = parse_attribute_u8(rest.substr(i));
    if (!level || *level < 1 || *level > 9)
        return std::nullopt;
    return *level;
}

Result<WordStyles, OfficeError> read_word_styles(PartData const& part)
{
    WordStyles styles;
    OfficeXml xml(part);
    std::optional<std::pair<std::string, WordStyle>> current;
    bool in_numpr = false;
    for (;;) {
        auto next = xml.next();
        if (!next)
            return std::unexpected(next.error());
        if (!*next)
            return styles;
        XmlEvent const& event = **next;
        std::string_view const name = local_name(event.name);
        bool const opening = event.kind == Kind::Start || event.kind == Kind::Empty;
        if (opening && name == "style") {
            auto const type = xml_attribute_value(event, "type");
            auto id = xml_attribute_value(event, "styleId");
            current.reset();
            if ((!type || *type == "paragraph") && id)
                current.emplace(std::move(*id), WordStyle {});
            if (event.kind == Kind::Empty && current) {
                styles.insert_or_assign(current->first, current->second);
                current.reset();
            }
            continue;
        }
        if (event.kind == Kind::End && name == "style") {
            if (current)
                styles.insert_or_assign(current->first, current->second);
            current.reset();
            continue;
        }
        if (event.kind == Kind::End && name == "numPr") {
            in_numpr = false;
            continue;
        }
        if (!opening || !current)
            continue;
        auto& style = current->second;
        if (name == "name") {
            if (auto const value = xml_attribute_value(event, "val")) {
                if (auto const level = heading_level_from_name(*value))
                    style.heading_level = level;
            }
        } else if (name == "outlineLvl") {
            if (!style.heading_level)
                style.heading_level = style_outline_level(event);
        } else if (name == "basedOn") {
            style.based_on = xml_attribute_value(event, "val");
        } else if (name == "numPr") {
            style.numbering = 1;
            if (event.kind == Kind::Start)
                in_numpr = true;
        } else if (name == "numId" && in_numpr) {
            if (xml_attribute_value(event, "val") == "0")
                style.numbering = 0;
        }
    }
}

Result<WordDocument, OfficeError> read_word_document(PartData const& part, WordStyles const& styles)
{
    return WordReader(styles).read(part);
}

Result<SlideText, OfficeError> read_slide_text(PartData const& part)
{
    constexpr size_t max_paragraphs = 60;
    constexpr size_t max_paragraph = 2000;
    SlideText slide;
    std::optional<std::pair<std::vector<SlideParagraph>, bool>> shape;
    std::optional<SlideParagraph> paragraph;
    bool in_t = false;
    auto flush = [&](std::vector<SlideParagraph> paragraphs, bool title) {
        if (title && slide.title.empty()) {
            std::string joined;
            for (auto const& p : paragraphs) {
                if (!joined.empty())
                    joined += ' ';
                joined += p.text;
            }
            std::ranges::replace(joined, '\n', ' ');
            slide.title = std::move(joined);
            return;
        }
        for (auto& p : paragraphs) {
            if (slide.paragraphs.size() >= max_paragraphs) {
                slide.truncated = true;
                return;
            }
            slide.paragraphs.push_back(std::move(p));
        }
    };
    OfficeXml xml(part);
    for (;;) {
        auto next = xml.next();
        if (!next)
            return std::unexpected(next.error());
        if (!*next)
            return slide;
        XmlEvent const& event = **next;
        std::string_view const name = local_name(event.name);
        bool const start = event.kind == Kind::Start;
        bool const opening = start || event.kind == Kind::Empty;
        if (start && name == "sp") {
            shape.emplace(std::vector<SlideParagraph> {}, false);
        } else if (opening && name == "ph") {
            if (shape) {
                auto const type = xml_attribute_value(event, "type");
                shape->second = type == "title" || type == "ctrTitle";
            }
        } else if (start && name == "p") {
            paragraph = SlideParagraph {};
        } else if (opening && name == "pPr") {
            if (paragraph) {
                auto const value = xml_attribute_value(event, "lvl");
                auto const level = value ? parse_attribute_u8(*value) : std::nullopt;
                paragraph->level = level ? std::min<uint8_t>(*level, 8) : 0;
            }
        } else if (opening && name == "br") {
            if (paragraph)
                paragraph->text += '\n';
        } else if (start && name == "t") {
            in_t = paragraph.has_value();
        } else if (start && name == "Fallback") {
            xml.skip_subtree();
        } else if (event.kind == Kind::End && name == "t") {
            in_t = false;
        } else if (event.kind == Kind::End && name == "p") {
            if (paragraph) {
                SlideParagraph done = std::move(*paragraph);
                paragraph.reset();
                std::string_view const trimmed = trim_unicode_whitespace(done.text);
                done.text = std::string(trimmed);
                if (!done.text.empty()) {
                    if (shape)
                        shape->first.push_back(std::move(done));
                    else
                        flush({ std::move(done) }, false);
                }
            }
        } else if (event.kind == Kind::End && name == "sp") {
            if (shape) {
                auto [paragraphs, title] = std::move(*shape);
                shape.reset();
                flush(std::move(paragraphs), title);
            }
        } else if (in_t && paragraph) {
            if (auto text = event_text(event))
                append_capped(paragraph->text, *text, max_paragraph);
        }
    }
}

} // namespace vumo::formats
