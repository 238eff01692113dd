#include "formats/office_xml.h"

#include "core/internal/decimal.h"
#include "platform/utf.h"

#include <fmt/core.h>

namespace vumo::formats {

std::string office_error_text(OfficeError error, std::string_view io_text)
{
    switch (error) {
    case OfficeError::TooLarge:
        return "the file is too large to preview";
    case OfficeError::Protected:
        return "the document is password-protected";
    case OfficeError::Unreadable:
        return "not a readable Office Open XML package";
    case OfficeError::Io:
        return fmt::format("can't read the file: {}", io_text);
    }
    return {};
}

OfficeXml::OfficeXml(PartData const& part)
    : m_reader(part.data)
    , m_truncated(part.truncated)
{
}

Result<std::optional<XmlEvent>, OfficeError> OfficeXml::next()
{
    for (;;) {
        auto event = m_reader.next();
        if (!event) {
            if (m_truncated)
                return std::optional<XmlEvent> {};
            return std::unexpected(OfficeError::Unreadable);
        }
        if (!*event || m_skip_depth == 0)
            return *event;
        if ((*event)->kind == XmlEvent::Kind::Start)
            ++m_skip_depth;
        else if ((*event)->kind == XmlEvent::Kind::End)
            --m_skip_depth;
    }
}

std::optional<std::string> event_text(XmlEvent const& event)
{
    switch (event.kind) {
    case XmlEvent::Kind::Text: {
        std::string out;
        out.reserve(event.text.size());
        std::string const valid = to_valid_utf8(event.text);
        for (size_t i = 0; i < valid.size(); ++i) {
            if (valid[i] == '\r') {
                out.push_back('\n');
                if (i + 1 < valid.size() && valid[i + 1] == '\n')
                    ++i;
            } else {
                out.push_back(valid[i]);
            }
        }
        return out;
    }
    case XmlEvent::Kind::CData:
        return to_valid_utf8(event.text);
    case XmlEvent::Kind::Reference:
        return resolve_reference(event.name);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> xml_attribute_value(XmlEvent const& event, std::string_view local)
{
    for (auto const& attribute : xml_attributes(event)) {
        if (local_name(attribute.name) == local)
            return resolve_attribute_value(attribute.raw_value);
    }
    return std::nullopt;
}

std::optional<std::string> xml_relationship_id(XmlEvent const& event)
{
    for (auto const& attribute : xml_attributes(event)) {
        if (attribute.name.find(':') != std::string_view::npos && local_name(attribute.name) == "id")
            return resolve_attribute_value(attribute.raw_value);
    }
    return std::nullopt;
}

bool xml_on_off(XmlEvent const& event)
{
    auto const value = xml_attribute_value(event, "val");
    if (!value)
        return true;
    return !(*value == "0" || *value == "off" || *value == "none" || *value == "false");
}

std::optional<uint8_t> parse_attribute_u8(std::string_view text)
{
    auto const value = core::internal::parse_decimal(text, 255);
    if (!value)
        return std::nullopt;
    return static_cast<uint8_t>(*value);
}

void append_capped(std::string& out, std::string_view text, size_t limit)
{
    size_t count = 0;
    for (size_t i = 0; i < out.size();) {
        static_cast<void>(decode_utf8(out, i, Surrogates::Allow));
        ++count;
    }
    for (size_t i = 0; i < text.size() && count < limit;) {
        size_t next = i;
        static_cast<void>(decode_utf8(text, next, Surrogates::Allow));
        out.append(text.substr(i, next - i));
        ++count;
        i = next;
    }
}

std::optional<std::string> relationship_target_by_type(
    std::vector<Relationship> const& relationships, std::string_view type_suffix)
{
    for (auto const& relationship : relationships) {
        if (std::string_view(relationship.rel_type).ends_with(type_suffix))
            return relationship.target;
    }
    return std::nullopt;
}

std::string resolve_part_target(std::optional<std::string_view> base_folder, std::string_view target)
{
    std::string joined;
    if (target.starts_with('/'))
        joined = target.substr(1);
    else if (base_folder)
        joined = std::string(*base_folder) + "/" + std::string(target);
    else
        joined = target;
    std::vector<std::string_view> kept;
    std::string_view rest = joined;
    for (;;) {
        size_t const slash = rest.find('/');
        std::string_view const segment = rest.substr(0, slash);
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string out;
    for (auto segment : kept) {
        if (!out.empty())
            out += '/';
        out += segment;
    }
    return out;
}

Result<std::vector<Relationship>, OfficeError> read_relationships(
    PartData const& part, std::optional<std::string_view> base_folder)
{
    std::vector<Relationship> relationships;
    OfficeXml xml(part);
    for (;;) {
        auto event = xml.next();
        if (!event)
            return std::unexpected(event.error());
        if (!*event)
            return relationships;
        auto const& e = **event;
        if ((e.kind != XmlEvent::Kind::Start && e.kind != XmlEvent::Kind::Empty)
            || local_name(e.name) != "Relationship")
            continue;
        auto id = xml_attribute_value(e, "Id");
        auto target = xml_attribute_value(e, "Target");
        auto const mode = xml_attribute_value(e, "TargetMode");
        if (!id || !target)
            continue;
        if (mode && equal_ignoring_ascii_case(*mode, "External"))
            continue;
        relationships.push_back(
            { std::move(*id), xml_attribute_value(e, "Type").value_or(""), resolve_part_target(base_folder, *target) });
    }
}

} // namespace vumo::formats
