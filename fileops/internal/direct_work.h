#pragma once

// The runner's own work on paths past the classic limit, which the shell cannot reach.

#include "fileops/op_progress.h"
#include "fileops/shell_notify.h"
#include "fileops/undo_record.h"
#include "platform/item_failure.h"

#include <string_view>
#include <vector>

namespace vumo::fileops::internal {

struct DirectWork {
    std::vector<ItemFailure>& failures;
    std::vector<JournalEntry>& journal;
    std::vector<FileChange>& changes;
    OpProgress* progress;
};

// Gives the item its new name in its own folder.
void rename_directly(std::string_view item, std::string_view new_name, DirectWork& work);
// Makes an empty folder or file at `path`; a taken name fails.
void make_directly(std::string_view path, bool folder, DirectWork& work);

} // namespace vumo::fileops::internal
