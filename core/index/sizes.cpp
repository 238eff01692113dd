#include "core/index/sizes.h"

#include "core/index/file_kinds.h"
#include "core/remote_address.h"
#include "platform/utf.h"

#include <limits>

namespace vumo::core::index {

namespace {

// Summary slots count allocated bytes with this unit.
constexpr uint64_t summary_cluster_size = 4096;
constexpr size_t max_extension_bytes = 16;

std::string size_class_extension(std::string_view name)
{
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string_view const extension = name.substr(dot + 1);
    if (extension.size() > max_extension_bytes || !is_valid_utf8(extension))
        return {};
    std::string lower(extension);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

uint64_t allocated_size(uint64_t size, uint64_t cluster_size)
{
    if (cluster_size == 0)
        return size;
    uint64_t const clusters = size / cluster_size + (size % cluster_size != 0 ? 1 : 0);
    if (clusters > std::numeric_limits<uint64_t>::max() / cluster_size)
        return std::numeric_limits<uint64_t>::max();
    return clusters * cluster_size;
}

uint8_t state_byte(Locked<std::vector<uint8_t>> const& states, size_t root)
{
    return states.with_locked(
        [&](std::vector<uint8_t> const& bytes) -> uint8_t { return root < bytes.size() ? bytes[root] : uint8_t(0); });
}

} // namespace

FolderStats folder_stats_of_summary(std::span<uint64_t const, summary_value_count> values)
{
    FolderStats stats;
    stats.bytes = values[summary::total_bytes];
    stats.allocated = values[summary::allocated_bytes];
    stats.files = values[summary::file_count];
    stats.folders = values[summary::folder_count];
    for (size_t c = 0; c < stats.class_bytes.size(); ++c)
        stats.class_bytes[c] = values[summary::class_bytes + c];
    return stats;
}

void record_folder_change(FolderSizeCache& cache, std::string_view folder)
{
    cache.change_stamps.insert_or_assign(location_lookup_key(folder), ++cache.stamp_counter);
}

void store_computed_folder_size(
    FolderSizeCache& cache, std::string_view folder, uint64_t stamp, uint64_t cluster_size, FolderStats const& stats)
{
    std::string key = location_lookup_key(folder);
    if (auto const changed = cache.change_stamps.find(key);
        changed != cache.change_stamps.end() && changed->second > stamp)
        return;
    cache.computed.insert_or_assign(std::move(key), CachedStats { stamp, cluster_size, stats });
}

std::optional<FolderStats> cached_folder_size(FolderSizeCache const& cache, std::string_view path,
    FolderStats const& index_summary, ClusterCheck check_cluster, uint64_t cluster_size)
{
    std::string const key = location_lookup_key(path);
    std::optional<uint64_t> change_stamp;
    if (auto const changed = cache.change_stamps.find(key); changed != cache.change_stamps.end())
        change_stamp = changed->second;
    bool const cluster_matters = check_cluster == ClusterCheck::Yes && cluster_size != summary_cluster_size;
    if (!change_stamp && !cluster_matters)
        return index_summary;
    auto const computed = cache.computed.find(key);
    if (computed == cache.computed.end())
        return std::nullopt;
    // A walk that read the counter at the very stamp of the last change began after that change.
    if (change_stamp && computed->second.stamp < *change_stamp)
        return std::nullopt;
    if (check_cluster == ClusterCheck::Yes && computed->second.cluster_size != cluster_size)
        return std::nullopt;
    return computed->second.stats;
}

void classify_file_size(FolderStats& stats, std::string_view name, uint64_t size, uint64_t cluster_size, bool offline)
{
    stats.bytes += size;
    if (!offline)
        stats.allocated += allocated_size(size, cluster_size);
    stats.files += 1;
    stats.class_bytes[extension_index_class(size_class_extension(name))] += size;
}

bool ready_for_folder_sizes(IndexReadiness const& readiness, size_t root)
{
    return state_byte(readiness.root_index_states, root) != 0 && state_byte(readiness.root_follow_states, root) != 0;
}

} // namespace vumo::core::index
