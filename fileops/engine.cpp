#include "fileops/engine.h"

#include <algorithm>

namespace vumo::fileops {

namespace {

thread_local bool t_quiet_engine = false;

} // namespace

QuietEngineScope::QuietEngineScope()
    : m_previous(std::exchange(t_quiet_engine, true))
{
}

QuietEngineScope::~QuietEngineScope() { t_quiet_engine = m_previous; }

bool quiet_engine() { return t_quiet_engine; }

uint32_t engine_flags(FileOp const& request, bool elevated, bool quiet)
{
    constexpr uint32_t rename_on_collision = 0x8;
    constexpr uint32_t no_confirmation = 0x10;
    constexpr uint32_t no_confirm_mkdir = 0x200;
    constexpr uint32_t allow_undo = 0x40;
    constexpr uint32_t recycle_on_delete = 0x80000;
    constexpr uint32_t want_nuke_warning = 0x4000;
    constexpr uint32_t elevated_flags
        = 0x10000614; // REQUIREELEVATION | NOERRORUI | NOCONFIRMMKDIR | NOCONFIRMATION | SILENT
    constexpr uint32_t quiet_flags = 0x404; // NOERRORUI | SILENT

    uint32_t flags = 0;
    switch (request.kind.tag()) {
    case FileOpKind::Tag::Copy:
    case FileOpKind::Tag::Move: {
        bool const any_replace = std::any_of(request.steps.begin(), request.steps.end(),
            [](PlanStep const& step) { return step.action.kind == StepAction::Kind::Replace; });
        flags = no_confirm_mkdir | (any_replace ? no_confirmation : rename_on_collision);
        if (request.no_confirmation)
            flags |= no_confirmation;
        break;
    }
    case FileOpKind::Tag::Delete:
        flags = request.kind.is_recycle() ? (allow_undo | recycle_on_delete | (elevated ? want_nuke_warning : 0))
                                          : no_confirmation;
        break;
    case FileOpKind::Tag::Rename:
    case FileOpKind::Tag::RenameMany:
        flags = 0;
        break;
    case FileOpKind::Tag::NewFolder:
    case FileOpKind::Tag::NewFile:
        flags = rename_on_collision;
        break;
    }
    if (elevated)
        flags |= elevated_flags;
    if (quiet)
        flags |= quiet_flags;
    return flags;
}

} // namespace vumo::fileops
