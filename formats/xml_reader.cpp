#include "formats/xml_reader.h"

#include "platform/utf.h"

#include <fmt/core.h>

namespace vumo::formats {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_character(char c)
{
    return !is_space(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '&'
        && c != ';';
}

Error malformed(std::string_view what, size_t at)
{
    return Error::from_kind(ErrorKind::InvalidInput, fmt::format("malformed XML: {} at byte {}", what, at));
}

bool valid_xml_char(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

XmlReader::XmlReader(std::span<uint8_t const> bytes)
    : m_text(reinterpret_cast<char const*>(bytes.data()), bytes.size())
{
    if (m_text.starts_with("\xEF\xBB\xBF"))
        m_at = 3;
}

Result<std::optional<XmlEvent>> XmlReader::next()
{
    for (;;) {
        if (m_at >= m_text.size()) {
            if (!m_open.empty())
                return malformed("unclosed element", m_at);
            if (!m_seen_root)
                return malformed("no element", m_at);
            return std::optional<XmlEvent> {};
        }
        char const c = m_text[m_at];
        if (c == '&') {
            size_t const end = m_text.find(';', m_at + 1);
            if (end == std::string_view::npos)
                return malformed("reference without ';'", m_at);
            std::string_view const name = m_text.substr(m_at + 1, end - m_at - 1);
            if (name.empty() || name.find_first_of(" \t\r\n<&") != std::string_view::npos)
                return malformed("bad reference", m_at);
            m_at = end + 1;
            if (m_open.empty())
                return malformed("reference outside the root element", m_at);
            return std::optional(XmlEvent { XmlEvent::Kind::Reference, name, {}, {} });
        }
        if (c != '<') {
            size_t const end = m_text.find_first_of("<&", m_at);
            size_t const stop = end == std::string_view::npos ? m_text.size() : end;
            std::string_view const text = m_text.substr(m_at, stop - m_at);
            m_at = stop;
            if (m_open.empty()) {
                // Only white space may stand outside the root element.
                for (char t : text) {
                    if (!is_space(t))
                        return malformed("text outside the root element", m_at);
                }
                continue;
            }
            return std::optional(XmlEvent { XmlEvent::Kind::Text, {}, text, {} });
        }
        std::string_view const rest = m_text.substr(m_at);
        if (rest.starts_with("<!--")) {
            size_t const end = m_text.find("-->", m_at + 4);
            if (end == std::string_view::npos)
                return malformed("unclosed comment", m_at);
            m_at = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            size_t const end = m_text.find("]]>", m_at + 9);
            if (end == std::string_view::npos)
                return malformed("unclosed CDATA section", m_at);
            std::string_view const text = m_text.substr(m_at + 9, end - m_at - 9);
            m_at = end + 3;
            if (m_open.empty())
                return malformed("CDATA outside the root element", m_at);
            return std::optional(XmlEvent { XmlEvent::Kind::CData, {}, text, {} });
        }
        if (rest.starts_with("<?")) {
            size_t const end = m_text.find("?>", m_at + 2);
            if (end == std::string_view::npos)
                return malformed("unclosed processing instruction", m_at);
            m_at = end + 2;
            continue;
        }
        if (rest.starts_with("<!")) {
            // A document type declaration, possibly with an internal subset in brackets.
            int brackets = 0;
            size_t i = m_at + 2;
            for (; i < m_text.size(); ++i) {
                if (m_text[i] == '[')
                    ++brackets;
                else if (m_text[i] == ']')
                    --brackets;
                else if (m_text[i] == '>' && brackets <= 0)
                    break;
            }
            if (i >= m_text.size())
                return malformed("unclosed declaration", m_at);
            m_at = i + 1;
            continue;
        }
        bool const closing = rest.starts_with("</");
        size_t name_start = m_at + (closing ? 2 : 1);
        size_t name_end = name_start;
        while (name_end < m_text.size() && is_name_character(m_text[name_end]))
            ++name_end;
        std::string_view const name = m_text.substr(name_start, name_end - name_start);
        if (name.empty())
            return malformed("tag without a name", m_at);
        // The tag's end, quotes respected.
        size_t i = name_end;
        char quote = 0;
        for (; i < m_text.size(); ++i) {
            char const t = m_text[i];
            if (quote) {
                if (t == quote)
                    quote = 0;
            } else if (t == '"' || t == '\'') {
                quote = t;
            } else if (t == '<') {
                return malformed("'<' inside a tag", i);
            } else if (t == '>') {
                break;
            }
        }
        if (i >= m_text.size())
            return malformed("unclosed tag", m_at);
        std::string_view body = m_text.substr(name_end, i - name_end);
        size_t const tag_at = m_at;
        m_at = i + 1;
        if (closing) {
            for (char t : body) {
                if (!is_space(t))
                    return malformed("attributes on an end tag", tag_at);
            }
            if (m_open.empty() || m_open.back() != name)
                return malformed(fmt::format("end tag </{}> does not match", name), tag_at);
            m_open.pop_back();
            return std::optional(XmlEvent { XmlEvent::Kind::End, name, {}, {} });
        }
        bool const empty = body.ends_with('/');
        if (empty)
            body.remove_suffix(1);
        if (m_open.empty() && m_seen_root)
            return malformed("a second root element", tag_at);
        m_seen_root = true;
        if (empty)
            return std::optional(XmlEvent { XmlEvent::Kind::Empty, name, {}, body });
        m_open.push_back(name);
        return std::optional(XmlEvent { XmlEvent::Kind::Start, name, {}, body });
    }
}

std::vector<XmlAttribute> xml_attributes(XmlEvent const& event)
{
    std::vector<XmlAttribute> attributes;
    std::string_view const body = event.attributes;
    size_t i = 0;
    for (;;) {
        while (i < body.size() && is_space(body[i]))
            ++i;
        if (i >= body.size())
            break;
        size_t const name_start = i;
        while (i < body.size() && is_name_character(body[i]))
            ++i;
        std::string_view const name = body.substr(name_start, i - name_start);
        while (i < body.size() && is_space(body[i]))
            ++i;
        if (name.empty() || i >= body.size() || body[i] != '=')
            break;
        ++i;
        while (i < body.size() && is_space(body[i]))
            ++i;
        if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
            break;
        char const quote = body[i];
        size_t const end = body.find(quote, i + 1);
        if (end == std::string_view::npos)
            break;
        attributes.push_back({ name, body.substr(i + 1, end - i - 1) });
        i = end + 1;
    }
    return attributes;
}

std::string_view local_name(std::string_view qualified)
{
    size_t const colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::optional<std::string> resolve_reference(std::string_view name)
{
    if (name == "lt")
        return "<";
    if (name == "gt")
        return ">";
    if (name == "amp")
        return "&";
    if (name == "apos")
        return "'";
    if (name == "quot")
        return "\"";
    if (!name.starts_with('#') || name.size() < 2)
        return std::nullopt;
    bool const hex = name[1] == 'x';
    std::string_view const digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        int const digit = hex ? hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (!valid_xml_char(static_cast<uint32_t>(value)))
        return std::nullopt;
    std::string out;
    append_utf8(out, static_cast<char32_t>(value));
    return out;
}

std::optional<std::string> resolve_attribute_value(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        size_t const end = raw.find(';', i + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        auto const resolved = resolve_reference(raw.substr(i + 1, end - i - 1));
        if (!resolved)
            return std::nullopt;
        out += *resolved;
        i = end;
    }
    // A part's bytes are whatever the package holds: a value that is not UTF-8 is shown with
    // replacement characters rather than passed on broken.
    return to_valid_utf8(out);
}

} // namespace vumo::formats
