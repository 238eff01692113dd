#pragma once

// The XML level shared by the readers of Office Open XML packages (word processing, spreadsheets,
// presentations) and EPUB: how a part's bytes become events, how names and attributes are matched
// (by local name, the namespace prefix ignored), how text comes out of events, how relationships
// are read and resolved, and the one error type of them all.
//
// A part may arrive cut short at the package reader's size limit: a reader that meets a syntax
// error in a cut part stops quietly with what it has, while a syntax error in a whole part makes
// the part Unreadable.
//
// Pure: any thread.

#include "formats/xml_reader.h"
#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::formats {

struct PartData {
    std::vector<uint8_t> data; // the part as stored in the package (decompressed), maybe only its start
    bool truncated = false; // the package reader stopped at its size limit
};

struct Relationship {
    std::string id;
    std::string rel_type;
    std::string target; // resolved: no leading slash, segments joined with '/'
    friend bool operator==(Relationship const&, Relationship const&) = default;
};

enum class OfficeError : uint8_t {
    TooLarge = 0,
    Protected = 1,
    Unreadable = 2,
    Io = 3,
};

// The texts for the log; an Io error's own text follows "can't read the file: ".
std::string office_error_text(OfficeError error, std::string_view io_text = {});

// Events of a part with the truncation rule applied: none at the end of the document, or at a
// syntax error in a truncated part; Unreadable at a syntax error in a whole one.
class OfficeXml {
public:
    // The part must outlive the reader, which reads its bytes in place.
    explicit OfficeXml(PartData const& part);
    OfficeXml(PartData&&) = delete;
    Result<std::optional<XmlEvent>, OfficeError> next();
    // Passes over the rest of the element whose start event was just read, up to its own end.
    void skip_subtree() { m_skip_depth = 1; }

private:
    XmlReader m_reader;
    bool m_truncated;
    int m_skip_depth = 0;
};

// The text an event contributes: characters with line ends made LF, a CDATA section unchanged, or
// what a reference stands for; none otherwise. Bytes that are not UTF-8 become U+FFFD.
std::optional<std::string> event_text(XmlEvent const& event);

// The first attribute whose local name matches, references resolved; none when absent or when
// its value holds a reference that cannot be resolved.
std::optional<std::string> xml_attribute_value(XmlEvent const& event, std::string_view local);
// The first prefixed attribute named "id" ("r:id"); an "id" without prefix does not count.
std::optional<std::string> xml_relationship_id(XmlEvent const& event);
// The "val" attribute as on/off: absent or anything but "0", "off", "none", "false" is on.
bool xml_on_off(XmlEvent const& event);
// An optional '+' and decimal digits, at most 255.
std::optional<uint8_t> parse_attribute_u8(std::string_view text);
// Appends as much of `text` as keeps `out` within `limit` characters, never splitting one.
void append_capped(std::string& out, std::string_view text, size_t limit);

std::optional<std::string> relationship_target_by_type(
    std::vector<Relationship> const& relationships, std::string_view type_suffix);
// A Target against the folder of the part that owns the relationships (none for the package's own).
std::string resolve_part_target(std::optional<std::string_view> base_folder, std::string_view target);
// The relationships of a relationships part; those without an Id or a Target, or External, are left out.
Result<std::vector<Relationship>, OfficeError> read_relationships(
    PartData const& part, std::optional<std::string_view> base_folder);

} // namespace vumo::formats
