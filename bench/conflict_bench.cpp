// Planning the names of a copy of 10,000 files into a folder of 10,000 names, against the bare
// system calls the planning cannot avoid, in one run:
//   bench_conflicts.exe WORK
// In the folder WORK it makes 10,000 empty source files and two destinations of 10,000 names:
// one where no source's name is taken, one where every name is. Timed:
//   floor               the destination listed once and each source's facts read once;
//   planned             the walk, the answers (every item kept beside the existing one, answered
//                       at once) and the engine's request with its free names;
//   run again           the same with the 10,000 answers remembered from the first run.
// Goal: each plan under 1 s.

#include "bench/timed_step.h"
#include "core/fs/windows_file_system.h"
#include "core/model/entry.h"
#include "fileops/conflict_answers.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::fileops;
using vumo::bench::timed_step;

namespace {

constexpr size_t count = 10000;

std::vector<std::string> make_files(std::string const& folder, char letter)
{
    CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr);
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        paths.push_back(fmt::format("{}\\{}{:05}.dat", folder, letter, i));
        UniqueFile file(CreateFileW(to_wide_nul(paths.back()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return paths;
}

void floor(std::vector<std::string> const& sources, std::string const& dest)
{
    WIN32_FIND_DATAW data;
    size_t listed = 0;
    UniqueFind find(FindFirstFileW(to_wide_nul(dest + "\\*").c_str(), &data));
    if (find)
        while (FindNextFileW(find.get(), &data))
            ++listed;
    WIN32_FILE_ATTRIBUTE_DATA facts;
    for (auto const& source : sources)
        GetFileAttributesExW(to_wide_nul(source).c_str(), GetFileExInfoStandard, &facts);
    if (listed < count)
        fmt::print("  (listed {} names)\n", listed);
}

// Plans the copy, keeping both items of every conflict; the conflicts it asked about.
std::vector<RememberedAnswer> plan(
    std::vector<std::string> const& sources, std::string const& dest, std::vector<RememberedAnswer> const& remembered)
{
    std::vector<RememberedAnswer> asked;
    AskConflicts const keep_both = [&](ConflictQuestion question) {
        for (auto const& conflict : question.plan->conflicts)
            asked.push_back({ conflict, 0 });
        return question.reply.send(ConflictAnswers(question.plan->conflicts.size(), 0));
    };
    auto const planned = plan_conflicts(FileOpKind::Copy { sources, dest }, *core::local_file_system(),
        std::make_shared<OpProgress>(), keep_both, remembered);
    auto const* op = std::get_if<FileOp>(&planned);
    if (!op || op->steps.size() != sources.size())
        fmt::print("  (not planned: {} steps)\n", op ? op->steps.size() : 0);
    return asked;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: bench_conflicts WORK\n");
        return 2;
    }
    std::string const work = argv[1];
    CreateDirectoryW(to_wide_nul(work).c_str(), nullptr);
    auto const sources = make_files(work + "\\src", 'f');
    std::string const free_dest = work + "\\other-names";
    std::string const taken_dest = work + "\\same-names";
    make_files(free_dest, 'g');
    make_files(taken_dest, 'f');

    fmt::print("== 10,000 sources into a folder of 10,000 other names\n");
    double const free_floor = timed_step("floor: list + facts", [&] { floor(sources, free_dest); });
    // Where a plan's time goes: the file system's listings as the walk asks for them.
    timed_step(
        "  its listing of the destination", [&] { (void)list_by_name_key(*core::local_file_system(), free_dest); });
    timed_step("  its listing of the sources' folder",
        [&] { (void)list_by_name_key(*core::local_file_system(), work + "\\src"); });
    double const free_plan = timed_step("planned", [&] { plan(sources, free_dest, {}); });
    fmt::print("{:<34} {:8.2f} x floor\n", "", free_plan / free_floor);

    fmt::print("== 10,000 sources into a folder of the same 10,000 names\n");
    double const taken_floor = timed_step("floor: list + facts", [&] { floor(sources, taken_dest); });
    std::vector<RememberedAnswer> remembered;
    double const taken_plan
        = timed_step("planned, all kept beside", [&] { remembered = plan(sources, taken_dest, {}); });
    fmt::print("{:<34} {:8.2f} x floor\n", "", taken_plan / taken_floor);
    double const again = timed_step("run again, answers remembered", [&] {
        if (!plan(sources, taken_dest, remembered).empty())
            fmt::print("  (asked again)\n");
    });
    fmt::print("{:<34} {:8.2f} x floor\n", "", again / taken_floor);
    if (remembered.size() != count)
        fmt::print("  ({} conflicts asked)\n", remembered.size());
    return 0;
}
