#pragma once

// What the engine tells the program before and after each item, whichever route does the work:
// the Windows copy engine reports through its progress sink (a COM object that turns shell items
// into paths and calls this), the plain route calls this directly. It keeps the operation's
// progress record current, lets the user's stop reach the engine, and carries the recorder.
//
// One engine run owns one sink, on the thread that runs the engine.

#include "fileops/long_paths.h"
#include "fileops/op_progress.h"
#include "fileops/recorder.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vumo::fileops {

class EngineSink {
public:
    struct Tables {
        // Keys of a delete's top-level items: a deleted folder counts as one item done, not one
        // per item inside it. Absent: every reported deletion counts.
        std::optional<std::vector<ItemKey>> own_items;
        // Absent: the name-clash check is off (see Recorder).
        std::optional<std::vector<ReplaceGuard>> plan_entries;
    };

    EngineSink(SharedProgress progress, Tables tables, TargetFactsQuery facts = local_target_facts());

    OpProgress* progress() const { return m_progress.get(); }
    SharedProgress const& shared_progress() const { return m_progress; }
    Recorder& recorder() { return m_recorder; }

    // S_OK, or hr_cancelled once the user asked to stop.
    int32_t cancel_check() const;

    int32_t pre_rename(std::string_view item, std::optional<std::string_view> parent, std::string_view new_name);
    void post_rename(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
        std::optional<std::string_view> new_item);
    int32_t pre_move(std::optional<std::string_view> item, std::optional<std::string_view> folder,
        std::optional<std::string_view> new_name);
    void post_move(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
        std::optional<std::string_view> new_item);
    int32_t pre_copy(std::optional<std::string_view> item, std::optional<std::string_view> folder,
        std::optional<std::string_view> new_name);
    void post_copy(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
        std::optional<std::string_view> new_item);
    int32_t pre_delete() const { return cancel_check(); }
    // `new_item` is where a recycled item went: its path or the shell's parsing name.
    void post_delete(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
        std::optional<std::string_view> new_item);
    int32_t pre_new_item(std::optional<std::string_view> folder, std::string_view new_name);
    void post_new_item(std::optional<std::string_view> folder, std::string_view new_name, int32_t hresult,
        std::optional<std::string_view> new_item);
    void update_progress(uint64_t work_total, uint64_t work_so_far);

    bool has_plan_entries() const { return m_has_plan_entries; }

    // The plain route counts the items and bytes of its copies and moves as it writes them; the
    // reports after each item then only record what was done.
    void leave_transfer_counts_to_route() { m_route_counts_transfers = true; }

private:
    void count_done(int32_t hresult);
    void count_bytes(
        std::optional<std::string_view> source, int32_t hresult, std::optional<std::string_view> new_item, bool moving);

    SharedProgress m_progress;
    Recorder m_recorder;
    bool m_has_plan_entries;
    bool m_route_counts_transfers = false;
    std::optional<std::unordered_set<ItemKey, ItemKeyHash>> m_own_items;
    std::unordered_set<std::string> m_own_names; // the lower-case names of m_own_items
    std::unordered_set<ItemKey, ItemKeyHash> m_counted_items;
};

} // namespace vumo::fileops
