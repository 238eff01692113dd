#pragma once

// Key contexts and the predicates that bindings are scoped by.
//
// An element declares a key context ("FileList"); the contexts of the elements from the window's
// root in to the focused element form the context path, which key dispatch matches bindings
// against. A predicate is a boolean expression over context names:
//
//     FileList                  the named context
//     !TextInput                a context without that name
//     RecycleBin && Toast       a context holding both names
//     FileList || HomePage
//     (A || B) && !C
//     Sidebar > TextInput       a TextInput context with a Sidebar context somewhere outside it
//
// ">" binds loosest, then "||", then "&&", then "!". A predicate is judged at each level of the
// path, the level's context being the innermost one; its depth is that of the deepest level where
// it holds, and the deepest matching binding of a keystroke wins.

#include "platform/error.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::gui {

// The names one element declares; usually one.
class KeyContext {
public:
    KeyContext() = default;
    // From a constant description of the program, as `parse` reads it; a description that does
    // not parse is a broken invariant.
    KeyContext(std::string_view description);
    KeyContext(char const* description)
        : KeyContext(std::string_view(description))
    {
    }

    // Names separated by white space: "FileList", "ConfirmDialog VumoDialog". A name is a letter
    // or "_" followed by letters, digits and "_".
    static Result<KeyContext> parse(std::string_view description);

    void add(SharedString name);
    bool contains(std::string_view name) const;
    std::span<SharedString const> names() const { return m_names; }
    bool empty() const { return m_names.empty(); }

    friend bool operator==(KeyContext const&, KeyContext const&) = default;

private:
    std::vector<SharedString> m_names;
};

class ContextPredicate {
public:
    // The whole text must be one predicate; white space around and between tokens is skipped.
    static Result<ContextPredicate> parse(std::string_view text);

    // `path` runs from the window's root in to the focused element. The depth counts levels from
    // the root (1 for the root's context), or nothing when the predicate holds at no level.
    std::optional<int> match_depth(std::span<KeyContext const> path) const;

    // The predicate written back with single spaces around operators and no redundant
    // parentheses: "Sidebar > TextInput".
    std::string to_string() const;

private:
    enum class Kind : uint8_t { Name, Not, And, Or, Descendant };
    struct Node {
        Kind kind;
        SharedString name;
        int32_t left = -1;
        int32_t right = -1;
    };
    friend class PredicateParser;

    bool holds(int32_t node, std::span<KeyContext const> path, size_t level) const;
    void write(int32_t node, int parent_precedence, std::string& out) const;

    // Children come before their parents; the last node is the root.
    std::vector<Node> m_nodes;
};

} // namespace vumo::gui
