#include "app/platform/item_sizes.h"

#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "platform/data_folders.h"
#include "core/model/entry.h"
#include "platform/thread.h"

#include <algorithm>

namespace vumo::app {

void sum_item_sizes(SizeJob job) { (void)sum_item_sizes_with(*core::local_file_system(), job); }

bool sum_item_sizes_with(core::FileSystem const& fs, SizeJob const& job, SizeWalkLimits const& limits)
{
    auto const deadline = limits.now() + limits.budget;
    size_t looked_at = 0;
    uint64_t total = 0;
    // Folders still to list; the items themselves are read first.
    std::vector<std::string> folders;
    for (auto const& item : job.items) {
        if (looked_at >= limits.max_entries || limits.now() >= deadline)
            return false;
        ++looked_at;
        auto const entry = fs.stat(item);
        if (!entry || entry->kind.is_link())
            continue;
        if (entry->kind.is_folder())
            folders.push_back(item);
        else
            total += entry->size;
    }
    bool over = false;
    while (!folders.empty()) {
        if (limits.now() >= deadline)
            return false;
        std::string const folder = std::move(folders.back());
        folders.pop_back();
        // A folder that cannot be listed adds nothing.
        (void)fs.scan_dir(folder, [&](core::ScanItem const& child) {
            if (over || child.kind == core::ScanItem::Kind::Skip)
                return;
            if (++looked_at > limits.max_entries) {
                over = true;
                return;
            }
            if (child.kind == core::ScanItem::Kind::File)
                total += child.size;
            else if (child.kind == core::ScanItem::Kind::Folder)
                folders.push_back(join_path(folder, child.name));
        });
        if (over)
            return false;
    }
    if (job.total)
        job.total->store(total, std::memory_order_release);
    return true;
}

bool needs_size_count(SizeCountRequest const& request)
{
    if (!request.destination)
        return true;
    auto const volume = core::volume_key(*request.destination);
    return std::ranges::any_of(
        request.items, [&](std::string const& item) { return core::volume_key(item) != volume; });
}

void start_size_count(SizeCountRequest request, std::shared_ptr<std::atomic<uint64_t>> total)
{
    if (!needs_size_count(request))
        return;
    (void)spawn_named_thread("op-size", [job = SizeJob { std::move(request.items), std::move(total) }](std::stop_token) mutable {
        sum_item_sizes(std::move(job));
    });
}

} // namespace vumo::app
