#include "fileops/file_op.h"

#include "core/fs/local_paths.h"
#include "core/location/remote_address.h"
#include "fileops/path_join.h"

namespace vumo::fileops {

namespace {

std::vector<std::string> const no_items;

template<class... Fs> struct Overloaded : Fs... {
    using Fs::operator()...;
};

} // namespace

std::vector<std::string> const& FileOpKind::items() const
{
    if (auto const* copy = get<Copy>())
        return copy->items;
    if (auto const* move = get<Move>())
        return move->items;
    if (auto const* deletion = get<Delete>())
        return deletion->items;
    return no_items;
}

std::optional<std::string_view> FileOpKind::dest() const
{
    if (auto const* copy = get<Copy>())
        return copy->dest;
    if (auto const* move = get<Move>())
        return move->dest;
    return std::nullopt;
}

bool FileOpKind::is_recycle() const
{
    auto const* deletion = get<Delete>();
    return deletion && deletion->recycle;
}

bool FileOpKind::is_permanent_delete() const
{
    auto const* deletion = get<Delete>();
    return deletion && !deletion->recycle;
}

std::string_view file_op_label_key(FileOpKind const& kind)
{
    switch (kind.tag()) {
    case FileOpKind::Tag::Copy:
        return "op.copy";
    case FileOpKind::Tag::Move:
        return "op.move";
    case FileOpKind::Tag::Delete:
        return kind.is_recycle() ? "op.recycle" : "op.delete_permanently";
    case FileOpKind::Tag::Rename:
    case FileOpKind::Tag::RenameMany:
        return "op.rename";
    case FileOpKind::Tag::NewFolder:
        return "op.new_folder";
    case FileOpKind::Tag::NewFile:
        return "op.new_file";
    }
    return "op.copy";
}

std::vector<std::string> file_op_sources(FileOpKind const& kind)
{
    return std::visit(Overloaded {
                          [](FileOpKind::Copy const& copy) {
                              auto sources = copy.items;
                              sources.push_back(copy.dest);
                              return sources;
                          },
                          [](FileOpKind::Move const& move) {
                              auto sources = move.items;
                              sources.push_back(move.dest);
                              return sources;
                          },
                          [](FileOpKind::Delete const& deletion) { return deletion.items; },
                          [](FileOpKind::Rename const& rename) { return std::vector { rename.item }; },
                          [](FileOpKind::RenameMany const& many) {
                              std::vector<std::string> sources;
                              for (auto const& pair : many.renames)
                                  sources.push_back(pair.item);
                              return sources;
                          },
                          [](FileOpKind::NewFolder const& folder) { return std::vector { folder.parent }; },
                          [](FileOpKind::NewFile const& file) { return std::vector { file.parent }; },
                      },
        kind.value());
}

std::optional<std::string> PlanStep::target_path() const
{
    switch (action.kind) {
    case StepAction::Kind::NewName:
        return path_join(target_folder, action.new_name);
    case StepAction::Kind::Plain:
    case StepAction::Kind::Replace: {
        auto const name = core::last_component(source);
        if (name.empty())
            return std::nullopt;
        return path_join(target_folder, name);
    }
    case StepAction::Kind::BesideOriginal:
        break;
    }
    return std::nullopt;
}

FileOp file_op_of(FileOpKind kind) { return FileOp { {}, {}, {}, std::move(kind), false, false, {} }; }

FileOp file_op_with_items(FileOp const& op, std::vector<PlanStep> steps)
{
    FileOp copy = op;
    copy.steps = std::move(steps);
    return copy;
}

FileOp prepare_engine_plan(FileOpKind const& kind)
{
    FileOp plan = file_op_of(kind);
    auto const dest = kind.dest();
    if (!dest)
        return plan;
    bool const is_move = kind.tag() == FileOpKind::Tag::Move;
    auto const dest_key = core::location_lookup_key(*dest);
    for (auto const& item : kind.items()) {
        bool const in_dest = core::location_lookup_key(core::parent_folder(item)) == dest_key;
        if (in_dest && is_move)
            continue;
        plan.steps.push_back(
            { item, std::string(*dest), in_dest ? StepAction::beside_original() : StepAction::plain() });
    }
    return plan;
}

} // namespace vumo::fileops
