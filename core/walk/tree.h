#pragma once

// Small rules that walks of a volume and path updates rely on.

#include "core/model/entry.h"

#include <optional>
#include <string_view>

namespace vumo::core {

// Whether a tree walk enters this item: a real folder (never a link to one), not a recycle bin,
// snapshot or system metadata folder, and not both hidden and system. A hidden folder alone is
// entered.
bool is_descendable_folder(Entry const& entry);

// The text before the last backslash (empty when the backslash comes first); none when there is
// no backslash. A forward slash is not a separator here.
std::optional<std::string_view> path_parent_text(std::string_view path);

} // namespace vumo::core
