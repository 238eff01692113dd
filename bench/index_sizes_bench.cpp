// Folder sizes and recursive listings answered from a name index of 1,000,000 entries: the sizes
// of a drive root's subfolders (one pass over every entry), in plain and detailed form and with
// recent changes to apply; the listing of everything below the root through the child lists; and
// finding a deep folder's entry with and without child lists.

#include "core/index/sizes.h"
#include "core/index/subtree.h"
#include "core/index/tree.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace vumo::core::index;

constexpr uint32_t entry_target = 1'000'000;

// Folders breadth first, 24 items each, one in six a folder, so that every parent comes before
// its children and the tree runs about seven deep.
GlobalIndex const& sized_index()
{
    static GlobalIndex const made = [] {
        char const* extensions[] = { ".txt", ".jpg", ".cpp", ".mp4", ".zip", ".pdf", "" };
        GlobalIndex index;
        index.roots = { "C:\\" };
        index.name_dedup.emplace();
        push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0);
        std::vector<uint32_t> folders { 0 };
        uint32_t seed = 1;
        for (size_t f = 0; index.entry_count() < entry_target && f < folders.size(); ++f) {
            for (int i = 0; i < 24 && index.entry_count() < entry_target; ++i) {
                seed = seed * 1'103'515'245 + 12'345;
                bool const folder = i % 6 == 0;
                std::string name = (folder ? "folder" : "file") + std::to_string(i);
                if (!folder)
                    name += extensions[(seed >> 16) % 7];
                auto const pushed = push_entry(index, folders[f], name, folder ? kind::folder : uint8_t(0),
                    folder ? 0 : (seed >> 8) % 5'000'000, 1'700'000'000, 0);
                if (folder)
                    folders.push_back(pushed.entry);
            }
        }
        index.name_dedup.reset();
        index.child_lists = make_child_lists(index);
        return index;
    }();
    return made;
}

// A deep folder of the index, by path.
std::string const& deep_folder()
{
    static std::string const path = [] {
        GlobalIndex const& index = sized_index();
        uint32_t deepest = 0;
        for (uint32_t e = 0; e < index.entry_count(); ++e)
            if (index.entries[e].is_indexed_folder())
                deepest = e;
        return entry_path(index, deepest);
    }();
    return path;
}

std::atomic<bool> const not_cancelled = false;

void folder_sizes(benchmark::State& state, SizeDetail detail, size_t changes)
{
    GlobalIndex const& index = sized_index();
    IndexOverlay overlay;
    for (size_t c = 0; c < changes; ++c)
        record_change(overlay, "C:\\folder" + std::to_string(c % 4 * 6) + "\\new" + std::to_string(c) + ".txt",
            EntryMeta { .size = 100 });
    IndexOverlay const view = overlay_view_for_folder(overlay, "C:\\");
    for (auto _ : state) {
        auto sizes = index_folder_sizes(index, "C:\\", view, detail, 4096, not_cancelled);
        benchmark::DoNotOptimize(sizes);
    }
    state.counters["entries"] = index.entry_count();
}
BENCHMARK_CAPTURE(folder_sizes, totals, SizeDetail::Totals, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(folder_sizes, detailed, SizeDetail::Detailed, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(folder_sizes, totals_1000_changes, SizeDetail::Totals, 1000)->Unit(benchmark::kMillisecond);

void subtree_of_root(benchmark::State& state)
{
    static IndexReadiness readiness;
    static InstalledIndex installed;
    static vumo::Locked<IndexOverlay> overlay;
    readiness.root_index_states.with_locked([](auto& states) { states = { 2 }; });
    if (!installed.current())
        install_index(installed, sized_index());
    SubtreeSource const source { readiness, 1, std::nullopt, installed, overlay };
    uint64_t delivered_items = 0;
    for (auto _ : state) {
        bool delivered = false;
        auto live = list_index_subtree(
            source, "C:\\", ShowHidden::No, not_cancelled,
            [&](std::string_view, vumo::core::Entry const&) {
                ++delivered_items;
                return false;
            },
            delivered);
        benchmark::DoNotOptimize(live);
    }
    state.counters["items"] = benchmark::Counter(double(delivered_items), benchmark::Counter::kAvgIterations);
}
BENCHMARK(subtree_of_root)->Unit(benchmark::kMillisecond);

void resolve_deep_folder(benchmark::State& state, bool child_lists)
{
    static GlobalIndex const without = [] {
        GlobalIndex copy;
        copy.entries = sized_index().entries;
        copy.names = sized_index().names;
        copy.roots = sized_index().roots;
        return copy;
    }();
    GlobalIndex const& index = child_lists ? sized_index() : without;
    for (auto _ : state) {
        auto resolved = resolve_folder_entry(index, deep_folder(), not_cancelled);
        benchmark::DoNotOptimize(resolved);
    }
    state.SetLabel(deep_folder());
}
BENCHMARK_CAPTURE(resolve_deep_folder, child_lists, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(resolve_deep_folder, scan, false)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
