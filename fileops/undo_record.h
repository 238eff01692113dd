#pragma once

// What an operation did, so that it can be undone: the journal the engine keeps while items are
// handled, and the record that goes back to the application with the outcome.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vumo::fileops {

// What became of one item. A rename, a move and a recycle are all moves; an item deleted for good
// leaves no entry.
struct JournalEntry {
    struct Created {
        std::string path;
        friend bool operator==(Created const&, Created const&) = default;
    };
    struct Moved {
        std::string from; // the path the item had
        std::string to; // where it is now: its path, or the shell's parsing name of a recycled item
        friend bool operator==(Moved const&, Moved const&) = default;
    };
    std::variant<Created, Moved> value;

    static JournalEntry created(std::string path) { return { Created { std::move(path) } }; }
    static JournalEntry moved(std::string from, std::string to) { return { Moved { std::move(from), std::move(to) } }; }
    Created const* as_created() const { return std::get_if<Created>(&value); }
    Moved const* as_moved() const { return std::get_if<Moved>(&value); }

    friend bool operator==(JournalEntry const&, JournalEntry const&) = default;
};

// One moved, renamed or recycled item as undo needs it.
struct MovedItem {
    std::string current; // where the item is now (valid UTF-8 text)
    std::string folder; // the folder it came from
    std::string name; // the name it had there (valid UTF-8 text)

    friend bool operator==(MovedItem const&, MovedItem const&) = default;
};

// An item's old path and the text of its new place.
struct MovedPair {
    std::string from;
    std::string to;
};

// Walks moved pairs and gives the record of each whose old path has both a parent folder and a
// file name; the others are skipped.
class MovedItemNamesWalk {
public:
    explicit MovedItemNamesWalk(std::vector<MovedPair> const& pairs)
        : m_pairs(pairs)
    {
    }
    std::optional<MovedItem> next();

private:
    std::vector<MovedPair> const& m_pairs;
    size_t m_next = 0;
};

std::vector<MovedItem> moved_item_records(std::vector<MovedPair> const& pairs);

class UndoRecord {
public:
    enum class Form : uint8_t {
        Nothing, // nothing was done that can be undone
        Created, // paths the operation made, in order
        Moves, // items it moved, renamed or recycled
        Untracked, // the run cannot say what it did, so nothing may be undone
    };

    static UndoRecord nothing() { return UndoRecord(Form::Nothing); }
    static UndoRecord untracked() { return UndoRecord(Form::Untracked); }
    static UndoRecord created(std::vector<std::string> paths);
    static UndoRecord moves(std::vector<MovedItem> items);

    Form form() const { return m_form; }
    std::vector<std::string> const& created_paths() const { return m_created; }
    std::vector<MovedItem> const& moved_items() const { return m_moves; }

    friend bool operator==(UndoRecord const&, UndoRecord const&) = default;

private:
    explicit UndoRecord(Form form)
        : m_form(form)
    {
    }
    Form m_form;
    std::vector<std::string> m_created;
    std::vector<MovedItem> m_moves;
};

// The record of a journal: Nothing when it is empty, Created when it holds only created paths,
// else Moves with its moves (created paths dropped), or Nothing when no move has a parent folder
// and a name.
UndoRecord undo_record_from_journal(std::vector<JournalEntry> const& journal);

// The records of two engine runs of one request: Untracked with anything gives Untracked; Nothing
// gives the other record; two of the same form their concatenation, first then second; Created
// with Moves gives Untracked.
UndoRecord join_engine_undo_records(UndoRecord first, UndoRecord const& second);

// The engine's record of a request with the items a fast path moved itself: an Untracked engine
// record drops them; a Moves record gets them appended; any other record is replaced by them when
// there are any.
UndoRecord merge_undo_records(UndoRecord engine, std::vector<MovedItem> moved);

} // namespace vumo::fileops
