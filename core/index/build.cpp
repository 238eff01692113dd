#include "core/index/build.h"

#include "core/index/walk.h"
#include "core/index/walk_reuse.h"
#include "core/index_service/cache.h"
#include "platform/utf.h"

#include <chrono>

namespace vumo::core::index {

namespace {

uint64_t seconds_since_1970()
{
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

} // namespace

GlobalIndex build_index(SharedFileSystem const& file_system, std::vector<std::string> const& roots,
    unsigned worker_count, std::atomic<bool> const& cancel, BuildProgress& progress,
    std::function<void()> const& on_worker_start, IndexBuildSettings const& settings,
    std::optional<PreviousIndex> const& previous)
{
    std::optional<PreviousIndexView> view;
    if (previous && previous->index)
        view.emplace(*previous);
    GlobalIndex index;
    index.generation = seconds_since_1970();
    index.settings_fingerprint = index_service::index_settings_fingerprint(settings.excluded_paths);
    index.skip_build_dirs = settings.skip_build_dirs;
    index.roots = roots;
    index.name_dedup.emplace();

    uint64_t const expected = progress.expected_entries + progress.expected_entries / 16;
    index.entries.owned().reserve(expected);
    index.sizes.owned().reserve(expected);
    index.mtimes.owned().reserve(expected);
    index.attributes.owned().reserve(expected);
    index.names.owned().reserve(progress.expected_name_bytes + progress.expected_name_bytes / 16);

    WalkJobQueue jobs;
    uint64_t pending = 0;
    for (auto const& root : roots) {
        // A path may hold a lone surrogate, which a name record cannot: the entry shows U+FFFD in
        // its place while the walk still gets the path as given.
        auto const name = is_valid_utf8(root) ? root : to_utf8(to_wide_nul(root));
        auto const root_entry = push_entry(index, no_parent, name, kind::folder, 0, 0, 0);
        if (!root_entry.added)
            continue;
        if (view)
            view->match_root(index, root_entry.entry);
        if (cancel.load(std::memory_order_relaxed))
            continue;
        ++pending;
        jobs.send({ root_entry.entry, root });
    }

    walk_unlisted_roots(index, jobs, pending, worker_count, *file_system, cancel, on_worker_start, progress, settings,
        roots, view ? &*view : nullptr);

    progress.exchange_snapshot(nullptr).reset();
    index.name_dedup.reset();
    return index;
}

} // namespace vumo::core::index
