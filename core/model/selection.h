#pragma once

// Which items of a pane are selected, which one has the keyboard cursor (the focus) and where a
// range selection starts (the anchor). Items are named, never numbered, so a selection outlives
// re-sorting, filtering and change batches; its names need not be listed at all (an item may have
// gone), until the pane asks for prune_selection or respell_selection.
//
// A selection belongs to its pane and is changed on the UI thread only. Every change takes a new
// stamp from one process-wide counter, so a view redraws when the stamp it last saw differs.

#include "core/model/entry.h"
#include "platform/shared_string.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

namespace vumo::core {

// The next value of the process-wide change counter, which starts at 1; no two calls anywhere in
// the process get the same value. Other changing state of a pane draws from it too.
uint64_t next_selection_stamp();

// With Yes a range selection adds to what is selected; with No it replaces it.
enum class Extend : bool { No, Yes };

// Hashes and compares names byte for byte, and looks them up by plain text without making one.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
using NameSet = std::unordered_set<SharedString, NameHash, std::equal_to<>>;

class Selection {
public:
    NameSet const& selected() const { return m_selected; }
    std::optional<SharedString> const& focus() const { return m_focus; }
    std::optional<SharedString> const& anchor() const { return m_anchor; }
    // 0 until the first change; after that the stamp of the last change.
    uint64_t stamp() const { return m_stamp; }

    bool is_selected(std::string_view name) const { return m_selected.contains(name); }

    // `items` below are the pane's shown entries in shown order; `index` addresses them. An index
    // past the end changes nothing and takes no stamp.

    // Only `name`, which also becomes the focus and the anchor.
    void select_only(SharedString const& name);
    void select_only_at(std::span<Entry const> items, size_t index);
    // Adds or removes the item; it becomes the focus and the anchor either way.
    void toggle_selection_at(std::span<Entry const> items, size_t index);
    // Everything from the anchor's item to the clicked one. When the anchor is not listed the
    // range is the clicked item alone, yet the anchor stays for later clicks; without an anchor
    // the clicked item becomes one. The clicked item takes the focus.
    void select_range(std::span<Entry const> items, size_t index, Extend extend);
    // Focus and anchor stay. Always a change, even for no items.
    void select_all_items(std::span<Entry const> items);
    // Drops the anchor; the focus stays, so the keyboard cursor does not jump. Takes a stamp only
    // when something was selected or anchored.
    void clear_selection();
    // Both take the name, or are dropped for none; what is selected stays.
    void set_focus_and_anchor(std::optional<SharedString> const& name);
    // Takes a stamp only when one of the names was selected.
    void deselect_names(std::span<SharedString const> names);
    // Unselects what is no longer listed; focus and anchor stay even when their item has gone.
    void prune_selection(std::span<Entry const> items);
    // After a listing was replaced: a name that is no longer listed as written, but is listed in
    // another case (report.TXT now report.txt), takes the listed spelling, in the set, the focus
    // and the anchor. True when any name was replaced.
    bool respell_selection(std::span<Entry const> items);

private:
    void mark_changed() { m_stamp = next_selection_stamp(); }

    NameSet m_selected;
    std::optional<SharedString> m_focus;
    std::optional<SharedString> m_anchor;
    uint64_t m_stamp = 0;
};

} // namespace vumo::core
