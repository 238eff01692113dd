#include "core/model/collate.h"

#include "core/model/lower_case.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace vumo::core {

namespace {

OnceCell<bool> g_locale_collation;

// Test overrides: -1 follows the process's switch, 0 and 1 force it.
std::atomic<int> g_forced_switch { -1 };
std::atomic<ScopedCollationForTesting::SortKeySource> g_forced_source { nullptr };

std::optional<SharedString> sort_key_of(std::string_view text, StringArena* arena)
{
    if (auto const source = g_forced_source.load(std::memory_order_acquire))
        return source(text);
    return locale_sort_key(text, arena);
}

constexpr size_t parallel_threshold = 4096;
constexpr size_t max_workers = 8;
// Zero asks Windows for the size the executable names.
constexpr size_t default_stack_size = 0;

} // namespace

SharedString fallback_collation_key(std::string_view text)
{
    std::string key = "\xFF\xFF";
    key += to_lower(text);
    return SharedString(key);
}

SharedString locale_collation_key(std::string_view text, StringArena* arena)
{
    if (auto key = sort_key_of(text, arena))
        return std::move(*key);
    return fallback_collation_key(text);
}

SharedString entry_collation_key(Entry const& entry, StringArena* arena)
{
    return locale_collation_key(entry.display_name ? entry.display_name->view() : entry.name.view(), arena);
}

std::string_view ensure_collation_key(Entry const& entry, StringArena* arena)
{
    return entry.collation_key.get_or_init([&] { return entry_collation_key(entry, arena); });
}

void ensure_collation_keys(std::span<Entry const> entries, StringArena& arena)
{
    for (Entry const& entry : entries)
        ensure_collation_key(entry, &arena);
}

bool locale_collation_on()
{
    int const forced = g_forced_switch.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced == 1;
    return g_locale_collation.get_or_init([] {
        bool const on = locale_sort_key("a10").has_value();
        VUMO_LOG_DEBUG("vumo_core::collate", "collation: names sort {}", on ? "by the user's locale" : "naturally");
        return on;
    });
}

CollationPlan plan_collation(size_t entries, size_t processors)
{
    if (processors < 2 || entries < parallel_threshold)
        return {};
    size_t const workers = std::min(processors, max_workers);
    return { workers, (entries + workers - 1) / workers };
}

void collate_names(std::span<Entry const> entries)
{
    if (!locale_collation_on())
        return;
    CollationPlan const plan = plan_collation(entries.size(), logical_processor_count());
    if (plan.workers == 0) {
        StringArena arena;
        ensure_collation_keys(entries, arena);
        return;
    }
    // All workers start before any is waited for; a chunk whose worker cannot start is done here
    // after the others are under way. Workers are joined when `workers` goes away.
    std::vector<Thread> workers;
    std::vector<std::span<Entry const>> left_over;
    for (size_t start = 0; start < entries.size(); start += plan.chunk) {
        auto const chunk = entries.subspan(start, std::min(plan.chunk, entries.size() - start));
        auto worker = Thread::spawn(
            std::string(),
            [chunk](std::stop_token) {
                StringArena arena;
                ensure_collation_keys(chunk, arena);
            },
            default_stack_size);
        if (worker) {
            workers.push_back(std::move(*worker));
        } else {
            VUMO_LOG_DEBUG("vumo_core::collate", "collation: {}", worker.error().to_string());
            left_over.push_back(chunk);
        }
    }
    StringArena arena;
    for (auto chunk : left_over)
        ensure_collation_keys(chunk, arena);
    for (auto& worker : workers)
        worker.join();
}

ScopedCollationForTesting::ScopedCollationForTesting(bool on, SortKeySource source)
{
    g_forced_switch.store(on ? 1 : 0, std::memory_order_relaxed);
    g_forced_source.store(source, std::memory_order_release);
}

ScopedCollationForTesting::~ScopedCollationForTesting()
{
    g_forced_switch.store(-1, std::memory_order_relaxed);
    g_forced_source.store(nullptr, std::memory_order_release);
}

} // namespace vumo::core
