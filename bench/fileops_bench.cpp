// The file-operation engine against the bare system calls its work cannot avoid, in one run:
//   bench_fileops.exe copy SOURCE DEST [ROUTE]  the plain route (the runner), then the fast copy with
//                                             the volume facts of a local SSD forced, then a copy by
//                                             CopyFileW one file at a time (the floor); with ROUTE
//                                             (plain, fast or floor) only that one
//   bench_fileops.exe delete FOLDER COPY      permanent deletion of FOLDER by the engine, and of COPY
//                                             (the same tree) by DeleteFileW and RemoveDirectoryW
// Each line: what, seconds, and the peak working set of the process so far in MiB. The script
// bench/fileops_bench.sh makes the fixtures and compares with cp, xcopy, rd and rm.

#include "bench/timed_step.h"
#include "fileops/fast_copy.h"
#include "fileops/purge.h"
#include "fileops/runner.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>


#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::fileops;
using vumo::bench::timed_step;

namespace {


std::string joined(std::string const& folder, std::string const& name) { return folder + "\\" + name; }

// CopyFileW of every file, folders made as met: the calls any copy makes.
void floor_copy(std::string const& from, std::string const& to)
{
    CreateDirectoryW(to_wide_nul(to).c_str(), nullptr);
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(to_wide_nul(from + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
        nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return;
    do {
        std::wstring_view const name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        std::string const child = to_wtf8(name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            floor_copy(joined(from, child), joined(to, child));
        else
            CopyFileW(to_wide_nul(joined(from, child)).c_str(), to_wide_nul(joined(to, child)).c_str(), TRUE);
    } while (FindNextFileW(find.get(), &data));
}

void floor_delete(std::string const& folder)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(to_wide_nul(folder + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
        nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (find) {
        do {
            std::wstring_view const name(data.cFileName);
            if (name == L"." || name == L"..")
                continue;
            std::string const child = joined(folder, to_wtf8(name));
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                floor_delete(child);
            else
                DeleteFileW(to_wide_nul(child).c_str());
        } while (FindNextFileW(find.get(), &data));
        find.reset();
    }
    RemoveDirectoryW(to_wide_nul(folder).c_str());
}

void report(EngineOutcome const& outcome)
{
    if (!outcome.clean())
        fmt::print("  (outcome: {})\n", outcome.error ? outcome.error->to_string() : "stopped");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fmt::print(stderr, "usage: bench_fileops copy SOURCE DEST | delete FOLDER COPY\n");
        return 2;
    }
    std::string const what = argv[1];
    std::string const first = argv[2];
    std::string const second = argv[3];
    std::string const only = argc > 4 ? argv[4] : "";
    auto const runs = [&](std::string_view route) { return only.empty() || only == route; };
    if (what == "copy") {
        auto const name = std::string(first.substr(first.find_last_of('\\') + 1));
        CreateDirectoryW(to_wide_nul(second).c_str(), nullptr);
        std::string const plain_dest = joined(second, "plain");
        std::string const fast_dest = joined(second, "fast");
        std::string const floor_dest = joined(second, "floor");
        for (auto const& d : { plain_dest, fast_dest })
            CreateDirectoryW(to_wide_nul(d).c_str(), nullptr);

        if (runs("plain")) {
            auto progress = std::make_shared<OpProgress>();
            timed_step("plain route copy", [&] {
                report(perform_with_copy_engine(
                    file_op_of(FileOpKind::Copy { { first }, plain_dest }), nullptr, progress));
            });
            fmt::print("  progress: {} items, {} bytes\n", progress->items_done.load(), progress->bytes_done.load());
            // Each copy is removed before the next is timed: what it left unwritten in the system's
            // cache would otherwise be written out during the next one and slow it down.
            floor_delete(plain_dest);
        }

        if (runs("fast")) {
            FastCopySystem system;
            system.volume_facts = [](std::string_view root) -> std::optional<VolumeFacts> {
                return VolumeFacts { std::string(root), 0x00040000, true };
            };
            set_fast_copy_system_for_testing(system);
            auto fast_progress = std::make_shared<OpProgress>();
            timed_step("fast copy", [&] {
                report(perform_fast_copy(
                    prepare_engine_plan(FileOpKind::Copy { { first }, fast_dest }), nullptr, fast_progress));
            });
            set_fast_copy_system_for_testing(std::nullopt);
            floor_delete(fast_dest);
        }

        if (runs("floor"))
            timed_step("floor: CopyFileW", [&] {
                DWORD const attributes = GetFileAttributesW(to_wide_nul(first).c_str());
                if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    floor_copy(first, floor_dest);
                else {
                    CreateDirectoryW(to_wide_nul(floor_dest).c_str(), nullptr);
                    CopyFileW(to_wide_nul(first).c_str(), to_wide_nul(joined(floor_dest, name)).c_str(), TRUE);
                }
            });
        return 0;
    }
    if (what == "delete") {
        auto progress = std::make_shared<OpProgress>();
        timed_step("permanent delete", [&] {
            report(perform_with_copy_engine(file_op_of(FileOpKind::Delete { { first }, false }), nullptr, progress));
        });
        timed_step("floor: DeleteFileW", [&] { floor_delete(second); });
        return 0;
    }
    fmt::print(stderr, "unknown measurement {}\n", what);
    return 2;
}
