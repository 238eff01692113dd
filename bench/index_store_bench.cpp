// Costs of the name index's storage on 1,000,000 entries: filling the columns as a build does,
// writing the index file, checking a file image as a load does, and the child lists made when an
// index is installed. The counters give the bytes per entry beside the names and the file size.

#include "core/index/persist.h"
#include "core/index/tree.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vumo::core::index;

struct Item {
    uint32_t parent;
    std::string name;
    uint8_t kind;
    uint64_t size;
};

// A volume of folders about six deep with twenty items each, one in five a folder; names as
// users and tools make them, many repeated across folders, a few Chinese.
std::vector<Item> const& items()
{
    static std::vector<Item> const made = [] {
        std::mt19937 random(7);
        char const* stems[] = { "report", "IMG_", "setup", "index", "notes", "main", "README", "data", "报告", "照片" };
        char const* extensions[] = { ".txt", ".jpg", ".docx", ".cpp", ".h", ".png", ".pdf", ".json", "", ".mp4" };
        std::vector<Item> list;
        list.reserve(1'000'000);
        list.push_back({ no_parent, "C:\\", kind::folder, 0 });
        std::vector<uint32_t> folders { 0 };
        for (size_t f = 0; list.size() < 1'000'000; ++f) {
            uint32_t const parent = folders[f % folders.size()];
            for (int i = 0; i < 20 && list.size() < 1'000'000; ++i) {
                bool const folder = random() % 5 == 0;
                std::string name = stems[random() % 10];
                name += std::to_string(random() % (folder ? 50 : 5000));
                if (!folder)
                    name += extensions[random() % 10];
                if (folder)
                    folders.push_back(static_cast<uint32_t>(list.size()));
                list.push_back({ parent, std::move(name), folder ? kind::folder : uint8_t(0), random() % 10'000'000 });
            }
        }
        return list;
    }();
    return made;
}

GlobalIndex build()
{
    GlobalIndex index;
    index.roots = { "C:\\" };
    index.name_dedup.emplace();
    for (auto const& item : items())
        push_entry(index, item.parent, item.name, item.kind, item.size, 1'700'000'000, 0);
    index.name_dedup.reset();
    return index;
}

GlobalIndex const& built()
{
    static GlobalIndex const index = build();
    return index;
}

std::vector<uint8_t> image_of(GlobalIndex const& index)
{
    std::vector<uint8_t> bytes;
    auto written = write_index_file(index, [&](std::span<uint8_t const> piece) -> vumo::Result<void> {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return {};
    });
    if (!written)
        std::abort();
    return bytes;
}

void BM_PushEntries(benchmark::State& state)
{
    items();
    for (auto _ : state) {
        auto index = build();
        benchmark::DoNotOptimize(index.entry_count());
        state.counters["names_bytes_per_entry"] = double(index.names.size()) / index.entry_count();
        double const columns = index.entries.size() * 8.0 + index.sizes.size() * 4.0 + index.mtimes.size() * 4.0
            + index.attributes.size() + index.large_size_entries.size() * 12.0 + index.name_block_offsets.size() * 4.0;
        state.counters["column_bytes_per_entry"] = columns / index.entry_count();
    }
}
BENCHMARK(BM_PushEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteFileImage(benchmark::State& state)
{
    auto const& index = built();
    for (auto _ : state) {
        auto bytes = image_of(index);
        state.counters["file_bytes"] = double(bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_WriteFileImage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckFileImage(benchmark::State& state)
{
    auto const map = std::make_shared<BufferIndexMap>(image_of(built()));
    for (auto _ : state) {
        auto index = index_from_map(map);
        if (!index)
            std::abort();
        benchmark::DoNotOptimize(index->entry_count());
    }
}
BENCHMARK(BM_CheckFileImage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ChildLists(benchmark::State& state)
{
    auto const& index = built();
    for (auto _ : state) {
        auto lists = make_child_lists(index);
        benchmark::DoNotOptimize(lists.children.data());
    }
}
BENCHMARK(BM_ChildLists)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WalkSubtrees(benchmark::State& state)
{
    auto const& index = built();
    std::vector<std::string> const folders = { "C:\\", entry_path(index, 1000), entry_path(index, 500'000) };
    std::atomic<bool> cancel = false;
    for (auto _ : state) {
        auto found = walk_index_subtrees(index, folders, cancel);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_WalkSubtrees)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
