#pragma once

// The entries of the taskbar jump list: shell link objects held in memory (never link files) that
// start the program's own executable with an argument, and categories of folder links built from
// lists of paths. The caller has entered COM on its thread (a single-threaded apartment).

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct IShellLinkW;
struct IObjectArray;
struct IObjectCollection;

namespace vumo {

struct JumpListIcon {
    std::string path;
    int index = 0;
};

// A link to `target` with its arguments, title (shown) and description (the tooltip), or null.
// A description or icon the link refuses is left out. The caller owns the reference.
IShellLinkW* new_jump_list_link(std::string_view target, std::string_view arguments, std::string_view title,
    std::string_view description, JumpListIcon const& icon);

struct JumpListContext {
    std::set<std::string> removed; // argument texts of destinations the user removed
    std::string executable;
    JumpListIcon icon;
};

// The collection the links are put in; tests give their own.
using ObjectCollectionMaker = std::function<IObjectCollection*()>;
ObjectCollectionMaker system_object_collection();

// Up to 8 links, one per path that the user did not remove and that is not excluded, each opening
// the path in the program; null when none results. The caller owns the reference.
IObjectArray* jump_list_category(JumpListContext const& context, std::vector<std::string> const& paths,
    std::vector<std::string> const& excluded, ObjectCollectionMaker const& make = system_object_collection());

} // namespace vumo
