// Recycling against the bare system calls its work cannot avoid, in one run:
//   bench_recycle.exe WORK [--small-only | --folder-only]
// In the folder WORK (on the volume to measure) it makes a bin folder and, for 1,000 and 10,000
// files of 4 KiB and for one folder of 10,000 files:
//   fast recycle        into the fixture bin (admitted with a large maximum, Windows' count taken
//                       as checked), through fast_recycle_items;
//   floor               per item a new record file written and the item renamed into a bin folder,
//                       the calls every recycle into a bin makes (for the folder: its size walk,
//                       which a recycle cannot skip, and again with its record and rename into
//                       the same bin);
//   SHFileOperationW    the same items recycled by the shell in one call.
// Then the usage count of a bin folder of 10,000 records, cold and again with its cache file,
// beside a bare listing of the folder. Each line: what, seconds, the peak working set in MiB.

#include "bench/timed_step.h"
#include "core/fs/windows_file_system.h"
#include "fileops/bin_size_rule.h"
#include "fileops/bin_usage_count.h"
#include "fileops/fast_recycle.h"
#include "fileops/recycle_bin.h"
#include "fileops/recycle_record.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::fileops;
using vumo::bench::timed_step;

namespace {

void write_bytes(std::string const& path, std::string const& bytes)
{
    UniqueFile file(CreateFileW(
        to_wide_nul(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// `count` files of 4 KiB in a new folder; their paths.
std::vector<std::string> make_files(std::string const& folder, size_t count)
{
    CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr);
    std::string const bytes(4096, 'x');
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        paths.push_back(fmt::format("{}\\f{:05}.dat", folder, i));
        write_bytes(paths.back(), bytes);
    }
    return paths;
}

FastRecycleSystem fixture_system(std::string const& root, std::string const& sid)
{
    auto system = FastRecycleSystem::system();
    system.enabled = [] { return true; };
    system.admit = [root, sid](std::string_view, std::string_view) {
        VolumeBin bin;
        auto folder = open_user_bin_folder(root, sid);
        if (!folder)
            return bin;
        bin.admission = BinAdmission::Admitted;
        bin.bin_folder = folder->path;
        bin.folder_handle = std::move(folder->handle);
        bin.capacity_mib = 1u << 30;
        return bin;
    };
    system.count_state = [] { return BinCountState::Verified; };
    system.too_big = [](std::string_view) { return false; };
    return system;
}

// Per item: a record written beside where it goes, and the rename.
void floor_recycle(std::vector<std::string> const& items, std::string const& bin)
{
    std::string const record(100, 'r');
    size_t i = 0;
    for (auto const& item : items) {
        write_bytes(fmt::format("{}\\$IF{:05}.dat", bin, i), record);
        MoveFileExW(to_wide_nul(item).c_str(), to_wide_nul(fmt::format("{}\\$RF{:05}.dat", bin, i)).c_str(), 0);
        ++i;
    }
}

void shell_recycle(std::vector<std::string> const& items)
{
    std::wstring list;
    for (auto const& item : items) {
        list += to_wide_nul(item).c_str();
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    SHFILEOPSTRUCTW op {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NO_UI;
    SHFileOperationW(&op);
}

void report(EngineOutcome const& outcome, size_t expected, std::string const& bin)
{
    size_t entries = 0;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(to_wide_nul(bin + "\\$R*").c_str(), &data));
    if (find)
        do
            ++entries;
        while (FindNextFileW(find.get(), &data));
    if (!outcome.clean() || entries < expected)
        fmt::print("  (outcome: {}, {} entries in the bin)\n",
            outcome.error         ? outcome.error->to_string()
                : outcome.aborted ? "stopped"
                                  : "ok",
            entries);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: bench_recycle WORK [--small-only]\n");
        return 2;
    }
    std::string const work = argv[1];
    bool const small_only = argc > 2 && std::string(argv[2]) == "--small-only";
    bool const folder_only = argc > 2 && std::string(argv[2]) == "--folder-only";
    auto const sid = process_user_sid().value_or("S-1-5-21-0-0-0-1000");
    std::string const root = work + "\\";
    std::string const bins = work + "\\$Recycle.Bin";
    std::string const bin = bins + "\\" + sid;
    std::string const floor_bin = work + "\\floor-bin";
    for (auto const& folder : { work, bins, bin, floor_bin })
        CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr);
    auto const system = fixture_system(root, sid);

    std::vector<size_t> counts;
    if (!folder_only)
        counts.push_back(1000);
    if (!small_only && !folder_only)
        counts.push_back(10000);
    for (size_t const count : counts) {
        fmt::print("== {} files of 4 KiB\n", count);
        auto const ours = make_files(fmt::format("{}\\ours-{}", work, count), count);
        auto const bare = make_files(fmt::format("{}\\floor-{}", work, count), count);
        auto const shell = make_files(fmt::format("{}\\shell-{}", work, count), count);
        timed_step("fast recycle", [&] {
            report(fast_recycle_items(
                       file_op_of(FileOpKind::Delete { ours, true }), nullptr, std::make_shared<OpProgress>(), system),
                count, bin);
        });
        timed_step("floor: record + rename", [&] { floor_recycle(bare, floor_bin); });
        timed_step("SHFileOperationW", [&] { shell_recycle(shell); });
    }

    if (!small_only || folder_only) {
        fmt::print("== a folder of 10,000 files of 4 KiB\n");
        std::string const folder = work + "\\tree";
        std::string const floor_folder = work + "\\floor-tree";
        make_files(folder, 10000);
        make_files(floor_folder, 10000);
        double const walk = timed_step("floor: its size walk",
            [&] { (void)folder_content_size(*core::local_file_system(), folder, ~uint64_t { 0 }); });
        // What every recycle of a folder does: its size walk, then a record and a rename into the
        // same bin folder the program uses, so that both pay alike for a bin holding many names.
        double const walk_and_move = timed_step("floor: walk + record + rename", [&] {
            (void)folder_content_size(*core::local_file_system(), floor_folder, ~uint64_t { 0 });
            write_bytes(bin + "\\$IFLOOR0", std::string(100, 'r'));
            MoveFileExW(to_wide_nul(floor_folder).c_str(), to_wide_nul(bin + "\\$RFLOOR0").c_str(), 0);
        });
        double const ours = timed_step("fast recycle", [&] {
            report(fast_recycle_items(file_op_of(FileOpKind::Delete { { folder }, true }), nullptr,
                       std::make_shared<OpProgress>(), system),
                1, bin);
        });
        fmt::print("{:<34} {:8.2f} x its size walk (goal at most 1.5), {:.2f} x walk + record + rename\n", "",
            ours / walk, ours / walk_and_move);
        std::string const shell_folder = work + "\\shell-tree";
        make_files(shell_folder, 10000);
        timed_step("SHFileOperationW", [&] { shell_recycle({ shell_folder }); });
    }

    if (folder_only)
        return 0;

    fmt::print("== usage of a bin of 10,000 records\n");
    std::string const records = work + "\\$Recycle.Bin\\S-1-5-21-9-9-9-1000";
    std::string const cache = work + "\\usage-cache";
    CreateDirectoryW(to_wide_nul(records).c_str(), nullptr);
    CreateDirectoryW(to_wide_nul(cache).c_str(), nullptr);
    for (size_t i = 0; i < 10000; ++i)
        write_bytes(fmt::format("{}\\$IU{:05}.dat", records, i),
            write_recycle_record({ 4096, 0x01DA'0000'0000'0000, fmt::format("C:\\old\\f{}.dat", i) }));
    auto count_usage = [&] {
        BinUsageRegistry registry(cache, core::local_file_system());
        auto const reading = read_bin_usage(*registry.usage_for(records));
        if (reading.status != BinUsageStatus::Ready || reading.total != 4096u * 10000)
            fmt::print("  (usage not counted: {})\n", reading.total);
    };
    timed_step("floor: listing the folder", [&] {
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileW(to_wide_nul(records + "\\*").c_str(), &data));
        if (find)
            while (FindNextFileW(find.get(), &data)) { }
    });
    double const cold = timed_step("usage, cold", count_usage);
    double const cached = timed_step("usage, with its cache file", count_usage);
    fmt::print("{:<34} {:8.3f} (goal at most 0.1)\n", "cached / cold", cached / cold);
    return 0;
}
