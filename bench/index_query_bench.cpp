// The name index on 1,000,000 synthetic entries, end to end: building it from a listing (folders
// before their children, as a volume listing delivers them), its memory beside the names, the
// index file's size and load time, and the latency of the five kinds of query users type, run on
// every core as the computer-wide search runs them, beside their floor: every byte of the names and
// every entry's reference to its name read once, on the same threads. A plain timing program: the
// query figures are percentiles over many runs, which Google Benchmark's means would hide.
//
//     tools/wine-exec build build/bench/bench_index_query.exe [--paths FILE] [--runs N]
//
// --paths writes every entry's path, with "/" separators, one a line, for plocate-build
// (bench/plocate_compare.sh runs plocate on the same names).

#include "bench/percentile.h"
#include "core/index/name_search.h"
#include "core/index/persist.h"
#include "core/index/tree.h"
#include "core/model/collate.h"

#include <fmt/core.h>

#ifdef _WIN32
#    include <windows.h>
#else
#    include <time.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vumo::core;
using namespace vumo::core::index;
using Clock = std::chrono::steady_clock;

constexpr uint32_t entry_target = 1'000'000;

struct Listed {
    uint32_t parent;
    std::string name;
    bool folder;
    uint64_t size;
    uint32_t mtime;
};

// A tree of folders as people and tools make them: user folders, projects with sources and build
// output, photo folders, a share of Chinese names; files named by stem, number or date and
// extension. Folders are listed before their children, breadth first.
std::vector<Listed> synthetic_listing()
{
    static char const* const folder_names[] = { "Documents", "Pictures", "Music", "Projects", "src", "lib", "include",
        "tests", "assets", "images", "node_modules", "build", "Release", "Debug", "data", "backup", "Invoices",
        "Photos", "Reports", "config", "docs", "vendor", "scripts", "drafts", "archive", "Screenshots", "Downloads",
        "2019", "2020", "2021", "2022", "2023", "2024", "\xE6\x96\x87\xE6\xA1\xA3", // 文档
        "\xE9\xA1\xB9\xE7\x9B\xAE" }; // 项目
    static char const* const stems[] = { "report", "invoice", "IMG", "DSC", "Screenshot", "meeting notes", "budget",
        "contract", "presentation", "README", "main", "index", "utils", "setup", "CHANGELOG", "summary", "thesis",
        "draft", "resume", "letter", "config", "test_parser", "quarterly report", "holiday photo",
        "\xE6\x8A\xA5\xE5\x91\x8A", // 报告
        "\xE7\x85\xA7\xE7\x89\x87", // 照片
        "\xE4\xBC\x9A\xE8\xAE\xAE\xE8\xAE\xB0\xE5\xBD\x95" }; // 会议记录
    static char const* const extensions[] = { "jpg", "png", "pdf", "docx", "xlsx", "txt", "cpp", "h", "js", "json",
        "md", "mp3", "mp4", "zip", "dll", "exe", "py", "html", "css", "log", "jpg", "jpg", "png", "js" };
    constexpr size_t folder_count = std::size(folder_names);
    constexpr size_t stem_count = std::size(stems);
    constexpr size_t extension_count = std::size(extensions);

    std::mt19937 random(20240517);
    std::vector<Listed> out;
    out.reserve(entry_target);
    out.push_back({ no_parent, "C:\\", true, 0, 0 });
    std::vector<uint32_t> queue = { 0 };
    for (size_t next = 0; next < queue.size() && out.size() < entry_target; ++next) {
        uint32_t const parent = queue[next];
        uint32_t const subfolders = random() % 9;
        uint32_t const files = random() % 4 == 0 ? random() % 150 : random() % 20;
        for (uint32_t i = 0; i < subfolders && out.size() < entry_target; ++i) {
            std::string name = folder_names[random() % folder_count];
            if (random() % 3 == 0)
                name += fmt::format(" {}", random() % 100);
            queue.push_back(static_cast<uint32_t>(out.size()));
            out.push_back({ parent, std::move(name), true, 0, 1'500'000'000 + random() % 230'000'000 });
        }
        for (uint32_t i = 0; i < files && out.size() < entry_target; ++i) {
            std::string name = stems[random() % stem_count];
            switch (random() % 4) {
            case 0:
                name += fmt::format("_{:04}", random() % 10000);
                break;
            case 1:
                name += fmt::format(" 20{:02}-{:02}-{:02}", random() % 25, 1 + random() % 12, 1 + random() % 28);
                break;
            case 2:
                name += fmt::format("{}", random() % 100);
                break;
            default:
                break;
            }
            name += '.';
            name += extensions[random() % extension_count];
            uint64_t const size = uint64_t { 1 } << (random() % 34);
            out.push_back(
                { parent, std::move(name), false, size + random() % size, 1'500'000'000 + random() % 230'000'000 });
        }
    }
    return out;
}

// CPU time the calling thread has used, in milliseconds: steadier than wall time on a loaded machine.
double thread_cpu_ms()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    auto const ticks = [](FILETIME t) { return (uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime); };
    return (ticks(kernel) + ticks(user)) / 10'000.0;
#else
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
#endif
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Percentiles {
    double p50 = 0;
    double p95 = 0;
};

// The floor of a query over the whole index: what no scan can skip. Every byte of the names arena
// is read once (counting the bytes that are one letter in either case, as the first test of a
// name would) and every entry's name reference once, in chunks taken from a shared counter by as
// many jobs as the queries use, on the same pool. Returns the count, so that nothing is optimised
// away.
uint64_t floor_scan(GlobalIndex const& index, size_t jobs, SearchJobRunner& runner, char letter)
{
    constexpr size_t name_chunk = 64 * 1024;
    constexpr size_t entry_chunk = 16'384;
    auto const names = index.names.as_slice();
    auto const entries = index.entries.as_slice();
    size_t const name_chunks = (names.size() + name_chunk - 1) / name_chunk;
    size_t const entry_chunks = (entries.size() + entry_chunk - 1) / entry_chunk;
    uint8_t const lower = static_cast<uint8_t>(letter | 0x20);
    std::atomic<size_t> next { 0 };
    std::atomic<uint64_t> counted { 0 };
    runner.run(jobs, [&](size_t, Matcher&) {
        uint64_t mine = 0;
        for (;;) {
            size_t const chunk = next.fetch_add(1, std::memory_order_relaxed);
            if (chunk < name_chunks) {
                size_t const end = std::min(names.size(), (chunk + 1) * name_chunk);
                for (size_t i = chunk * name_chunk; i < end; ++i)
                    mine += (names[i] | 0x20) == lower;
            } else if (chunk < name_chunks + entry_chunks) {
                size_t const first = (chunk - name_chunks) * entry_chunk;
                size_t const end = std::min(entries.size(), first + entry_chunk);
                for (size_t e = first; e < end; ++e)
                    mine += entries[e].name_offset & 1;
            } else {
                break;
            }
        }
        counted.fetch_add(mine, std::memory_order_relaxed);
    });
    return counted.load();
}

Percentiles percentiles(std::vector<double> const& samples)
{
    return { vumo::bench::percentile(samples, 0.50), vumo::bench::percentile(samples, 0.95) };
}

} // namespace

int main(int argc, char** argv)
{
    std::string paths_file;
    int runs = 40;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view const option = argv[i];
        if (option == "--paths")
            paths_file = argv[i + 1];
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    std::vector<Listed> const listing = synthetic_listing();
    uint64_t depth_sum = 0;
    std::vector<uint8_t> depth(listing.size(), 0);
    for (size_t e = 1; e < listing.size(); ++e) {
        depth[e] = static_cast<uint8_t>(depth[listing[e].parent] + 1);
        depth_sum += depth[e];
    }
    fmt::print("listing    {} entries, mean depth {:.1f}, deepest {}\n", listing.size(),
        double(depth_sum) / listing.size(), *std::max_element(depth.begin(), depth.end()));

    auto start = Clock::now();
    GlobalIndex index;
    index.roots = { "C:\\" };
    index.name_dedup.emplace();
    for (Listed const& item : listing)
        push_entry(index, item.parent, item.name, item.folder ? kind::folder : 0, item.size, item.mtime, 0);
    index.name_dedup.reset();
    double const build_ms = ms_since(start);
    start = Clock::now();
    index.child_lists = make_child_lists(index);
    double const child_ms = ms_since(start);
    double const column_bytes = index.entries.size() * 8.0 + index.sizes.size() * 4.0 + index.mtimes.size() * 4.0
        + index.attributes.size() + index.large_size_entries.size() * 12.0 + index.name_block_offsets.size() * 4.0;
    fmt::print("build      {:.0f} ms (child lists {:.0f} ms more)\n", build_ms, child_ms);
    fmt::print("memory     {:.1f} bytes per entry beside the names; names {:.1f} bytes per entry ({} distinct)\n",
        column_bytes / index.entry_count(), double(index.names.size()) / index.entry_count(), index.name_record_count);

    auto const file
        = (std::filesystem::temp_directory_path() / fmt::format("vumo-bench-query-{}.bin", std::random_device {}()))
              .string();
    if (auto written = write_index_file_at(index, file); !written) {
        fmt::print("error: {}\n", written.error().to_string());
        return 1;
    }
    fmt::print("file       {:.1f} MB\n", std::filesystem::file_size(file) / 1048576.0);
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        start = Clock::now();
        auto loaded = map_index_file(file);
        loads.push_back(ms_since(start));
        if (!loaded) {
            fmt::print("error: {}\n", loaded.error().to_string());
            return 1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    fmt::print("load       {:.0f} ms (median of 5: map and check)\n", percentiles(loads).p50);

    size_t const threads = std::max<size_t>(1, logical_processor_count());
    struct {
        char const* label;
        char const* text;
        uint8_t mode;
    } const queries[] = {
        { "3 letters fuzzy", "rep", 0 },
        { "3 letters exact", "rep", 1 },
        { "10 letters fuzzy", "screenshot", 0 },
        { "10 letters exact", "screenshot", 1 },
        { "extension", "*.pdf", 0 },
        { "pinyin", "baogao", 0 },
        { "no match", "qzxv", 0 },
    };
    fmt::print("queries    {} threads, limit 200, {} runs each\n", threads, runs);
    // The floor is measured between each query's runs: the load on this machine changes, and each
    // query is set against the floor of its own moments.
    std::vector<double> floor_times;
    std::vector<double> all_floor_times;
    uint64_t floor_count = floor_scan(index, threads, search_pool(), 'r'); // warms the pool and the pages
    auto const time_floor = [&] {
        start = Clock::now();
        floor_count += floor_scan(index, threads, search_pool(), 'r');
        floor_times.push_back(ms_since(start));
        all_floor_times.push_back(floor_times.back());
    };
    for (auto const& q : queries) {
        ParsedQuery query = parse_query(q.text, 1'730'000'000, 0);
        query.match_mode = q.mode;
        SearchRequest const request { .limit = 200, .threads = threads, .query = query, .collect_all = true };
        size_t matches = scan_names_parallel(index, request).all_matches->size(); // warms the pool
        std::vector<double> times;
        floor_times.clear();
        for (int i = 0; i < runs; ++i) {
            start = Clock::now();
            auto outcome = scan_names_parallel(index, request);
            times.push_back(ms_since(start));
            matches = outcome.all_matches->size();
            time_floor();
        }
        auto const p = percentiles(times);
        // The same on the calling thread alone: the work itself, whatever else the machine runs.
        std::vector<double> alone;
        std::vector<double> alone_cpu;
        for (int i = 0; i < std::max(3, runs / 4); ++i) {
            CallingThreadRunner one;
            double const cpu = thread_cpu_ms();
            start = Clock::now();
            (void)scan_names_parallel(index, request, one);
            alone.push_back(ms_since(start));
            alone_cpu.push_back(thread_cpu_ms() - cpu);
        }
        // Windows counts thread time in clock ticks (10 to 16 ms): the mean of many runs says more.
        double cpu_total = 0;
        for (double cpu : alone_cpu)
            cpu_total += cpu;
        fmt::print("query      {:<18} p50 {:7.2f} ms  p95 {:7.2f} ms  ({} matches; one thread p50 {:.2f} ms, "
                   "CPU mean {:.2f} ms; {:.1f} x the floor)\n",
            q.label, p.p50, p.p95, matches, percentiles(alone).p50, cpu_total / alone_cpu.size(),
            p.p50 / percentiles(floor_times).p50);
    }
    auto const floor = percentiles(all_floor_times);
    fmt::print("floor      every name byte and entry read once, {} threads: p50 {:.2f} ms  p95 {:.2f} ms "
               "({} bytes of names, {} entries; {} runs, counted {})\n",
        threads, floor.p50, floor.p95, index.names.size(), index.entry_count(), all_floor_times.size(), floor_count);
    if (!paths_file.empty()) {
        std::FILE* out = std::fopen(paths_file.c_str(), "wb");
        if (!out) {
            fmt::print("error: cannot write {}\n", paths_file);
            return 1;
        }
        std::string path;
        for (uint32_t e = 1; e < index.entry_count(); ++e) {
            path = entry_path(index, e).substr(2);
            std::replace(path.begin(), path.end(), '\\', '/');
            path += '\n';
            std::fwrite(path.data(), 1, path.size(), out);
        }
        std::fclose(out);
        fmt::print("paths      written to {}\n", paths_file);
    }
    return 0;
}
