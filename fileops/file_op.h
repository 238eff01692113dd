#pragma once

// A file operation as the user asked for it (FileOpKind), and as the engine receives it once the
// name conflicts of a copy or move are planned (FileOp). Both are plain values: they own their
// paths and names, are copied where a second owner needs them and are sent between threads by
// value. Paths are WTF-8, as the file system gives them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vumo::fileops {

struct RenamePair {
    std::string item;
    std::string new_name;
    friend bool operator==(RenamePair const&, RenamePair const&) = default;
};

// The request as asked, with its operands. The tag values are fixed: readers match on them.
class FileOpKind {
public:
    enum class Tag : uint8_t {
        Copy = 0,
        Move = 1,
        Delete = 2,
        Rename = 3,
        RenameMany = 4,
        NewFolder = 5,
        NewFile = 6,
    };
    struct Copy {
        std::vector<std::string> items;
        std::string dest; // the destination folder itself
        friend bool operator==(Copy const&, Copy const&) = default;
    };
    struct Move {
        std::vector<std::string> items;
        std::string dest;
        friend bool operator==(Move const&, Move const&) = default;
    };
    struct Delete {
        std::vector<std::string> items;
        bool recycle = true; // false: for good
        friend bool operator==(Delete const&, Delete const&) = default;
    };
    struct Rename {
        std::string item;
        std::string new_name;
        friend bool operator==(Rename const&, Rename const&) = default;
    };
    struct RenameMany {
        std::vector<RenamePair> renames;
        friend bool operator==(RenameMany const&, RenameMany const&) = default;
    };
    struct NewFolder {
        std::string parent;
        std::string name;
        friend bool operator==(NewFolder const&, NewFolder const&) = default;
    };
    struct NewFile {
        std::string parent;
        std::string name;
        friend bool operator==(NewFile const&, NewFile const&) = default;
    };
    // In the order of Tag.
    using Value = std::variant<Copy, Move, Delete, Rename, RenameMany, NewFolder, NewFile>;

    FileOpKind(Value value)
        : m_value(std::move(value))
    {
    }
    template<class T>
    requires std::is_constructible_v<Value, T&&> &&(!std::is_same_v<std::remove_cvref_t<T>, Value>)&&(
        !std::is_same_v<std::remove_cvref_t<T>, FileOpKind>)FileOpKind(T&& value)
        : m_value(std::forward<T>(value))
    {
    }

    Tag tag() const { return static_cast<Tag>(m_value.index()); }
    Value const& value() const { return m_value; }
    Value& value() { return m_value; }
    template<class T> T const* get() const { return std::get_if<T>(&m_value); }
    template<class T> T* get() { return std::get_if<T>(&m_value); }

    // The items of a copy, move or delete; empty for the other kinds.
    std::vector<std::string> const& items() const;
    // The destination of a copy or move.
    std::optional<std::string_view> dest() const;
    bool is_recycle() const;
    bool is_permanent_delete() const;

    friend bool operator==(FileOpKind const&, FileOpKind const&) = default;

private:
    Value m_value;
};

// The translation key of the kind's label: "op.copy", "op.move", "op.recycle",
// "op.delete_permanently", "op.rename", "op.new_folder" or "op.new_file".
std::string_view file_op_label_key(FileOpKind const& kind);

// Every path the kind touches: a copy's or move's items followed by its destination, a delete's
// items, a rename's item, each renamed item, or the folder of a new item.
std::vector<std::string> file_op_sources(FileOpKind const& kind);

// How a transferred item is named in its target folder.
struct StepAction {
    enum class Kind : uint8_t {
        Plain, // the source's own name
        NewName, // `new_name`: a free name the plan chose
        Replace, // the source's own name, replacing the item there (it has a ReplaceGuard)
        BesideOriginal, // a copy into the item's own folder; the engine chooses the name
    };
    Kind kind = Kind::Plain;
    std::string new_name;

    static StepAction plain() { return {}; }
    static StepAction named(std::string name) { return { Kind::NewName, std::move(name) }; }
    static StepAction replace() { return { Kind::Replace, {} }; }
    static StepAction beside_original() { return { Kind::BesideOriginal, {} }; }

    friend bool operator==(StepAction const&, StepAction const&) = default;
};

// One item that the engine transfers on its own.
struct PlanStep {
    std::string source;
    std::string target_folder;
    StepAction action;

    // The target's path, known before the run for every action but BesideOriginal.
    std::optional<std::string> target_path() const;

    friend bool operator==(PlanStep const&, PlanStep const&) = default;
};

// An existing item that a Replace step overwrites, as it was when the plan was made. The engine
// lets the overwrite happen only while the item still matches.
struct ReplaceGuard {
    std::string path;
    uint64_t size = 0; // bytes
    std::optional<uint64_t> modified; // Windows file time, 100 ns units; absent when not known

    friend bool operator==(ReplaceGuard const&, ReplaceGuard const&) = default;
};

// The engine's request. For a copy or move, the planned steps; for every other kind, no steps and
// the kind performed as it is.
struct FileOp {
    std::vector<PlanStep> steps;
    std::vector<ReplaceGuard> replace_guards;
    // A move's source folders that the plan merged into an existing folder of the same name, or
    // that a fast path emptied; removed when the run is over, if empty.
    std::vector<std::string> merged_folders;
    FileOpKind kind;
    bool without_properties = false;
    // Existing items are replaced without asking.
    bool no_confirmation = false;
    // Files to delete once the operation is over (temporary files of a drop).
    std::vector<std::string> leftover_files;

    friend bool operator==(FileOp const&, FileOp const&) = default;
};

// A request with no steps: how a kind other than copy and move reaches the engine.
FileOp file_op_of(FileOpKind kind);

// A copy of `op` carrying `steps` in place of its own.
FileOp file_op_with_items(FileOp const& op, std::vector<PlanStep> steps);

// The steps of a copy or move made straight from its items, for a request whose conflicts were not
// planned: each item into the destination under its own name; an item already in the destination
// is copied beside itself or, for a move, left out. Other kinds give a request without steps.
FileOp prepare_engine_plan(FileOpKind const& kind);

} // namespace vumo::fileops
