#pragma once

// A pane's back and forward lists of the places it showed. The pane picks where to go (for back
// and forward the last place of the list, read before it calls) and then reports what it did
// through record_navigation. A pane's history is changed on the UI thread only.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::core {

// A place a pane can show: a folder path, or one of the program's own places that are no folder,
// told apart by a one-byte kind that the pane defines.
class HistoryLocation {
public:
    static HistoryLocation folder(std::string path) { return HistoryLocation(std::move(path), 0, true); }
    static HistoryLocation special(uint8_t kind) { return HistoryLocation({}, kind, false); }

    bool is_folder() const { return m_is_folder; }
    // Empty for a special place.
    std::string const& path() const { return m_path; }
    // 0 for a folder.
    uint8_t special_kind() const { return m_kind; }

    // Exact: the same path text or the same kind. same_place is the comparison navigation uses.
    friend bool operator==(HistoryLocation const&, HistoryLocation const&) = default;

private:
    HistoryLocation(std::string path, uint8_t kind, bool is_folder)
        : m_path(std::move(path))
        , m_kind(kind)
        , m_is_folder(is_folder)
    {
    }

    std::string m_path;
    uint8_t m_kind = 0;
    bool m_is_folder = true;
};

// Two folder paths are one place when their components are equal: "\" and "/" alike, doubled and
// trailing separators and "." components ignored, letters compared exactly. Special places are
// one place when their kinds are equal; a folder is never a special place.
bool same_place(HistoryLocation const& a, HistoryLocation const& b);

// The back list holds at most this many places; a new navigation beyond it forgets the oldest.
constexpr size_t max_back_places = 256;

struct NavHistory {
    std::vector<HistoryLocation> back; // oldest first: the next place to go back to is the last
    std::vector<HistoryLocation> forward; // the next place to go forward to is the last
};

// What the pane just did.
struct HistoryAction {
    enum class Kind : uint8_t {
        Navigate = 0, // went to `target`, a new place
        Back = 1, // went to the last place of `back`
        Forward = 2, // went to the last place of `forward`
        Untracked = 3, // changed place without leaving a trace
        Jump = 4, // went `steps` places back (`to_back`) or forward at once, from a history menu
    };

    static HistoryAction navigate(HistoryLocation target) { return { Kind::Navigate, std::move(target) }; }
    static HistoryAction go_back() { return { Kind::Back }; }
    static HistoryAction go_forward() { return { Kind::Forward }; }
    static HistoryAction untracked() { return { Kind::Untracked }; }
    static HistoryAction jump_back(size_t steps) { return { Kind::Jump, {}, true, steps }; }
    static HistoryAction jump_forward(size_t steps) { return { Kind::Jump, {}, false, steps }; }

    Kind kind = Kind::Untracked;
    std::optional<HistoryLocation> target; // Navigate only
    bool to_back = false; // Jump only
    size_t steps = 0; // Jump only
};

// Updates the lists after a navigation. `current` is the place the pane showed before it; absent
// when it showed nothing yet.
void record_navigation(NavHistory& history, HistoryAction const& action, std::optional<HistoryLocation> const& current);

} // namespace vumo::core
