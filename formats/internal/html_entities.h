#pragma once

// The named character references of HTML5, sorted by name (without '&' and ';'), each with the
// UTF-8 text it stands for.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vumo::formats::internal {

struct HtmlEntity {
    char const* name;
    char const* text;
};

extern HtmlEntity const html_entities[];
extern size_t const html_entity_count;

// The text of a name (without '&' and ';'); none for a name HTML5 does not define.
std::optional<std::string_view> html_entity_text(std::string_view name);

} // namespace vumo::formats::internal
