#pragma once

// Copies or moves one item, a file or a whole folder tree, with the engine's own file calls: each
// file through copy_file_into_place, folders made before their contents and given their times
// after them. A move removes each source file only once its copy is complete, and removes a source
// folder only once everything in it went; a source file that cannot be removed takes its copy back,
// so that every item stays in exactly one place.
//
// Runs on the operation's thread.

#include "fileops/file_copy.h"
#include "fileops/op_progress.h"
#include "fileops/undo_record.h"
#include "platform/item_failure.h"

#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

enum class TransferMode : uint8_t { Copy, Move };

struct TransferResult {
    bool made = false; // the target exists: the file landed or the folder was made
    bool complete = false; // the whole item was transferred (a move: its source is gone)
    bool stopped = false;
    bool gone = false; // the source was no longer there: nothing to do, and no failure
    std::vector<ItemFailure> failures; // the items (the item itself or items inside) not transferred
    // For a move that was not complete: each file that was moved, to be undone one by one.
    std::vector<MovedPair> moved_files;
};

TransferResult transfer_item(
    std::string_view source, std::string_view target, TransferMode mode, ReplaceExisting replace, OpProgress* progress);

// Bytes and items below a path (the path itself counted), for the weighted progress of a run.
struct TreeSize {
    uint64_t bytes = 0;
    uint64_t items = 0;
};
TreeSize measure_tree(std::string_view path, OpProgress const* progress);

} // namespace vumo::fileops
