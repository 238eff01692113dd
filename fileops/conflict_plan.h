#pragma once

// Before a copy or a move reaches the engine, its sources are walked against the destination:
// every source whose name is taken there, or by an earlier source of the same request, is a
// conflict for the user to answer; a folder meeting a folder of the same name is merged into it,
// its children examined the same way to any depth. Names are compared by their full Unicode lower
// case, so names that differ only in case clash; folders by their location key.
//
// Runs on the operation's thread and blocks it; the walk reads the stop request before each
// top-level source and each child of a merged folder.

#include "core/fs/file_system.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vumo::fileops {

// What a conflict shows and compares of one item.
struct ConflictFacts {
    uint64_t size = 0;
    std::optional<int64_t> modified; // file time
    bool is_folder = false; // a folder, or a link to one

    friend bool operator==(ConflictFacts const&, ConflictFacts const&) = default;
};

struct NameConflict {
    std::string source;
    ConflictFacts incoming;
    ConflictFacts existing; // the item holding the name, or the earlier source of that name
    std::string name; // the source's name; inside a merged folder, its path below the destination
    bool can_replace = false;

    friend bool operator==(NameConflict const&, NameConflict const&) = default;
};

struct PlanEntry {
    struct Plain {
        std::string source;
        std::string folder;
        friend bool operator==(Plain const&, Plain const&) = default;
    };
    // A copy made beside its source, named by the engine.
    struct BesideOriginal {
        std::string source;
        std::string folder;
        friend bool operator==(BesideOriginal const&, BesideOriginal const&) = default;
    };
    struct Conflict {
        size_t index = 0; // into the plan's conflicts
        std::string folder;
        friend bool operator==(Conflict const&, Conflict const&) = default;
    };
    struct Merge {
        std::string source;
        std::vector<PlanEntry> children;
        friend bool operator==(Merge const&, Merge const&) = default;
    };
    std::variant<Plain, BesideOriginal, Conflict, Merge> value;

    friend bool operator==(PlanEntry const&, PlanEntry const&) = default;
};

struct ConflictPlan {
    std::vector<PlanEntry> entries; // one per planned top-level source, in request order
    std::vector<NameConflict> conflicts;
    FileOpKind kind;
    std::map<std::string, std::set<std::string>> taken; // folder key to the name keys taken there
    bool merged = false;
};

// A name's key: its full Unicode lower case.
std::string name_key(std::string_view name);

// Whether two paths name the same components: "\\" and "/" and repeated separators do not
// matter, letter case does.
bool same_path_components(std::string_view a, std::string_view b);

// The entries of a folder by name key (a later one of the same key replaces the earlier); none
// when the folder cannot be listed or an entry fails.
std::optional<std::unordered_map<std::string, core::Entry>> list_by_name_key(
    core::FileSystem const& files, std::string_view folder);

// The plan of a copy or a move; other kinds pass with no entries. None when stopped.
std::optional<ConflictPlan> find_name_conflicts(
    FileOpKind const& request, core::FileSystem const& files, OpProgress* progress);

} // namespace vumo::fileops
