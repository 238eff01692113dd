#pragma once

// The fast copy: the plain part of a copy request done by the program itself, several files at
// once, when every item can be copied without asking anything (a plain file or folder tree on a
// local solid-state volume, or on a WSL share, into a folder on a local volume, under a name that
// is free there). It never overwrites, renames, merges or asks. What it refuses, and files or
// folders it was denied, go to the engine's runner in the same operation, so the user sees one
// operation with one outcome, one undo record and one list of failures.
//
// Runs on the operation's thread, which plans the copy and then works on up to eight threads of
// its own ("fast-copy"), all joined before it returns.

#include "fileops/engine_outcome.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"
#include "platform/item_failure.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HWND__;

namespace vumo::fileops {

// The process-wide switch of the fast copy setting.
void set_fast_copy_enabled(bool enabled);
bool fast_copy_enabled();

enum class Place : uint8_t { TopLevel, Inside };

struct PlannedItem {
    std::string source; // resolved: the source folder's final path and the stored name
    std::string target; // the destination's final path and the stored name
    std::string target_as_named; // the destination as the request names it and the stored name
    size_t source_index = 0;
    bool is_folder = false;
    std::atomic<bool> made { false };

    PlannedItem() = default;
    PlannedItem(PlannedItem&& other) noexcept;
    PlannedItem& operator=(PlannedItem&& other) noexcept;
};

struct PlannedFolder {
    Place place = Place::TopLevel;
    size_t parent = 0;
    std::string source;
    std::string target;
    uint32_t depth = 0;
    uint64_t last_write = 0; // Windows file time
    size_t item = 0;
    uint32_t attributes = 0;
};

struct PlannedFile {
    Place place = Place::TopLevel;
    size_t parent = 0;
    std::string name; // inside only
    size_t item = 0;
    uint64_t size = 0;
};

struct FastCopyPlan {
    std::vector<PlannedItem> items;
    std::vector<PlannedFolder> folders;
    std::vector<PlannedFile> files;
    std::vector<std::string> specials; // WSL sockets, FIFOs, devices and links: reported, not copied
    uint64_t total_bytes = 0;
    bool compressed_traffic = false;
};

// A failed file or folder that goes back to the engine.
struct HandBack {
    Place place = Place::TopLevel;
    size_t source_index = 0; // top-level only
    std::string source; // as the request spells it, with the part below the item
    std::string target_folder; // where the engine is to make it
    ItemFailure failure; // reported instead when the engine is not asked
    std::optional<std::string> folder_target; // inside a planned folder: its target and time
    uint64_t folder_time = 0;
};

struct RefusedItem {
    size_t source_index = 0;
    std::string source;
};

struct MadeItem {
    size_t source_index = 0;
    std::string target;
};

struct FastCopyReport {
    std::vector<MadeItem> made;
    std::vector<RefusedItem> refused;
    std::vector<ItemFailure> failures;
    std::vector<HandBack> hand_backs;
    bool cancelled = false;
};

// What a volume offers the fast copy.
struct VolumeFacts {
    std::string root; // as GetVolumePathNameW gives it
    uint32_t flags = 0; // file-system flags
    bool solid_state = false;
};

// The system behind the fast copy; tests replace any part of it.
struct FastCopySystem {
    // The facts of the volume whose root this is, when it is a fixed or removable drive.
    std::function<std::optional<VolumeFacts>(std::string_view root)> volume_facts;
    // Bytes the caller may still write on the volume.
    std::function<std::optional<uint64_t>(std::string_view root)> free_bytes;
    // One file with CopyFile2 (or its stand-in): the flags, and a routine that is told the bytes
    // transferred after each chunk and answers false to cancel. An HRESULT.
    std::function<int32_t(std::string_view source, std::string_view target, uint32_t flags,
        std::function<bool(uint64_t)> const* chunk_finished)>
        copy_file;
    // The threads a group may use.
    unsigned threads = 0;
};
// Tests set the parts they replace; the others stay the system's. None gives all back.
void set_fast_copy_system_for_testing(std::optional<FastCopySystem> system);

// Copy flags.
inline constexpr uint32_t copy_fail_if_exists = 0x1;
inline constexpr uint32_t copy_no_buffering = 0x1000;
inline constexpr uint32_t copy_request_compressed_traffic = 0x10000000;

// Plans the candidates (source paths in request order) into `destination`, copies the plan and
// reports what was made, refused, handed back and failed.
FastCopyReport plan_fast_copy(std::vector<std::string> const& candidates, std::string_view destination,
    SharedProgress const& progress, bool fast_copy_allowed);

// The order of phase 2: big files (1 MiB and more) largest first, then the small files taken in
// turn from their folders.
std::vector<size_t> file_order(FastCopyPlan const& plan);

// Performs a planned copy request: the fast copy for what it takes, the engine for the rest.
EngineOutcome perform_fast_copy(FileOp const& request, HWND__* owner, SharedProgress const& progress);

// The copy's undo record: the paths made, in the order of the request's items, with the paths the
// engine made for refused items in their places.
UndoRecord merge_made_paths(FastCopyReport const& report, std::string_view destination, UndoRecord const& engine);

} // namespace vumo::fileops
