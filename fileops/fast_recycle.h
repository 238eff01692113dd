#pragma once

// Recycling without the shell's copy engine: for each item the program writes the bin's "$I"
// record and renames the item into the user's bin folder on its volume as the matching "$R"
// entry, which takes one rename however large the item. Whatever this path cannot or should not
// take (a volume or bin that is not admitted, a link, an item that fits only once older items of
// the bin went) is recycled by the engine in one run at the end; items larger than their bin can
// hold come back as TooBigForBin failures, for the user to decide.
//
// At every moment each item is either at its place (with no record of it left in the bin) or in
// the bin as a whole pair: the record is written and read back before the rename, and removed
// again when the rename fails or the item is put back. Nothing is ever deleted from the bin.

#include "fileops/bin_admission.h"
#include "fileops/engine_outcome.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"
#include "fileops/shell_notify.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HWND__;

namespace vumo::fileops {

// The process-wide switch of the fast recycle setting.
void set_fast_recycle_enabled(bool enabled);
bool fast_recycle_enabled();

// An item moved into a bin: its record and its entry, with what the usage count keeps of them.
struct StagedItem {
    std::string record_path; // "…\$IABC123.txt"
    std::string data_path; // "…\$RABC123.txt"
    uint64_t deleted = 0; // the deletion's Windows file time, as written
    int64_t record_time = 0; // the record file's last write, as a Windows file time
    uint64_t record_size = 0;
};

// What an item is, read without following a link.
struct RecycleItemFacts {
    uint32_t attributes = 0;
    uint64_t size = 0; // of a file
};

// "$I" and "$R" followed by six characters of the alphabet and the item's extension (from the
// last period of its name on).
std::string recycled_name_suffix(std::string_view item_path, std::string_view random_six);

// The volume root ("C:\") of a drive-letter path, also behind "\\?\"; none for any other path.
std::optional<std::string> drive_root_of(std::string_view path);

// What fast recycling asks of the system; tests replace single calls to stop or fail it at a
// chosen step.
struct FastRecycleSystem {
    std::function<bool()> enabled;
    std::function<std::optional<std::string>()> policy_sid; // none: recycle policy, or no SID
    std::function<VolumeBin(std::string_view root, std::string_view sid)> admit;
    std::function<BinCountState()> count_state;
    std::function<void()> mark_unreliable;
    std::function<void()> remember_counted;
    std::function<BinCountCheck(std::string_view root, std::string_view folder, uint64_t before)> check_counted;
    std::function<std::optional<RecycleItemFacts>(std::string_view path)> item_facts;
    std::function<std::optional<uint64_t>(std::string_view folder)> content_size; // none: the walk failed
    std::function<bool(std::string_view path)> too_big; // the shell's own rule
    std::function<std::optional<StagedItem>(std::string_view path, std::string_view folder, uint64_t size)> stage;
    std::function<bool(std::string_view from, std::string_view to)> move_path; // never replaces
    std::function<void(std::string_view path)> delete_file;
    std::function<void(std::string_view folder, StagedItem const& item, uint64_t size)> count_in;
    std::function<EngineOutcome(FileOp const& request, HWND__* owner, SharedProgress const& progress)> engine;
    std::function<void(std::vector<FileChange> const& removed, std::vector<std::string> const& bins)> notify;

    static FastRecycleSystem system();
};

// Recycles the items of a recycle request as told above; any other request goes to the engine.
EngineOutcome fast_recycle_items(
    FileOp const& request, HWND__* owner, SharedProgress const& progress, FastRecycleSystem const& system);
EngineOutcome fast_recycle_items(FileOp const& request, HWND__* owner, SharedProgress const& progress);

// Writes the record of an item and renames the item to its entry in the bin folder; nothing when
// the item stays where it was (then no record of it is left either).
std::optional<StagedItem> stage_recycled_item(std::string_view path, std::string_view folder, uint64_t size);

} // namespace vumo::fileops
