// Building the name index: from a volume listing of 1,000,000 records (the goal is under a
// second), and by walking, both over folders held in memory (the cost of the walk itself: worker
// threads, queues, adding) and over a real folder of 100,000 files on disk when the test folders
// have been made (build/test-folders/files-100k).

#include "core/fs/windows_file_system.h"
#include "core/index/build.h"
#include "core/tests/index_walk_fakes.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vumo::core;
using namespace vumo::core::index;

// Folders of twenty items, one in five a folder, in the order a listing gives them: a folder's
// record before its children, the children of one folder together. Names repeat across folders.
std::vector<Listed> const& listing()
{
    static std::vector<Listed> const made = [] {
        std::mt19937 random(7);
        char const* stems[] = { "report", "IMG_", "setup", "index", "notes", "main", "README", "data", "报告", "照片" };
        char const* extensions[] = { ".txt", ".jpg", ".docx", ".cpp", ".h", ".png", ".pdf", ".json", "", ".mp4" };
        std::vector<Listed> list;
        list.reserve(1'000'000);
        std::vector<uint32_t> folders { Listed::in_root };
        for (size_t f = 0; f < folders.size() && list.size() < 1'000'000; ++f) {
            for (int i = 0; i < 20 && list.size() < 1'000'000; ++i) {
                bool const folder = random() % 5 == 0;
                std::string name = stems[random() % 10];
                name += std::to_string(random() % (folder ? 50 : 5000));
                if (!folder)
                    name += extensions[random() % 10];
                if (folder)
                    folders.push_back(static_cast<uint32_t>(list.size()));
                list.push_back({ folders[f], std::move(name), folder ? 0x10u : 0x20u,
                    folder ? 0 : random() % 10'000'000, 1'700'000'000, false });
            }
        }
        return list;
    }();
    return made;
}

IoResult<void> deliver(std::string_view, ListingBatchStep const& step)
{
    auto const& records = listing();
    for (size_t at = 0; at < records.size(); at += 4096) {
        if (!step(std::span(records).subspan(at, std::min<size_t>(4096, records.size() - at))))
            break;
    }
    return {};
}

// With range 1, the build is told the sizes of the index it replaces, as a rebuild is.
void BM_BuildFromListing(benchmark::State& state)
{
    listing();
    std::atomic<bool> cancel { false };
    for (auto _ : state) {
        BuildProgress progress;
        if (state.range(0) != 0) {
            progress.expected_entries = listing().size() + 1;
            progress.expected_name_bytes = 10'500'000;
        }
        auto index = build_index(
            std::make_shared<vumo::test::FakeFolders>(), { "C:\\" }, 1, cancel, progress, nullptr, {}, deliver);
        benchmark::DoNotOptimize(index.entry_count());
    }
    state.counters["entries"] = double(listing().size() + 1);
}
BENCHMARK(BM_BuildFromListing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same kind of tree, 200,000 items, as folders listed through the FileSystem interface.
std::shared_ptr<vumo::test::FakeFolders> const& memory_folders()
{
    static auto const made = [] {
        auto folders = std::make_shared<vumo::test::FakeFolders>();
        std::vector<std::string> paths { "C:\\" };
        size_t items = 0;
        for (size_t f = 0; f < paths.size() && items < 200'000; ++f) {
            std::vector<vumo::test::FakeItem> children;
            for (int i = 0; i < 20; ++i, ++items) {
                bool const folder = i % 5 == 0;
                std::string name = fmt::format("{}{}", folder ? "dir" : "file", items);
                if (folder)
                    paths.push_back(fmt::format("{}{}{}", paths[f], paths[f].ends_with('\\') ? "" : "\\", name));
                children.push_back(folder ? vumo::test::fake_folder(name) : vumo::test::fake_file(name + ".txt", 10));
            }
            folders->add(paths[f], std::move(children));
        }
        return folders;
    }();
    return made;
}

void BM_WalkInMemory(benchmark::State& state)
{
    memory_folders();
    std::atomic<bool> cancel { false };
    for (auto _ : state) {
        BuildProgress progress;
        auto index = build_index(memory_folders(), { "C:\\" }, static_cast<unsigned>(state.range(0)), cancel, progress,
            nullptr, {}, decline_listing);
        state.counters["entries"] = index.entry_count();
    }
}
BENCHMARK(BM_WalkInMemory)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WalkRealFolder(benchmark::State& state)
{
    std::string folder;
    for (auto candidate :
        { "test-folders/files-100k", "../test-folders/files-100k", "build/test-folders/files-100k" }) {
        if (std::filesystem::exists(candidate))
            folder = std::filesystem::absolute(candidate).string();
    }
    if (folder.empty()) {
        state.SkipWithError("no test-folders/files-100k here");
        return;
    }
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::atomic<bool> cancel { false };
    for (auto _ : state) {
        BuildProgress progress;
        auto index = build_index(local_file_system(), { folder }, 4, cancel, progress, nullptr, {}, decline_listing);
        state.counters["entries"] = index.entry_count();
    }
}
BENCHMARK(BM_WalkRealFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
