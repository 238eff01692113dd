#include "core/index/size_walks.h"

#include "core/index/relative_path.h"
#include "core/internal/windows_path.h"

#include <utility>

namespace vumo::core::index {

namespace {

std::string joined(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    internal::append_path(path, name);
    return path;
}

FolderTotals failed_totals() { return { .bytes = 0, .files = 0, .status = FolderTotals::failed }; }

} // namespace

FolderLister file_system_lister(FileSystem const& fs)
{
    return [&fs](std::string_view folder, ListedItemVisitor const& visitor) { return fs.scan_dir(folder, visitor); };
}

void add_listed_item(FolderTally& tally, ListedItem const& item)
{
    switch (item.kind) {
    case ListedItem::Kind::File:
        tally.totals.bytes += item.size;
        ++tally.totals.files;
        break;
    case ListedItem::Kind::Folder:
        tally.subfolders.push_back({ joined(tally.folder, item.name), item.modified });
        break;
    case ListedItem::Kind::Unreadable:
        tally.totals.status = FolderTotals::incomplete;
        break;
    case ListedItem::Kind::Link:
    case ListedItem::Kind::Skip:
        break;
    }
}

std::optional<std::vector<ListedSubfolder>> list_folder_totals(
    FolderLister const& lister, std::string_view folder, FolderTotals& running)
{
    std::vector<ListedSubfolder> subfolders;
    FolderTally tally { running, subfolders, folder };
    if (!lister(folder, [&](ListedItem const& item) { add_listed_item(tally, item); }))
        return std::nullopt;
    return subfolders;
}

FolderTotals folder_tree_totals(FolderLister const& lister, std::string_view folder, std::atomic<bool> const& cancel)
{
    std::vector<std::string> stack { std::string(folder) };
    FolderTotals totals;
    bool first = true;
    while (!stack.empty()) {
        std::string const path = std::move(stack.back());
        stack.pop_back();
        if (cancel.load(std::memory_order_relaxed))
            return failed_totals();
        auto subfolders = list_folder_totals(lister, path, totals);
        if (!subfolders) {
            if (first)
                return failed_totals();
            totals.status = FolderTotals::incomplete;
            continue;
        }
        // Pushed in listing order, so the last listed subfolder is listed next.
        for (auto& subfolder : *subfolders)
            stack.push_back(std::move(subfolder.path));
        first = false;
    }
    return totals;
}

FolderTotals folder_sizes_to_depth(FileSystem const& fs, std::string_view folder, uint64_t depth,
    std::atomic<bool> const& cancel, FolderSizeSink const& sink)
{
    if (depth == 0)
        return folder_tree_totals(file_system_lister(fs), folder, cancel);
    if (cancel.load(std::memory_order_relaxed))
        return failed_totals();
    FolderTotals totals;
    auto const subfolders = list_folder_totals(file_system_lister(fs), folder, totals);
    if (!subfolders)
        return failed_totals();
    for (auto const& subfolder : *subfolders) {
        FolderTotals const child = folder_sizes_to_depth(fs, subfolder.path, depth - 1, cancel, sink);
        if (child.status == FolderTotals::failed) {
            if (cancel.load(std::memory_order_relaxed))
                return failed_totals();
            totals.status = FolderTotals::incomplete;
            continue;
        }
        totals.bytes += child.bytes;
        totals.files += child.files;
        totals.status |= child.status;
        if (sink)
            sink({ subfolder.path, child, subfolder.modified });
    }
    return totals;
}

bool is_in_other_users_profile(ProfileFilter const& filter, std::string_view path)
{
    auto const below = relative_path_components(path, filter.users_folder);
    if (!below || below->empty())
        return false;
    return is_other_users_profile(filter, below->front());
}

std::vector<std::string> other_profile_folders(
    ProfileFilter const& filter, std::string_view folder, EntryReader& listing)
{
    std::vector<std::string> folders;
    while (auto step = listing.next()) {
        if (!*step)
            continue;
        Entry const& entry = **step;
        if (entry.kind.is_folder() && is_other_users_profile(filter, entry.name))
            folders.push_back(joined(folder, entry.name));
    }
    return folders;
}

} // namespace vumo::core::index
