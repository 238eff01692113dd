#include "gui/keys/keymap.h"

#include "gui/app/fatal.h"
#include "platform/panic.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vumo::gui {

KeyBinding::KeyBinding(
    std::vector<Keystroke> keys, std::unique_ptr<Action> action, std::optional<ContextPredicate> when)
    : keys(std::move(keys))
    , action(std::move(action))
    , when(std::move(when))
{
    VUMO_VERIFY(!this->keys.empty() && this->action);
}

KeyBinding::KeyBinding(KeyBinding const& other)
    : keys(other.keys)
    , action(other.action->clone())
    , when(other.when)
{
}

KeyBinding& KeyBinding::operator=(KeyBinding const& other)
{
    if (this != &other)
        *this = KeyBinding(other);
    return *this;
}

Result<KeyBinding> KeyBinding::parse(
    std::string_view keys, std::unique_ptr<Action> action, std::optional<std::string_view> when)
{
    auto strokes = VUMO_TRY(parse_keystrokes(keys));
    std::optional<ContextPredicate> predicate;
    if (when)
        predicate = VUMO_TRY(ContextPredicate::parse(*when));
    return KeyBinding(std::move(strokes), std::move(action), std::move(predicate));
}

KeyBinding bind_key(std::string_view keys, std::unique_ptr<Action> action, std::optional<std::string_view> when)
{
    std::string_view const name = action->name();
    auto binding = KeyBinding::parse(keys, std::move(action), when);
    if (!binding)
        fatal(fmt::format("default binding of {} does not parse: {}", name, binding.error()));
    return std::move(*binding);
}

void Keymap::add(std::vector<KeyBinding> bindings)
{
    m_bindings.insert(
        m_bindings.end(), std::make_move_iterator(bindings.begin()), std::make_move_iterator(bindings.end()));
    ++m_version;
}

void Keymap::clear()
{
    m_bindings.clear();
    ++m_version;
}

KeyMatch Keymap::match(std::span<Keystroke const> typed, std::span<KeyContext const> path) const
{
    KeyMatch best;
    if (typed.empty())
        return best;
    // Complete bindings of exactly these keystrokes, with their depths, in the order added.
    std::vector<std::pair<KeyBinding const*, int>> complete;
    for (auto const& binding : m_bindings) {
        if (binding.keys.size() < typed.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < typed.size() && same; ++i)
            same = binding.keys[i].same_key(typed[i]);
        if (!same)
            continue;
        std::optional<int> const depth = binding.when ? binding.when->match_depth(path) : 0;
        if (!depth)
            continue;
        if (binding.keys.size() == typed.size())
            complete.emplace_back(&binding, *depth);
        // ">=": of equally deep bindings the later one wins.
        if (best.binding && *depth < best.depth)
            continue;
        best.binding = &binding;
        best.depth = *depth;
    }
    if (!best.binding)
        return best;
    if (best.binding->keys.size() > typed.size()) {
        best.outcome = KeyMatch::Outcome::Pending;
    } else if (best.binding->is_no_action()) {
        best.outcome = KeyMatch::Outcome::Input;
    } else {
        best.outcome = KeyMatch::Outcome::Action;
        // Deeper first, then the later added: the order the winner was picked by.
        std::stable_sort(
            complete.begin(), complete.end(), [](auto const& a, auto const& b) { return a.second > b.second; });
        std::vector<KeyBinding const*> ordered;
        for (auto it = complete.begin(); it != complete.end();) {
            auto const level_end
                = std::find_if(it, complete.end(), [&](auto const& entry) { return entry.second != it->second; });
            for (auto back = level_end; back != it;)
                ordered.push_back((--back)->first);
            it = level_end;
        }
        for (KeyBinding const* binding : ordered) {
            if (binding == best.binding)
                continue;
            if (binding->is_no_action())
                break;
            best.fallbacks.push_back(binding);
        }
    }
    return best;
}

} // namespace vumo::gui
