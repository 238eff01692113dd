#pragma once

// Deleting items of the recycle bin for good, as the user chose them in the bin's listing: each
// item's "$R" entry (a file or a whole tree) and then its "$I" record. The list is checked whole
// before anything is deleted: one path that is not a recycled entry refuses it all. Failures are
// reported where the user knows the items, at their former places; an item that failed keeps its
// record, so that what is left of it stays listed.
//
// Runs on the operation's thread.

#include "fileops/op_progress.h"
#include "platform/error.h"
#include "platform/item_failure.h"
#include "platform/platform_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

struct PurgeItem {
    std::string recycled; // the "$R" entry in a bin folder
    std::string origin; // where it was recycled from: its former folder and name
};

// True: stopped by the user with nothing to report.
Result<bool, PlatformError> purge_recycled(std::vector<PurgeItem> const& items, SharedProgress const& progress);

// A failure's path below an entry moved to the same place below the item's origin; the origin
// itself for a path not below the entry. An access refusal that remained is reported as busy.
ItemFailure failure_at_origin(ItemFailure failure, std::string_view recycled, std::string_view origin);

} // namespace vumo::fileops
