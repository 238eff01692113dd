#pragma once

// A small pull reader of XML for the Office and EPUB readers: it hands out start tags, end tags,
// empty-element tags, text, CDATA sections and character references one event at a time,
// straight from the bytes in memory, and builds no tree. Unlike a full parser it does not stop at
// an entity it does not know (such as &foo;): the reference is its own event and the reader
// decides what it stands for. Declarations, comments, processing instructions and the document
// type are passed over. End tags must match their start tags; anything malformed is an error
// with the offset where reading stopped.
//
// One reader belongs to one thread; the bytes must outlive it.

#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::formats {

struct XmlEvent {
    enum class Kind : uint8_t {
        Start,
        End,
        Empty, // an empty-element tag: one event, not a start and an end
        Text, // raw characters, references not included
        CData, // a CDATA section's content
        Reference, // "&name;": `name` is what stands between '&' and ';'
    };
    Kind kind = Kind::Text;
    std::string_view name; // qualified name of a tag, or the reference's name
    std::string_view text; // Text and CData
    std::string_view attributes; // of a start or empty-element tag: the text after the name
};

struct XmlAttribute {
    std::string_view name; // qualified
    std::string_view raw_value; // without its quotes, references not resolved
};

class XmlReader {
public:
    explicit XmlReader(std::span<uint8_t const> bytes);

    // The next event; none at the end of the document; an error for malformed XML.
    Result<std::optional<XmlEvent>> next();
    size_t position() const { return m_at; }

private:
    std::string_view m_text;
    size_t m_at = 0;
    std::vector<std::string_view> m_open;
    bool m_seen_root = false;
};

// The attributes of a start or empty-element tag, in order; a malformed one ends the list.
std::vector<XmlAttribute> xml_attributes(XmlEvent const& event);

// The name after its prefix ("w:p" gives "p").
std::string_view local_name(std::string_view qualified);

// What a reference stands for: the five predefined entities and numeric character references
// that name a valid character; none for anything else.
std::optional<std::string> resolve_reference(std::string_view name);

// An attribute value with its references resolved and bytes that are not UTF-8 replaced by
// U+FFFD; none when a reference cannot be resolved.
std::optional<std::string> resolve_attribute_value(std::string_view raw);

} // namespace vumo::formats
