#include "fileops/fast_copy.h"

#include "core/fs/local_paths.h"
#include "core/location/remote_address.h"
#include "fileops/long_paths.h"

#include <algorithm>
#include <unordered_map>

namespace vumo::fileops {

namespace {

std::atomic<bool> g_fast_copy { true };

} // namespace

void set_fast_copy_enabled(bool enabled) { g_fast_copy.store(enabled, std::memory_order_release); }
bool fast_copy_enabled() { return g_fast_copy.load(); }

PlannedItem::PlannedItem(PlannedItem&& other) noexcept
    : source(std::move(other.source))
    , target(std::move(other.target))
    , target_as_named(std::move(other.target_as_named))
    , source_index(other.source_index)
    , is_folder(other.is_folder)
    , made(other.made.load())
{
}

PlannedItem& PlannedItem::operator=(PlannedItem&& other) noexcept
{
    source = std::move(other.source);
    target = std::move(other.target);
    target_as_named = std::move(other.target_as_named);
    source_index = other.source_index;
    is_folder = other.is_folder;
    made.store(other.made.load());
    return *this;
}

std::vector<size_t> file_order(FastCopyPlan const& plan)
{
    std::vector<size_t> big;
    // Buckets of small files: the top-level ones, then one per planned folder, in the order of
    // their first file.
    std::vector<std::vector<size_t>> buckets;
    std::unordered_map<size_t, size_t> bucket_of; // folder index + 1 (0 for top-level) to bucket
    for (size_t i = 0; i < plan.files.size(); ++i) {
        auto const& file = plan.files[i];
        if (file.size >= 1024 * 1024) {
            big.push_back(i);
            continue;
        }
        size_t const key = file.place == Place::TopLevel ? 0 : file.parent + 1;
        auto [found, added] = bucket_of.try_emplace(key, buckets.size());
        if (added)
            buckets.emplace_back();
        buckets[found->second].push_back(i);
    }
    std::stable_sort(
        big.begin(), big.end(), [&](size_t a, size_t b) { return plan.files[a].size > plan.files[b].size; });
    std::vector<size_t> order = std::move(big);
    for (size_t round = 0;; ++round) {
        bool any = false;
        for (auto const& bucket : buckets) {
            if (round < bucket.size()) {
                order.push_back(bucket[round]);
                any = true;
            }
        }
        if (!any)
            break;
    }
    return order;
}

UndoRecord merge_made_paths(FastCopyReport const& report, std::string_view destination, UndoRecord const& engine)
{
    auto const destination_key = core::location_lookup_key(expand_short_path(destination));
    std::vector<std::string> engine_paths;
    if (engine.form() == UndoRecord::Form::Created)
        engine_paths = engine.created_paths();
    else if (engine.form() == UndoRecord::Form::Moves && report.made.empty())
        return engine;

    std::vector<std::string> in_destination;
    std::vector<std::string> rest;
    for (auto& path : engine_paths) {
        auto const parent_key = core::location_lookup_key(expand_short_path(core::parent_folder(path)));
        (parent_key == destination_key ? in_destination : rest).push_back(std::move(path));
    }

    struct Position {
        size_t source_index;
        std::optional<std::string> path;
    };
    std::vector<Position> positions;
    for (auto const& made : report.made)
        positions.push_back({ made.source_index, made.target });
    for (auto const& refused : report.refused)
        positions.push_back({ refused.source_index, std::nullopt });
    std::stable_sort(positions.begin(), positions.end(),
        [](Position const& a, Position const& b) { return a.source_index < b.source_index; });

    std::vector<std::string> paths;
    size_t next_engine = 0;
    for (auto const& position : positions) {
        if (position.path)
            paths.push_back(*position.path);
        else if (next_engine < in_destination.size())
            paths.push_back(in_destination[next_engine++]);
    }
    paths.insert(paths.end(), in_destination.begin() + static_cast<ptrdiff_t>(next_engine), in_destination.end());
    paths.insert(paths.end(), rest.begin(), rest.end());
    if (paths.empty())
        return UndoRecord::nothing();
    return UndoRecord::created(std::move(paths));
}

} // namespace vumo::fileops
