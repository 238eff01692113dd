#pragma once

// The text a user reads when items of a file operation failed: one sentence made for the item
// when a single item failed, else a summary of the reason most items share with up to three
// names, and a hint on what to do. Pure functions of their arguments and the current language;
// any thread may call them.

#include "platform/item_failure.h"

#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// The sentence for one failed item, without a hint: "No permission for “a.txt” (access denied)".
std::string describe_item_failure(ItemFailure const& failure);

// The whole explanation. `sources` are the operation's top-level items, or empty: a failure deep
// inside one of them is named by that item, which is the name the user chose.
std::string explain_failure(std::vector<ItemFailure> const& failures, std::vector<std::string> const& sources = {});

// Names that mean nothing to the user and are left out of summaries: the recycle bin's own "$I"
// and "$R" files, office programs' "~$" owner files, backups ending in "~", ".tmp" files and
// names made of a long hexadecimal identifier.
bool looks_temporary(std::string_view name);

} // namespace vumo::app
