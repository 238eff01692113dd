#pragma once

// The recorder of one engine run: what each item became (for undo), which items failed and why,
// and the check that guards a copy or move against overwriting an item this operation may not
// overwrite. The engine's progress sink calls it before and after every item, on the thread that
// runs the engine; it is not shared between threads.

#include "core/fs/io_error.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"
#include "fileops/undo_record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vumo::fileops {

// HRESULTs the recorder and the sink answer or read.
inline constexpr int32_t hr_cancelled = static_cast<int32_t>(0x800704C7); // ERROR_CANCELLED
inline constexpr int32_t hr_file_exists = static_cast<int32_t>(0x80070050); // ERROR_FILE_EXISTS
inline constexpr int32_t hr_file_not_found = static_cast<int32_t>(0x80070002);
inline constexpr int32_t hr_path_not_found = static_cast<int32_t>(0x80070003);
inline constexpr int32_t hr_user_cancelled = static_cast<int32_t>(0x80270000); // COPYENGINE_E_USER_CANCELLED

// One item the engine failed to handle.
struct RecordedFailure {
    std::string name; // the display name, or the target's file name
    std::optional<std::string> path;
    int32_t hresult = 0;
    friend bool operator==(RecordedFailure const&, RecordedFailure const&) = default;
};

// The facts of an existing target, read without following a final link.
struct TargetFacts {
    bool is_folder = false; // a real folder: a folder link is not one
    uint64_t size = 0;
    std::optional<uint64_t> modified; // Windows file time
};
using TargetFactsQuery = std::function<core::IoResult<TargetFacts>(std::string_view path)>;
// The local file system's answer.
TargetFactsQuery local_target_facts();

class Recorder {
public:
    // `plan_entries` absent: the name-clash check is off. Present: an existing target may be
    // overwritten only when it is the source itself or a guarded file that still matches.
    Recorder(OpProgress const* progress, std::optional<std::vector<ReplaceGuard>> plan_entries,
        TargetFactsQuery facts = local_target_facts());

    // Before a copy, move, rename or new item: S_OK (0), hr_cancelled, or hr_file_exists with the
    // item recorded as failed.
    int32_t check_target(std::optional<std::string_view> source, std::optional<std::string_view> folder,
        std::optional<std::string_view> new_name);

    void record_created(int32_t hresult, std::optional<std::string_view> new_path);
    // `to` is the new path, or the shell's parsing name of an item that has none.
    void record_moved(int32_t hresult, std::optional<std::string_view> from, std::optional<std::string_view> to);
    void record_failure(int32_t hresult, std::optional<std::string_view> path, std::string_view display_name);
    void record_new_item_failure(int32_t hresult, std::optional<std::string_view> folder, std::string_view new_name);

    std::vector<JournalEntry> const& journal() const { return m_journal; }
    std::vector<RecordedFailure> const& failures() const { return m_failures; }
    std::vector<JournalEntry> take_journal() { return std::move(m_journal); }
    std::vector<RecordedFailure> take_failures() { return std::move(m_failures); }

private:
    int32_t refuse(std::string path);

    OpProgress const* m_progress;
    std::optional<std::unordered_map<std::string, ReplaceGuard>> m_plan_entries;
    TargetFactsQuery m_facts;
    std::vector<JournalEntry> m_journal;
    std::vector<RecordedFailure> m_failures;
    std::unordered_set<std::string> m_created_keys;
};

// A success HRESULT, or one that says the item was already gone: the item counts as done. The copy
// engine's "not handled", "retry", "ignored" and "pending" successes do not count.
bool counts_as_done(int32_t hresult);

} // namespace vumo::fileops
