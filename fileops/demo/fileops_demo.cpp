// Shows the engine at work on this system: makes a small tree in the temporary folder, then
// copies, moves, renames, recycles and deletes it through the engine's one entry, printing each
// outcome and undo record. Run by CTest; exits non-zero when an operation fails.

#include "fileops/dispatch.h"
#include "fileops/engine.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <cstdio>

using namespace vumo;
using namespace vumo::fileops;

namespace {

void write(std::string const& path, std::string_view bytes)
{
    UniqueFile const file(CreateFileW(to_wide_nul(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string describe(UndoRecord const& record)
{
    switch (record.form()) {
    case UndoRecord::Form::Nothing:
        return "nothing to undo";
    case UndoRecord::Form::Untracked:
        return "untracked (nothing may be undone)";
    case UndoRecord::Form::Created: {
        std::string text = "created:";
        for (auto const& path : record.created_paths())
            text += "\n    " + path;
        return text;
    }
    case UndoRecord::Form::Moves: {
        std::string text = "moved:";
        for (auto const& item : record.moved_items())
            text += fmt::format("\n    {} (was {}\\{})", item.current, item.folder, item.name);
        return text;
    }
    }
    return "?";
}

bool run(char const* what, FileOpKind kind)
{
    auto progress = std::make_shared<OpProgress>();
    auto const outcome = dispatch_fast_path(file_op_of(std::move(kind)), nullptr, progress);
    fmt::print("{}: {}; {} items done\n  {}\n", what,
        outcome.error ? "failed: " + outcome.error->to_string() : (outcome.aborted ? "stopped" : "done"),
        progress->items_done.load(), describe(outcome.record));
    std::fflush(stdout);
    return outcome.clean();
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::string const root = fmt::format("{}vumo-fileops-demo-{}", to_utf8(temp), GetCurrentProcessId());
    for (auto const* folder : { "", "\\src", "\\src\\tree", "\\src\\tree\\sub", "\\dst" })
        CreateDirectoryW(to_wide_nul(root + folder).c_str(), nullptr);
    write(root + "\\src\\tree\\a.txt", "alpha");
    write(root + "\\src\\tree\\sub\\b.txt", "beta");
    write(root + "\\src\\loose.txt", "loose");

    fmt::print("engine route: {}\n",
        engine_route() == EngineRoute::Plain ? "plain (the copy engine is not there)" : "copy engine");
    bool ok = true;
    ok &= run("copy", FileOpKind::Copy { { root + "\\src\\tree", root + "\\src\\loose.txt" }, root + "\\dst" });
    ok &= run("copy beside itself", FileOpKind::Copy { { root + "\\src\\loose.txt" }, root + "\\src" });
    ok &= run("move", FileOpKind::Move { { root + "\\src\\tree" }, root + "\\dst\\tree\\sub" });
    ok &= run("rename", FileOpKind::Rename { root + "\\src\\loose.txt", "renamed.txt" });
    ok &= run("recycle", FileOpKind::Delete { { root + "\\src\\renamed.txt" }, true });
    ok &= run("delete for good", FileOpKind::Delete { { root }, false });
    return ok ? 0 : 1;
}
