#pragma once

// Putting items back: an operation's undo record carried out (recycled or moved items back to
// their former places, created items recycled), and the restore of items listed in the recycle
// bin, to where they were deleted from or to a folder the user chose. Each item is moved by the
// engine's own transfer, so that one that must cross to another volume is copied whole before its
// place in the bin is given up; a former folder that is gone is made again, and a name taken at
// the former place is reported and left alone. The record a recycled item leaves in the bin goes
// once the item has left it.
//
// Runs on the operation's thread.

#include "fileops/engine_outcome.h"
#include "fileops/op_progress.h"
#include "fileops/recycle_bin.h"
#include "fileops/undo_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HWND__;

namespace vumo::fileops {

EngineOutcome undo_from_recycle_bin(UndoRecord const& record, HWND__* owner, SharedProgress const& progress);

// The record that restores listed items: to the folder each was deleted from, or all to `folder`.
UndoRecord restore_record(std::vector<RecycledItem> const& items, std::optional<std::string> const& folder);

// Makes a missing folder with its missing parents and tells the shell of the topmost one made.
// An existing folder, or one whose state cannot be read for another reason than its absence, is
// left as it is.
bool ensure_folder_with_notice(std::string_view folder);

// The record file beside a "$R" entry of a bin ("…\$RABC.txt" gives "…\$IABC.txt"); none for a
// path that is no such entry.
std::optional<std::string> record_beside_entry(std::string_view entry);

} // namespace vumo::fileops
