#include "formats/internal/html_entities.h"

#include <algorithm>

namespace vumo::formats::internal {

std::optional<std::string_view> html_entity_text(std::string_view name)
{
    auto const* end = html_entities + html_entity_count;
    auto const* found = std::lower_bound(html_entities, end, name,
        [](HtmlEntity const& entity, std::string_view wanted) { return std::string_view(entity.name) < wanted; });
    if (found == end || std::string_view(found->name) != name)
        return std::nullopt;
    return std::string_view(found->text);
}

} // namespace vumo::formats::internal
