#include "core/model/history.h"

#include "core/internal/windows_path.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

namespace vumo::core {

namespace {

using internal::PathElement;

// A prefix written with either separator (\\server\share and //server/share) is one prefix.
bool same_prefix_text(std::string_view a, std::string_view b)
{
    auto const unify = [](char c) { return c == '/' ? '\\' : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return unify(x) == unify(y); });
}

bool same_path(std::string_view a, std::string_view b)
{
    auto const split_a = internal::split_windows_path(a);
    auto const split_b = internal::split_windows_path(b);
    if (split_a.prefix != split_b.prefix)
        return false;
    auto const counted = [](PathElement const& element) { return element.kind != PathElement::Kind::CurDir; };
    std::vector<PathElement> left;
    std::vector<PathElement> right;
    std::ranges::copy_if(split_a.elements, std::back_inserter(left), counted);
    std::ranges::copy_if(split_b.elements, std::back_inserter(right), counted);
    return std::ranges::equal(left, right, [](PathElement const& x, PathElement const& y) {
        if (x.kind != y.kind)
            return false;
        switch (x.kind) {
        case PathElement::Kind::Root:
            return true; // "\" or "/"
        case PathElement::Kind::Prefix:
            return same_prefix_text(x.text, y.text);
        default:
            return x.text == y.text;
        }
    });
}

} // namespace

bool same_place(HistoryLocation const& a, HistoryLocation const& b)
{
    if (a.is_folder() != b.is_folder())
        return false;
    if (!a.is_folder())
        return a.special_kind() == b.special_kind();
    return same_path(a.path(), b.path());
}

namespace {

void navigate(NavHistory& history, HistoryLocation const& target, std::optional<HistoryLocation> const& current)
{
    if (!current || same_place(*current, target))
        return;
    if (history.back.size() >= max_back_places)
        history.back.erase(history.back.begin(), history.back.end() - (max_back_places - 1));
    history.back.push_back(*current);
    history.forward.clear();
}

// Moves one step: the caller went to the last place of `from`; where it was goes to `to`.
void step(
    std::vector<HistoryLocation>& from, std::vector<HistoryLocation>& to, std::optional<HistoryLocation> const& current)
{
    if (!from.empty())
        from.pop_back();
    if (current)
        to.push_back(*current);
}

// The caller went to the deepest of the last `steps` places of `from`; the ones it passed over go
// to `to`, nearest first after the place it left, so that stepping back the other way retraces them.
void jump(std::vector<HistoryLocation>& from, std::vector<HistoryLocation>& to, size_t steps,
    std::optional<HistoryLocation> const& current)
{
    size_t const taken = std::min(steps, from.size());
    auto const first_taken = from.end() - static_cast<std::ptrdiff_t>(taken);
    if (current)
        to.push_back(*current);
    if (taken > 0) {
        // From the last removed place down to, not including, the deepest one.
        for (auto it = from.end() - 1; it != first_taken; --it)
            to.push_back(std::move(*it));
    }
    from.erase(first_taken, from.end());
}

} // namespace

void record_navigation(NavHistory& history, HistoryAction const& action, std::optional<HistoryLocation> const& current)
{
    switch (action.kind) {
    case HistoryAction::Kind::Navigate:
        if (action.target)
            navigate(history, *action.target, current);
        return;
    case HistoryAction::Kind::Back:
        step(history.back, history.forward, current);
        return;
    case HistoryAction::Kind::Forward:
        step(history.forward, history.back, current);
        return;
    case HistoryAction::Kind::Untracked:
        return;
    case HistoryAction::Kind::Jump:
        if (action.to_back)
            jump(history.back, history.forward, action.steps, current);
        else
            jump(history.forward, history.back, action.steps, current);
        return;
    }
}

} // namespace vumo::core
