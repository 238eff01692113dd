#include "fileops/undo_record.h"

#include "core/fs/local_paths.h"
#include "platform/utf.h"

namespace vumo::fileops {

std::optional<MovedItem> MovedItemNamesWalk::next()
{
    while (m_next < m_pairs.size()) {
        MovedPair const& pair = m_pairs[m_next++];
        std::string_view const name = core::last_component(pair.from);
        std::string_view const parent = core::parent_folder(pair.from);
        if (name.empty() || parent.empty() || parent == pair.from)
            continue;
        return MovedItem { to_valid_utf8(pair.to), std::string(parent), to_valid_utf8(name) };
    }
    return std::nullopt;
}

std::vector<MovedItem> moved_item_records(std::vector<MovedPair> const& pairs)
{
    std::vector<MovedItem> items;
    MovedItemNamesWalk walk(pairs);
    while (auto item = walk.next())
        items.push_back(std::move(*item));
    return items;
}

UndoRecord UndoRecord::created(std::vector<std::string> paths)
{
    UndoRecord record(Form::Created);
    record.m_created = std::move(paths);
    return record;
}

UndoRecord UndoRecord::moves(std::vector<MovedItem> items)
{
    UndoRecord record(Form::Moves);
    record.m_moves = std::move(items);
    return record;
}

UndoRecord undo_record_from_journal(std::vector<JournalEntry> const& journal)
{
    if (journal.empty())
        return UndoRecord::nothing();
    std::vector<std::string> created;
    std::vector<MovedPair> moved;
    for (auto const& entry : journal) {
        if (auto const* c = entry.as_created())
            created.push_back(c->path);
        else if (auto const* m = entry.as_moved())
            moved.push_back({ m->from, m->to });
    }
    if (moved.empty())
        return UndoRecord::created(std::move(created));
    auto items = moved_item_records(moved);
    if (items.empty())
        return UndoRecord::nothing();
    return UndoRecord::moves(std::move(items));
}

UndoRecord join_engine_undo_records(UndoRecord first, UndoRecord const& second)
{
    using Form = UndoRecord::Form;
    if (first.form() == Form::Untracked || second.form() == Form::Untracked)
        return UndoRecord::untracked();
    if (first.form() == Form::Nothing)
        return second;
    if (second.form() == Form::Nothing)
        return first;
    if (first.form() != second.form())
        return UndoRecord::untracked();
    if (first.form() == Form::Created) {
        auto paths = first.created_paths();
        paths.insert(paths.end(), second.created_paths().begin(), second.created_paths().end());
        return UndoRecord::created(std::move(paths));
    }
    auto items = first.moved_items();
    items.insert(items.end(), second.moved_items().begin(), second.moved_items().end());
    return UndoRecord::moves(std::move(items));
}

UndoRecord merge_undo_records(UndoRecord engine, std::vector<MovedItem> moved)
{
    if (engine.form() == UndoRecord::Form::Untracked)
        return engine;
    if (moved.empty())
        return engine;
    if (engine.form() == UndoRecord::Form::Moves) {
        auto items = engine.moved_items();
        items.insert(items.end(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
        return UndoRecord::moves(std::move(items));
    }
    return UndoRecord::moves(std::move(moved));
}

} // namespace vumo::fileops
