#pragma once

// Key bindings and the keymap that holds them, in the order they were added.
//
// Which binding a keystroke gives: of the bindings whose keystrokes and predicate match, the one
// whose predicate holds deepest in the context path wins (a binding without a predicate holds at
// depth 0, below every context); between equally deep ones, the one added later. When the winner
// is NoAction, no action runs and the key goes on to the focused element as input: that is how a
// deeper context switches off an outer binding of the same key. When nobody handles the winner's
// action, the next binding of the same keystrokes by that order gets its turn.

#include "gui/keys/action.h"
#include "gui/keys/key_context.h"
#include "gui/keys/keystroke.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vumo::gui {

struct KeyBinding {
    std::vector<Keystroke> keys;
    std::unique_ptr<Action> action;
    std::optional<ContextPredicate> when;

    KeyBinding(std::vector<Keystroke> keys, std::unique_ptr<Action> action, std::optional<ContextPredicate> when);
    KeyBinding(KeyBinding const& other);
    KeyBinding& operator=(KeyBinding const& other);
    KeyBinding(KeyBinding&&) noexcept = default;
    KeyBinding& operator=(KeyBinding&&) noexcept = default;
    ~KeyBinding() = default;

    // From texts that may come from the user: keystrokes as parse_keystrokes takes them, and a
    // predicate, or none for a binding that holds everywhere.
    static Result<KeyBinding> parse(
        std::string_view keys, std::unique_ptr<Action> action, std::optional<std::string_view> when);

    bool is_no_action() const { return action->is<NoAction>(); }
};

// A binding from constant texts, for the program's default tables: a text that does not parse is
// a broken invariant and stops the program.
KeyBinding bind_key(std::string_view keys, std::unique_ptr<Action> action, std::optional<std::string_view> when);
template<class A> KeyBinding bind_key(std::string_view keys, std::optional<std::string_view> when)
{
    return bind_key(keys, std::make_unique<A>(), when);
}

struct KeyMatch {
    enum class Outcome : uint8_t {
        // No binding takes the keystrokes: they are input for the focused element.
        None,
        // The keystrokes begin a longer binding; wait for the next one.
        Pending,
        // The winner is NoAction: the keystrokes are input for the focused element.
        Input,
        // Dispatch the winner's action.
        Action,
    };
    Outcome outcome = Outcome::None;
    // The winning binding for every outcome but None; valid until the keymap changes.
    KeyBinding const* binding = nullptr;
    // How deep in the context path the winner matched.
    int depth = 0;
    // For an Action: the other bindings of these very keystrokes, best first, tried in turn while
    // the actions before them go unhandled (a field's Up, with no menu to move, reaches the Up of
    // the list around it). The list ends before the first NoAction.
    std::vector<KeyBinding const*> fallbacks;
};

class Keymap {
public:
    void add(std::vector<KeyBinding> bindings);
    void clear();
    std::span<KeyBinding const> bindings() const { return m_bindings; }
    // Changes with every add and clear, for whoever caches what the keymap gives.
    uint64_t version() const { return m_version; }

    // `typed` is the keystrokes typed so far (the pending ones, then the new one); `path` runs
    // from the window's root in to the focused element.
    KeyMatch match(std::span<Keystroke const> typed, std::span<KeyContext const> path) const;

private:
    std::vector<KeyBinding> m_bindings;
    uint64_t m_version = 0;
};

} // namespace vumo::gui
