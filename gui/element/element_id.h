#pragma once

// Element ids. An element id is a name, or a name with a number for elements built in a loop
// ("tab", 3, written "tab#3"). The global id of an element hashes the ids of its ancestors that
// have one, from the window's root in, with its own: state kept across frames (hover, press,
// scrolling) is filed under it.

#include "platform/shared_string.h"

#include <fmt/core.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace vumo::gui {

struct ElementId {
    SharedString name;
    std::optional<uint64_t> index;

    ElementId() = default;
    ElementId(SharedString n)
        : name(std::move(n))
    {
    }
    ElementId(char const* n)
        : name(n)
    {
    }
    ElementId(std::string_view n)
        : name(n)
    {
    }
    ElementId(SharedString n, uint64_t i)
        : name(std::move(n))
        , index(i)
    {
    }

    // "tab" or "tab#3": the same text for the same id on every frame.
    std::string to_string() const;
    uint64_t hash() const;

    friend bool operator==(ElementId const&, ElementId const&) = default;
};

struct GlobalElementId {
    uint64_t value = 0;

    // The id of a child with `id` of this element.
    GlobalElementId child(ElementId const& id) const;
    // The parent of the window's root element.
    static GlobalElementId root() { return { 0x6a09e667f3bcc908ull }; }
    // The global id of the element reached by the ids from the root in, counting only
    // elements that have an id: from_path({"tab-strip", {"tab", 3}}).
    static GlobalElementId from_path(std::initializer_list<ElementId> path);

    friend bool operator==(GlobalElementId, GlobalElementId) = default;
};

} // namespace vumo::gui

template<> struct std::hash<vumo::gui::GlobalElementId> {
    size_t operator()(vumo::gui::GlobalElementId id) const noexcept { return static_cast<size_t>(id.value); }
};

template<> struct fmt::formatter<vumo::gui::ElementId> : fmt::formatter<std::string_view> {
    auto format(vumo::gui::ElementId const& id, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(id.to_string(), context);
    }
};
